// PNG cases the test files do not cover, on PNGs made here: a black-and-white
// palette read as 1-bit, and a transparent gray key on 1-bit gray.
#include "image/formats/Readers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace qm {
namespace {

// Builds small PNG files in memory and checks how readPng turns them into pictures. chunk appends
// one chunk to png: the data length as four big-endian bytes, then the type and the data, then a
// CRC-32 over type and data, also big-endian. onebitPng chains the signature, IHDR, optional PLTE
// and tRNS, one zlib-compressed row, and IEND. read hands the bytes to readPng for page 0. Each
// test then checks the kind, the samples or alpha, or that the load aborted.
void chunk(std::string& png, const char* type, const std::string& data) {
    const std::uint32_t n = std::uint32_t(data.size());
    for (int s = 24; s >= 0; s -= 8)
        png.push_back(char(n >> s));
    const std::string body = std::string(type, 4) + data;
    png += body;
    const std::uint32_t crc =
        std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    for (int s = 24; s >= 0; s -= 8)
        png.push_back(char(crc >> s));
}

// A PNG of one row of `width` pixels at 1 bit, with the given raw row byte.
std::string onebitPng(int width, int colourType, std::uint8_t rowByte, const std::string& plte,
                      const std::string& trns) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    // IHDR's width and height take 4 big-endian bytes each. Only the low byte carries the width
    // here, so widths must stay below 256; the height is 1.
    for (int v : {0, 0, 0, width, 0, 0, 0, 1})
        ihdr.push_back(char(v));
    // Bit depth 1 and the colour type, then compression, filter and interlace, all 0.
    ihdr += std::string{char(1), char(colourType), 0, 0, 0};
    chunk(png, "IHDR", ihdr);
    if (!plte.empty())
        chunk(png, "PLTE", plte);
    if (!trns.empty())
        chunk(png, "tRNS", trns);
    const std::string raw{char(0), char(rowByte)}; // filter byte, then the row
    // compressBound gives room for the worst case; compress then sets size to the real length,
    // which the resize keeps.
    uLongf size = compressBound(uLong(raw.size()));
    std::string z(size, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             uLong(raw.size()));
    z.resize(size);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

ReadResult read(const std::string& png) {
    // The name is left empty, and page 0 is read.
    return readPng(ReadSource{{reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}, ""},
                   0);
}

TEST(PngReader, BlackAndWhitePalettesBecomeOneBit) {
    // Palette entries take three bytes each; red is built with an explicit length because it holds
    // zero bytes.
    const std::string black(3, '\0'), white(3, '\xff'), red("\xff\0\0", 3);
    struct Case {
        const char* name;
        std::string plte, trns;
        PixelKind kind;
        std::uint8_t firstByte; // for Bw1: 1 = white
    } cases[] = {
        {"black, white", black + white, "", PixelKind::Bw1, 0xA0},
        {"white, black: inverted", white + black, "", PixelKind::Bw1, 0x5F},
        {"a colour stays a palette", black + red, "", PixelKind::Palette8, 1},
        {"transparency keeps the palette", black + white, std::string(1, '\0'), PixelKind::Palette8,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row byte 0xA0 at 1 bit gives palette indices 1, 0, 1, 0 for the four pixels.
        const ReadResult r = read(onebitPng(4, 3, 0xA0, c.plte, c.trns)); // 1 0 1 0
        ASSERT_FALSE(r.aborted);
        EXPECT_EQ(r.picture.kind(), c.kind);
        // Only the top four bits are compared, because the row holds four pixels and the rest of
        // the byte is padding. With white second in the palette, index 1 is white and 1010 stays
        // as it is; with black second, it inverts to 0101, the top nibble of 0x5F.
        if (c.kind == PixelKind::Bw1)
            EXPECT_EQ(r.picture.row(0)[0] & 0xF0, c.firstByte & 0xF0);
        else
            EXPECT_EQ(r.picture.row(0)[0], c.firstByte);
    }
}

TEST(PngReader, GrayKeyOnOneBitBecomesAlpha) {
    // tRNS gray 1: the white pixels are transparent.
    const ReadResult r = read(onebitPng(4, 0, 0xA0, "", std::string{0, 1}));
    ASSERT_FALSE(r.aborted);
    EXPECT_EQ(r.picture.kind(), PixelKind::Bw1);
    ASSERT_TRUE(r.picture.hasAlpha());
    // Pixels 0 and 2 are white (sample 1) and match the key, so their alpha is 0; the others get
    // 255.
    EXPECT_EQ(std::vector<int>(r.picture.alphaRow(0), r.picture.alphaRow(0) + 4),
              (std::vector<int>{0, 255, 0, 255}));
}

TEST(PngReader, AHeaderPromisingMoreThanTheFileHoldsIsRefusedEarly) {
    // 1-bit, 2^31-1 x 2^31-1: no allocation, just an aborted load.
    std::string png = onebitPng(4, 0, 0, "", "");
    // Width and height sit at offset 16, after the 8-byte signature and the chunk's length and
    // type.
    png.replace(16, 8, std::string("\x7f\xff\xff\xff\x7f\xff\xff\xff", 8));
    const std::uint32_t crc =
        std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char(crc >> (24 - 8 * i));
    const ReadResult r = read(png);
    // The load must abort with an empty picture instead of trying to allocate the stated size.
    EXPECT_TRUE(r.aborted);
    EXPECT_TRUE(r.picture.isEmpty());
}

} // namespace
} // namespace qm
