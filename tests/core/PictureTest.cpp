/*
 * Tests the Picture buffer and its conversion to 24-bit RGB. It covers row strides padded to
 * four-byte multiples, size limits that throw Error, copy-on-write sharing of pixels, and per-kind
 * conversion through toRgb24 and convertRowToRgb24.
 */
#include "image/Picture.h"
#include "base/Error.h"
#include "image/Convert.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace qm;

TEST(Picture, RowStrideIsRoundedToWholeWords) {
    struct Case {
        int width;
        PixelKind kind;
        std::int64_t stride;
    } cases[] = {
        {1, PixelKind::Bw1, 4},     {32, PixelKind::Bw1, 4},     {33, PixelKind::Bw1, 8},
        {3, PixelKind::Gray8, 4},   {5, PixelKind::Gray8, 8},    {3, PixelKind::Rgb24, 12},
        {1, PixelKind::Rgb24, 4},   {3, PixelKind::Gray16, 8},   {1, PixelKind::Rgb48, 8},
        {3, PixelKind::Cmyk32, 12}, {2, PixelKind::CieLab24, 8}, {640, PixelKind::Rgb24, 1920},
    };
    for (const auto& c : cases) {
        // The stride is bytes per row rounded up to a multiple of 4. Example: 33 Bw1 pixels need 5
        // bytes, giving 8; 3 Rgb24 pixels need 9, giving 12; 1 Rgb48 pixel needs 6, giving 8.
        EXPECT_EQ(rowStride(c.width, c.kind), c.stride) << c.width;
        EXPECT_EQ(Picture(c.width, 2, c.kind).stride(), c.stride);
    }
}

TEST(Picture, RefusesHugePictures) {
    // The constructor throws for negative or oversized dimensions, and fits answers the same
    // question as a predicate.
    EXPECT_THROW(Picture(100000, 100000, PixelKind::Rgb24), Error);
    EXPECT_THROW(Picture(-1, 10, PixelKind::Gray8), Error);
    EXPECT_FALSE(Picture::fits(1 << 30, 4, PixelKind::Rgb48));
    EXPECT_TRUE(Picture::fits(5000, 7000, PixelKind::Rgb24));
}

TEST(Picture, CopiesShareUntilWritten) {
    Picture a(4, 4, PixelKind::Gray8);
    Picture b = a;
    EXPECT_TRUE(a.sharesPixelsWith(b));
    // Writing through mutableRow separates the copy from the shared buffer, leaving the original's
    // pixel at 0.
    b.mutableRow(1)[2] = 7;
    EXPECT_FALSE(a.sharesPixelsWith(b));
    EXPECT_EQ(a.row(1)[2], 0);
    EXPECT_FALSE(a == b);
}

TEST(Convert, BlackAndWhiteKeepsItsLook) {
    Picture bw(10, 2, PixelKind::Bw1);
    // 0xA0 sets the bits of pixels 0 and 2. Here a set bit turns white and a clear bit black.
    bw.mutableRow(0)[0] = 0xA0; // white, black, white, then black
    const Picture rgb = toRgb24(bw);
    ASSERT_EQ(rgb.kind(), PixelKind::Rgb24);
    ASSERT_EQ(rgb.width(), 10);
    const std::uint8_t* r = rgb.row(0);
    EXPECT_EQ(r[0], 255);
    EXPECT_EQ(r[3], 0);
    EXPECT_EQ(r[6], 255);
    EXPECT_EQ(r[9], 0);
    // Row 1 is all clear bits, so its last pixel, at byte 9*3, is black.
    EXPECT_EQ(rgb.row(1)[27], 0);
}

TEST(Convert, EveryKindGivesItsColour) {
    struct Case {
        PixelKind kind;
        std::vector<std::uint8_t> pixel;
        Rgb expected;
    };
    // Multi-byte samples are copied from native values with memcpy, so they sit in the machine's
    // byte order.
    const float half = 0.5f;
    std::vector<std::uint8_t> floatBytes(4);
    std::memcpy(floatBytes.data(), &half, 4);
    const std::uint16_t g16 = 0xABCD;
    std::vector<std::uint8_t> g16Bytes(2);
    std::memcpy(g16Bytes.data(), &g16, 2);
    const std::uint16_t rgb48[3] = {0x1200, 0x3400, 0xFF00};
    std::vector<std::uint8_t> rgb48Bytes(6);
    std::memcpy(rgb48Bytes.data(), rgb48, 6);
    // 16-bit gray keeps its high byte, float 0.5 becomes 128, CMYK inverts to RGB, Lab lightness
    // 255 gives white, and Rgbx drops its fourth byte.
    const Case cases[] = {
        {PixelKind::Gray8, {77}, {77, 77, 77}},
        {PixelKind::Gray16, g16Bytes, {0xAB, 0xAB, 0xAB}},
        {PixelKind::Rgb24, {1, 2, 3}, {1, 2, 3}},
        {PixelKind::GrayFloat32, floatBytes, {128, 128, 128}},
        {PixelKind::Cmyk32, {0, 255, 255, 0}, {255, 0, 0}},
        {PixelKind::Cmyk32, {0, 0, 0, 255}, {0, 0, 0}},
        {PixelKind::Rgb48, rgb48Bytes, {0x12, 0x34, 0xFF}},
        {PixelKind::CieLab24, {255, 0, 0}, {255, 255, 255}},
        {PixelKind::CieLab24, {0, 0, 0}, {0, 0, 0}},
        {PixelKind::Rgbx32, {9, 8, 7, 0}, {9, 8, 7}},
    };
    for (const auto& c : cases) {
        Picture p(1, 1, c.kind);
        std::memcpy(p.mutableRow(0), c.pixel.data(), c.pixel.size());
        std::uint8_t out[3];
        // Converts the single pixel of row 0 into the three-byte out buffer.
        convertRowToRgb24(p, 0, 0, 1, out);
        EXPECT_EQ((Rgb{out[0], out[1], out[2]}), c.expected) << pixelKindInfo(c.kind).name;
    }
}
