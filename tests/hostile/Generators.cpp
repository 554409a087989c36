/*
 * Builds hostile picture files as byte strings in memory, with no state shared between calls.
 * Endian writers feed pngChunk, which frames and checksums PNG chunks, and putIfd, which lays out
 * TIFF directories from greyEntries. deflateZeros supplies the zlib streams for PNG data and TIFF
 * strips. Header builders claim huge sizes over 64 filler bytes, bombs deflate whole pictures of
 * zeros, page builders repeat one tiny page, and pdfFile computes byte-exact cross-reference
 * offsets.
 */
#include "tests/hostile/Generators.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

namespace qm::test::hostile {
namespace {

// Appends the low 16 bits of v, low byte first; le32 writes its low half first, and the big-endian
// pair mirror this.
void le16(std::string& b, std::uint32_t v) {
    b += char(v & 0xff);
    b += char((v >> 8) & 0xff);
}
void le32(std::string& b, std::uint32_t v) {
    le16(b, v & 0xffff);
    le16(b, v >> 16);
}
void be16(std::string& b, std::uint32_t v) {
    b += char((v >> 8) & 0xff);
    b += char(v & 0xff);
}
void be32(std::string& b, std::uint32_t v) {
    be16(b, v >> 16);
    be16(b, v & 0xffff);
}

// The length field counts only the data, while the CRC covers the four type bytes and the data;
// `type` must point to at least four characters.
void pngChunk(std::string& b, const char* type, const std::string& data) {
    be32(b, std::uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    b += body;
    be32(b,
         std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Deflates `total` zero bytes into a zlib stream (PNG rows of zeros have
// filter type 0, so they are zeros too).
std::string deflateZeros(std::uint64_t total) {
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK)
        throw std::runtime_error("deflateInit");
    // Every round reads from the same 1 MiB of zeros, so memory stays flat whatever `total` is:
    // the 900,030,000 bytes of pngBomb(30000, 30000) take 859 rounds.
    std::vector<unsigned char> in(1 << 20, 0), out(1 << 16);
    std::string result;
    for (;;) {
        const std::uint64_t n = std::min<std::uint64_t>(total, in.size());
        total -= n;
        const bool last = total == 0;
        z.next_in = in.data();
        z.avail_in = uInt(n);
        // Drains output 64 KiB at a time until deflate leaves room, meaning it has taken all input
        // or, with Z_FINISH, ended the stream; a total of 0 gives one finishing round with no
        // input.
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            result.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
        if (last)
            break;
    }
    deflateEnd(&z);
    return result;
}

struct IfdEntry {
    std::uint16_t tag, type;
    // value is the field itself when it fits in four bytes, otherwise the file offset of its
    // array.
    std::uint32_t count, value;
};

// One little-endian IFD at the end of `b`, pointing at `next`.
void putIfd(std::string& b, const std::vector<IfdEntry>& entries, std::uint32_t next) {
    // Each entry takes 12 bytes between a 2-byte count and the 4-byte next offset, so nine entries
    // make the 114-byte directory that callers compute as 2 + 9 * 12 + 4.
    le16(b, std::uint32_t(entries.size()));
    for (const IfdEntry& e : entries) {
        le16(b, e.tag);
        le16(b, e.type);
        le32(b, e.count);
        // A single SHORT sits in the first two bytes of the value field with the other two zeroed;
        // anything else is written as 32 bits.
        if (e.type == 3 && e.count == 1) {
            le16(b, e.value);
            le16(b, 0);
        } else {
            le32(b, e.value);
        }
    }
    le32(b, next);
}

constexpr std::uint16_t kShort = 3, kLong = 4;

std::vector<IfdEntry> greyEntries(std::uint32_t width, std::uint32_t height,
                                  std::uint16_t compression, std::uint32_t stripOffsets,
                                  std::uint32_t rowsPerStrip, std::uint32_t stripCount,
                                  std::uint32_t byteCounts) {
    // Entries stay in ascending tag order; with stripCount 1 the offset and byte count are the
    // values themselves, otherwise they are offsets of arrays of stripCount LONGs.
    return {{256, kLong, 1, width},
            {257, kLong, 1, height},
            {258, kShort, 1, 8},
            {259, kShort, 1, compression},
            {262, kShort, 1, 1},
            {273, kLong, stripCount, stripOffsets},
            {277, kShort, 1, 1},
            {278, kLong, 1, rowsPerStrip},
            {279, kLong, stripCount, byteCounts}};
}

} // namespace

std::string pngHeader(std::uint32_t width, std::uint32_t height, int depth, int colour) {
    std::string b = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    ihdr += char(depth);
    ihdr += char(colour);
    ihdr += std::string(3, '\0');
    pngChunk(b, "IHDR", ihdr);
    // Only 256 zero bytes of image data whatever the claimed size, so a reader runs out of data
    // long before it fills the picture.
    pngChunk(b, "IDAT", deflateZeros(4 * 64));
    pngChunk(b, "IEND", "");
    return b;
}

std::string bmpHeader(std::int32_t width, std::int32_t height) {
    std::string b = "BM";
    // The file size, 14 + 40 + 64 = 118, matches what is returned; the pixels start right after
    // the 14-byte file header and the 40-byte info header.
    le32(b, 14 + 40 + 64);
    le32(b, 0);
    le32(b, 14 + 40);
    le32(b, 40);
    le32(b, std::uint32_t(width));
    le32(b, std::uint32_t(height));
    le16(b, 1);
    le16(b, 24);
    le32(b, 0);
    le32(b, 0);
    le32(b, 2835);
    le32(b, 2835);
    le32(b, 0);
    le32(b, 0);
    return b + std::string(64, '\x7f');
}

std::string tiffHeader(std::uint32_t width, std::uint32_t height) {
    std::string b = "II*";
    b += '\0';
    le32(b, 8);
    const std::uint32_t ifdSize = 2 + 9 * 12 + 4;
    // The single strip starts right after the directory, at 8 + 114 = 122, with rowsPerStrip equal
    // to the height and 64 bytes, matching the filler.
    putIfd(b, greyEntries(width, height, 1, 8 + ifdSize, height, 1, 64), 0);
    return b + std::string(64, '\x7f');
}

std::string pnmHeader(std::uint32_t width, std::uint32_t height) {
    return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
           std::string(64, '\x7f');
}

std::string tgaHeader(std::uint16_t width, std::uint16_t height) {
    std::string b(12, '\0');
    b[2] = 2; // true colour, uncompressed
    le16(b, width);
    le16(b, height);
    b += char(24);
    b += char(0x20); // top row first
    return b + std::string(64, '\x7f');
}

std::string psdHeader(std::uint32_t width, std::uint32_t height) {
    std::string b = "8BPS";
    be16(b, 1);
    b += std::string(6, '\0');
    be16(b, 3);
    be32(b, height);
    be32(b, width);
    be16(b, 8);
    be16(b, 3); // RGB
    be32(b, 0); // colour mode data
    be32(b, 0); // image resources
    be32(b, 0); // layers and masks
    be16(b, 0); // raw
    return b + std::string(64, '\x7f');
}

std::string gifHeader(std::uint16_t width, std::uint16_t height) {
    std::string b = "GIF89a";
    le16(b, width);
    le16(b, height);
    b += char(0x80); // global colour table of 2 entries
    b += '\0';
    b += '\0';
    b += std::string("\0\0\0\xff\xff\xff", 6);
    b += ',';
    le16(b, 0);
    le16(b, 0);
    le16(b, width);
    le16(b, height);
    b += '\0';
    b += char(2); // LZW minimum code size
    b += char(2);
    b += char(0x44);
    b += char(0x01);
    b += '\0';
    b += ';';
    return b;
}

std::string pcxHeader(std::uint16_t width, std::uint16_t height) {
    std::string b;
    b += char(10);
    b += char(5);
    b += char(1); // RLE
    b += char(8);
    le16(b, 0);
    le16(b, 0);
    le16(b, width - 1u);
    le16(b, height - 1u);
    le16(b, 72);
    le16(b, 72);
    b += std::string(48, '\0');
    b += '\0';
    b += char(3); // planes
    // Bytes per line are rounded up to even; the header comes to 128 bytes before the filler.
    le16(b, width + (width & 1u));
    le16(b, 1);
    b += std::string(58, '\0');
    return b + std::string(64, '\x7f');
}

std::string wbmpHeader(std::uint32_t width, std::uint32_t height) {
    std::string b(2, '\0');
    for (std::uint32_t v : {width, height}) {
        std::string digits;
        digits += char(v & 0x7f);
        // Seven bits per byte, most significant group first, with the top bit set on all but the
        // last: 100000 becomes 0x86 0x8D 0x20.
        for (v >>= 7; v; v >>= 7)
            digits.insert(digits.begin(), char(0x80 | (v & 0x7f)));
        b += digits;
    }
    return b + std::string(64, '\x7f');
}

std::string jpegWithSize(const std::string& jpeg, std::uint16_t width, std::uint16_t height) {
    std::string b = jpeg;
    // Patches the first ff c0, c1 or c2 pair from offset 2; marker, length and precision take five
    // bytes, so height sits at i + 5 and width at i + 7, both big-endian.
    for (std::size_t i = 2; i + 9 < b.size(); ++i) {
        const auto m = static_cast<unsigned char>(b[i + 1]);
        if (b[i] == '\xff' && (m == 0xc0 || m == 0xc1 || m == 0xc2)) {
            b[i + 5] = char(height >> 8);
            b[i + 6] = char(height);
            b[i + 7] = char(width >> 8);
            b[i + 8] = char(width);
            return b;
        }
    }
    throw std::runtime_error("no frame header");
}

std::string pngBomb(std::uint32_t width, std::uint32_t height) {
    std::string b = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    ihdr += char(8);
    ihdr += std::string(4, '\0');
    pngChunk(b, "IHDR", ihdr);
    // Each row is a filter byte plus width grey bytes, all zero: 30000 x 30000 deflates
    // 900,030,000 bytes.
    pngChunk(b, "IDAT", deflateZeros(std::uint64_t(height) * (std::uint64_t(width) + 1)));
    pngChunk(b, "IEND", "");
    return b;
}

std::string tiffBomb(std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip) {
    // Strips round up: a height of 30000 at 64 rows per strip gives 469.
    const std::uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    const std::string block = deflateZeros(std::uint64_t(width) * rowsPerStrip);
    std::string b = "II*";
    b += '\0';
    le32(b, 8);
    const std::uint32_t ifdSize = 2 + 9 * 12 + 4;
    const std::uint32_t offsetsAt = 8 + ifdSize;
    // One strip keeps its offset and count in the entries themselves.
    const std::uint32_t arrays = strips > 1 ? 8 * strips : 0;
    // With several strips, the offsets array sits at 122 and the counts array 4 * strips bytes
    // later, followed by the one deflated block that every strip shares.
    const std::uint32_t blockAt = offsetsAt + arrays;
    const std::uint32_t countsAt = offsetsAt + 4 * strips;
    putIfd(b,
           greyEntries(width, height, 8, strips == 1 ? blockAt : offsetsAt, rowsPerStrip, strips,
                       strips == 1 ? std::uint32_t(block.size()) : countsAt),
           0);
    if (strips > 1) {
        for (std::uint32_t s = 0; s < strips; ++s)
            le32(b, blockAt);
        for (std::uint32_t s = 0; s < strips; ++s)
            le32(b, std::uint32_t(block.size()));
    }
    return b + block;
}

std::string tiffPages(std::uint32_t pages, bool loopBack) {
    std::string b = "II*";
    b += '\0';
    le32(b, 16);
    b += std::string(8, '\x80'); // the shared 1-pixel strip at offset 8
    const std::uint32_t ifdSize = 2 + 9 * 12 + 4;
    for (std::uint32_t p = 0; p < pages; ++p) {
        // Directories are packed back to back from offset 16, 114 bytes each; the last ends the
        // chain with 0 or, with loopBack, points back at the first.
        const std::uint32_t here = 16 + p * ifdSize;
        std::uint32_t next = p + 1 < pages ? here + ifdSize : 0;
        if (loopBack && p + 1 == pages)
            next = 16;
        putIfd(b, greyEntries(1, 1, 1, 8, 1, 1, 1), next);
    }
    return b;
}

std::string gifFrames(std::uint32_t frames) {
    std::string b = "GIF89a";
    le16(b, 1);
    le16(b, 1);
    b += char(0x80);
    b += '\0';
    b += '\0';
    b += std::string("\0\0\0\xff\xff\xff", 6);
    for (std::uint32_t f = 0; f < frames; ++f) {
        b += ',';
        le16(b, 0);
        le16(b, 0);
        le16(b, 1);
        le16(b, 1);
        b += '\0';
        b += char(2);
        b += char(2);
        b += char(0x44); // clear, pixel 0, end
        b += char(0x01);
        b += '\0';
    }
    b += ';';
    return b;
}

std::string dcxPages(const std::string& pcx, std::uint32_t pages) {
    std::string b;
    le32(b, 987654321u);
    // Every table entry points just past the table, so all pages are the same PCX: 100000 pages
    // put it at offset 400004.
    const std::uint32_t pageAt = 4 + 4 * pages;
    for (std::uint32_t p = 0; p < pages; ++p)
        le32(b, pageAt); // no terminating zero: the table runs into the page
    return b + pcx;
}

std::string mutated(const std::string& seed, const std::string& other, std::uint32_t mutation) {
    // Seeded by `mutation`, so the same number gives the same file; each draw from `random` shifts
    // later ones, so changing the order or count of draws changes every mutant.
    std::mt19937 random(mutation);
    auto below = [&](std::size_t n) { return n == 0 ? 0 : std::size_t(random() % n); };
    std::string b = seed;
    if (b.empty())
        return b;
    // mutation % 5 picks the kind: mutation 1003, for one, cuts the file short.
    switch (mutation % 5) {
    case 0:   // a few bits anywhere
    case 1: { // a few bits among the header's first kilobyte
        const std::size_t span =
            mutation % 5 == 0 ? b.size() : std::min<std::size_t>(b.size(), 1024);
        for (std::size_t n = 1 + below(4); n > 0; --n)
            b[below(span)] ^= char(1 << below(8));
        break;
    }
    case 2: { // a length-like value over a word of the header
        static constexpr std::uint32_t kValues[] = {0xFFFFFFF0, 0x7FFFFFFF, 0x40000000,
                                                    0x00FFFFFF, 0x0000FFFF, 0x10000};
        // An even offset within the first 2048 bytes; near the end, fewer than four bytes are
        // written.
        const std::size_t at = below(std::min<std::size_t>(b.size(), 2048)) & ~std::size_t(1);
        const std::uint32_t v = kValues[below(std::size(kValues))];
        const bool bigEndian = random() % 2;
        for (std::size_t i = 0; i < 4 && at + i < b.size(); ++i)
            b[at + i] = char(v >> (8 * (bigEndian ? 3 - i : i)));
        break;
    }
    case 3: // cut short
        b.resize(below(b.size()));
        break;
    default: // spliced
        b = b.substr(0, below(b.size())) + other.substr(below(other.size()));
        break;
    }
    return b;
}

namespace {

// A PDF from its object bodies (object n is bodies[n - 1]), with a correct
// cross-reference table.
std::string pdfFile(const std::vector<std::string>& bodies) {
    std::string b = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    // Object n is declared at offsets[n - 1]; bodies[0] must be the catalog, since the trailer
    // names object 1 as the root.
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(b.size());
        b += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = b.size();
    // Entry 0 heads the free list; each in-use entry is exactly 20 bytes long.
    b += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t o : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", o);
        b += entry;
    }
    b += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
    return b;
}

std::string stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

} // namespace

std::string pdfPicturePage(std::uint32_t width, std::uint32_t height, double pageWidth,
                           double pageHeight) {
    // The content stream scales the unit square to the page and paints Im0 across it;
    // std::to_string prints six decimals, as in 595.000000.
    const std::string content = "q " + std::to_string(pageWidth) + " 0 0 " +
                                std::to_string(pageHeight) + " 0 0 cm /Im0 Do Q";
    // One row of data: the rest of a forged size is missing.
    const std::string pixels((width + 7) / 8 < 64 ? (width + 7) / 8 : 64, '\xF0');
    // The data is ceil(width / 8) bytes, capped at 64: width 64 gives 8 bytes, and width 1000000
    // gives 64.
    return pdfFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(pageWidth) + " " +
            std::to_string(pageHeight) +
            "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
        stream("", content),
        stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                   std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 1",
               pixels),
    });
}

std::string pdfPages(std::uint32_t pages, std::uint32_t claimed, double pageSide) {
    std::string kids;
    kids.reserve(std::size_t(pages) * 8);
    for (std::uint32_t p = 0; p < pages; ++p)
        kids += "3 0 R ";
    // The page has no resources and its content fills a 5 x 5 square; /Count takes `claimed`
    // whatever the length of Kids.
    return pdfFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(claimed) + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(pageSide) + " " +
            std::to_string(pageSide) + "] /Contents 4 0 R >>",
        stream("", "0 0 5 5 re f"),
    });
}

} // namespace qm::test::hostile
