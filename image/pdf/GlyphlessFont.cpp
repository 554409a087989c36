/*
 * Builds, byte by byte, a minimal TrueType font whose glyphs have no outlines. Bytes appends
 * big-endian integers to a string, and each table is kept as a tag with its bytes. The table
 * directory is then written with a checksum, offset and unpadded length for each table, and each
 * table is padded to four bytes in the body. Last, the head table's checksum adjustment is patched
 * from the checksum of the whole file, so nothing may be written after that step.
 */
#include "image/pdf/GlyphlessFont.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qm::pdf {

namespace {

class Bytes {
public:
    // Takes a 32-bit value but writes only its low 16 bits, high byte first. u32 is built from two
    // of these calls.
    Bytes& u16(std::uint32_t v) {
        s_ += char(v >> 8);
        s_ += char(v);
        return *this;
    }
    Bytes& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    Bytes& zeros(int n) {
        s_.append(std::size_t(n), '\0');
        return *this;
    }
    std::string str() const { return s_; }

private:
    std::string s_;
};

// Sums the data as big-endian 32-bit words with wraparound, padding a final partial word with
// zeros. For example, the bytes 00 01 02 count as the word 0x00010200.
std::uint32_t checksum(std::string_view data) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? std::uint8_t(data[i + k]) : 0);
        sum += word;
    }
    return sum;
}

struct Table {
    std::string_view tag;
    std::string data;
};

} // namespace

std::string glyphlessFontProgram() {
    constexpr int kGlyphs = 2;
    std::vector<Table> tables; // in tag order, as the directory wants
    // One empty glyph: glyf holds a single zero word so no table is empty.
    tables.push_back({"glyf", Bytes().zeros(4).str()});
    tables.push_back({"head", Bytes()
                                  .u32(0x00010000) // version
                                  .u32(0x00010000) // font revision
                                  .u32(0)          // checksum adjustment, set below
                                  .u32(0x5F0F3CF5)
                                  .u16(0x000B) // baseline at 0, integer scaling
                                  .u16(1000)   // units per em
                                  .zeros(16)   // created, modified
                                  .u16(0)
                                  .u16(0)
                                  .u16(kGlyphlessAdvance)
                                  .u16(1000) // bounding box
                                  .u16(0)    // mac style
                                  .u16(3)    // smallest readable size
                                  .u16(2)    // direction hint
                                  .u16(0)    // short loca offsets
                                  .u16(0)
                                  .str()});
    tables.push_back({"hhea", Bytes()
                                  .u32(0x00010000)
                                  .u16(1000) // ascender
                                  .u16(0)    // descender
                                  .u16(0)    // line gap
                                  .u16(kGlyphlessAdvance)
                                  .u16(0)
                                  .u16(0)
                                  .u16(kGlyphlessAdvance)
                                  .u16(1) // caret slope rise
                                  .u16(0)
                                  .u16(0)
                                  .zeros(8)
                                  .u16(0) // metric data format
                                  .u16(kGlyphs)
                                  .str()});
    // Each glyph gets the same advance and a left side bearing of 0, one entry per glyph.
    Bytes hmtx;
    for (int g = 0; g < kGlyphs; ++g)
        hmtx.u16(kGlyphlessAdvance).u16(0);
    tables.push_back({"hmtx", hmtx.str()});
    Bytes loca; // both glyphs empty: every offset 0
    // A short loca table has kGlyphs + 1 offsets. With all of them 0, every glyph covers zero
    // bytes of glyf.
    for (int g = 0; g <= kGlyphs; ++g)
        loca.u16(0);
    tables.push_back({"loca", loca.str()});
    tables.push_back({"maxp", Bytes()
                                  .u32(0x00010000)
                                  .u16(kGlyphs)
                                  .zeros(4) // points, contours
                                  .zeros(4) // composite points, contours
                                  .u16(1)   // zones
                                  .zeros(12)
                                  .zeros(4) // component elements, depth
                                  .str()});
    tables.push_back({"post", Bytes()
                                  .u32(0x00030000) // no glyph names
                                  .u32(0)          // italic angle
                                  .u16(0)
                                  .u16(0)
                                  .u32(1) // fixed pitch
                                  .zeros(16)
                                  .str()});

    // power is the largest power of two not above the table count. With 7 tables, power is 4 and
    // log2 is 2, so the search range is 64 and the range shift is 7 * 16 - 64 = 48.
    const auto count = std::uint32_t(tables.size());
    std::uint32_t power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    Bytes directory;
    directory.u32(0x00010000).u16(count).u16(power * 16).u16(log2).u16(count * 16 - power * 16);
    // The first table starts after the 12-byte header and the 16-byte directory entries: 12 + 16 *
    // 7 = 124 bytes.
    std::uint32_t offset = 12 + 16 * count;
    std::string body;
    std::size_t headOffset = 0;
    for (const Table& t : tables) {
        // Each tag must be exactly four characters, and it is packed big-endian into one word.
        directory.u32((std::uint32_t(std::uint8_t(t.tag[0])) << 24) |
                      (std::uint32_t(std::uint8_t(t.tag[1])) << 16) |
                      (std::uint32_t(std::uint8_t(t.tag[2])) << 8) | std::uint8_t(t.tag[3]));
        directory.u32(checksum(t.data)).u32(offset).u32(std::uint32_t(t.data.size()));
        if (t.tag == "head")
            headOffset = offset;
        // The directory records the real length, but the offset advances by the padded length. For
        // example, the 54-byte head table is listed with length 54 and occupies (54 + 3) & ~3 = 56
        // bytes.
        std::string padded = t.data;
        padded.resize((padded.size() + 3) & ~std::size_t(3), '\0');
        body += padded;
        offset += std::uint32_t(padded.size());
    }
    std::string font = directory.str() + body;
    // The head checksum in the directory was taken while the adjustment was still zero. The
    // adjustment sits at byte 8 of head, after the version and revision words, and is written
    // there one byte at a time, high byte first.
    const std::uint32_t adjustment = 0xB1B0AFBAu - checksum(font);
    for (int i = 0; i < 4; ++i)
        font[headOffset + 8 + std::size_t(i)] = char(adjustment >> (24 - 8 * i));
    return font;
}

} // namespace qm::pdf
