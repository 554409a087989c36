/*
 * Checks PageAssembler, which turns raw scanner frames into a Picture. Each case calls beginFrame
 * with FrameParams, pushes bytes through append in small chunks, and ends with finish, which can
 * also take a resolution. The cases cover inversion of 1-bit lineart and the pixel kind chosen
 * from format and depth. They also cover the merging of three single-colour frames, pages of
 * unknown or announced height, and the inputs the assembler refuses, which leave a non-empty
 * error().
 */
#include "image/scan/PageAssembler.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qm;
using namespace qm::scan;
using Format = FrameParams::Format;

namespace {

// Fills only the fields these cases need. last defaults to true, so a single-frame case ends on
// its only frame.
FrameParams frame(Format format, int depth, int width, int lines, int bytesPerLine,
                  bool last = true) {
    FrameParams p;
    p.format = format;
    p.depth = depth;
    p.pixelsPerLine = width;
    p.lines = lines;
    p.bytesPerLine = bytesPerLine;
    p.lastFrame = last;
    return p;
}

// Splits the bytes into appends of at most chunk bytes, with the final append taking the
// remainder, so lines arrive split across calls: 22 bytes at the default 3 give seven appends of 3
// and one of 1. ASSERT_TRUE in a void helper leaves only the helper.
void feed(PageAssembler& page, const std::vector<std::uint8_t>& bytes, std::size_t chunk = 3) {
    for (std::size_t i = 0; i < bytes.size(); i += chunk)
        ASSERT_TRUE(page.append(bytes.data() + i, std::min(chunk, bytes.size() - i)));
}

std::uint16_t sample16(const Picture& p, int x, int y, int channel, int channels) {
    std::uint16_t v;
    // The sample index is x * channels + channel, at two bytes each, in host byte order; for x 1
    // and channel 2 of 3 the offset is 10. memcpy avoids an unaligned 16-bit read.
    std::memcpy(&v, p.row(y) + 2 * (x * channels + channel), 2);
    return v;
}

} // namespace

TEST(PageAssembler, LineartBecomesBw1WithWhiteAsOne) {
    // Scanner lineart: 1 = black. Ten pixels, two bytes per line plus one byte of padding.
    PageAssembler page;
    // Width 10 needs two bytes of bits, so a line of 3 bytes carries one byte of padding.
    ASSERT_TRUE(page.beginFrame(frame(Format::Gray, 1, 10, 2, 3)));
    feed(page, {0b10000000, 0b01000000, 0xEE, // black, 7 white... , pixel 9 black
                0x00, 0x00, 0xEE});           // all white
    const Picture p = page.finish(300);
    ASSERT_EQ(p.kind(), PixelKind::Bw1);
    ASSERT_EQ(p.width(), 10);
    ASSERT_EQ(p.height(), 2);
    // Inverting 0b10000000 turns black pixel 0 into 0 and white pixels 1 to 7 into 1.
    EXPECT_EQ(p.row(0)[0], 0b01111111);
    // Only the top two bits hold pixels 8 and 9, and the rest of the byte lies past the width, so
    // it is masked off. White pixel 8 gives 1 and black pixel 9 gives 0.
    EXPECT_EQ(p.row(0)[1] & 0xC0, 0b10000000);
    EXPECT_EQ(p.row(1)[0], 0xFF);
    EXPECT_EQ(p.row(1)[1] & 0xC0, 0xC0);
    EXPECT_EQ(p.dpiX, 300);
}

TEST(PageAssembler, KindsFollowFormatAndDepth) {
    struct Case {
        Format format;
        int depth;
        PixelKind kind;
    };
    const Case cases[] = {{Format::Gray, 8, PixelKind::Gray8},
                          {Format::Gray, 16, PixelKind::Gray16},
                          {Format::Rgb, 8, PixelKind::Rgb24},
                          {Format::Rgb, 16, PixelKind::Rgb48}};
    for (const Case& c : cases) {
        const int channels = c.format == Format::Rgb ? 3 : 1;
        // Three pixels per line plus one padding byte: Gray 8 gives 4 bytes, and Rgb 16 gives 3 *
        // 3 * 16 / 8 + 1 = 19.
        const int bpl = 3 * channels * c.depth / 8 + 1; // one padding byte
        std::vector<std::uint8_t> bytes(std::size_t(bpl) * 2);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t(i * 7 + 1);
        PageAssembler page;
        ASSERT_TRUE(page.beginFrame(frame(c.format, c.depth, 3, 2, bpl)));
        // Chunks of 5 never line up with the line lengths, so lines straddle appends.
        feed(page, bytes, 5);
        const Picture p = page.finish();
        ASSERT_EQ(p.kind(), c.kind);
        ASSERT_EQ(p.width(), 3);
        ASSERT_EQ(p.height(), 2);
        const std::size_t used = std::size_t(3 * channels * c.depth / 8);
        // Row 1 must equal the second source line without its padding byte, copied byte for byte,
        // so 16-bit samples keep the scanner's byte order.
        EXPECT_EQ(std::memcmp(p.row(1), bytes.data() + bpl, used), 0) << int(c.kind);
    }
}

TEST(PageAssembler, ThreeFramesInAnyOrderMakeOneColourPicture) {
    for (int depth : {8, 16}) {
        PageAssembler page;
        const int bpl = 2 * depth / 8;
        // Blue arrives first, then red, then green, so channels must be placed by their format and
        // not by their arrival.
        const Format order[] = {Format::Blue, Format::Red, Format::Green};
        for (int f = 0; f < 3; ++f) {
            ASSERT_TRUE(page.beginFrame(frame(order[f], depth, 2, 1, bpl, f == 2)));
            // The expected count covers all three frames, 3 * bpl, and is the same during each of
            // them.
            EXPECT_EQ(page.expectedBytes(), 3 * bpl);
            // Frame f is filled with 0x10 * (f + 1): blue 0x10, red 0x20, green 0x30.
            std::vector<std::uint8_t> line(std::size_t(bpl), std::uint8_t(0x10 * (f + 1)));
            feed(page, line);
        }
        EXPECT_TRUE(page.onLastFrame());
        const Picture p = page.finish();
        ASSERT_EQ(p.kind(), depth == 8 ? PixelKind::Rgb24 : PixelKind::Rgb48);
        if (depth == 8) {
            // Interleaved as red, green, blue, the pixel reads 0x20, 0x30, 0x10.
            EXPECT_EQ(p.row(0)[0], 0x20); // red came second
            EXPECT_EQ(p.row(0)[1], 0x30);
            EXPECT_EQ(p.row(0)[2], 0x10);
        } else {
            // Pixel 1, red channel, of the 16-bit page: both of its bytes are 0x20.
            EXPECT_EQ(sample16(p, 1, 0, 0, 3), 0x2020);
            EXPECT_EQ(sample16(p, 1, 0, 2, 3), 0x1010);
        }
    }
}

TEST(PageAssembler, UnknownHeightGrowsAndDropsAPartialLine) {
    PageAssembler page;
    ASSERT_TRUE(page.beginFrame(frame(Format::Gray, 8, 4, -1, 4)));
    EXPECT_EQ(page.expectedBytes(), -1);
    // 22 bytes of 4-byte lines make five whole lines plus 2 bytes, which finish discards.
    feed(page, std::vector<std::uint8_t>(4 * 5 + 2, 0x80)); // five lines and a half
    const Picture p = page.finish();
    EXPECT_EQ(p.kind(), PixelKind::Gray8);
    EXPECT_EQ(p.height(), 5);
}

TEST(PageAssembler, AnnouncedHeightBoundsTheLinesKept) {
    {
        PageAssembler page; // stopped early: the lines that came
        ASSERT_TRUE(page.beginFrame(frame(Format::Gray, 8, 4, 10, 4)));
        // 13 bytes give three whole lines of the ten announced, and the trailing byte is dropped.
        feed(page, std::vector<std::uint8_t>(4 * 3 + 1, 0x80));
        const Picture p = page.finish();
        EXPECT_EQ(p.height(), 3);
        EXPECT_EQ(p.row(2)[3], 0x80);
    }
    {
        PageAssembler page; // more than announced: the extra is dropped
        ASSERT_TRUE(page.beginFrame(frame(Format::Gray, 8, 4, 2, 4)));
        // feed still asserts that each append succeeds, so the surplus lines are accepted and
        // dropped only at finish.
        feed(page, std::vector<std::uint8_t>(4 * 5, 0x80));
        EXPECT_EQ(page.finish().height(), 2);
    }
}

TEST(PageAssembler, RefusesWhatCannotBeAPicture) {
    {
        PageAssembler page;
        // A depth of 4 is refused at beginFrame, and a message is left.
        EXPECT_FALSE(page.beginFrame(frame(Format::Gray, 4, 4, 1, 2))); // 4-bit samples
        EXPECT_FALSE(page.error().empty());
    }
    {
        PageAssembler page;
        EXPECT_FALSE(
            page.beginFrame(frame(Format::Rgb, 8, 4, 1, 11))); // line shorter than its pixels
    }
    {
        PageAssembler page;
        ASSERT_TRUE(page.beginFrame(frame(Format::Gray, 8, 4, 1, 4)));
        EXPECT_TRUE(page.finish().isEmpty()); // no data at all
        EXPECT_FALSE(page.error().empty());
    }
    {
        PageAssembler page;
        ASSERT_TRUE(page.beginFrame(frame(Format::Red, 8, 2, 1, 2, false)));
        feed(page, {1, 2});
        // Green is marked last before blue has come, so finish has only two channels and returns
        // an empty Picture.
        ASSERT_TRUE(page.beginFrame(frame(Format::Green, 8, 2, 1, 2, true)));
        feed(page, {1, 2});
        EXPECT_TRUE(page.finish().isEmpty()); // blue never came
    }
    {
        // The constructor's cap of 100 fits 10 by 10 8-bit gray, but not the announced 10 by 11.
        PageAssembler page(100); // announced larger than allowed
        EXPECT_FALSE(page.beginFrame(frame(Format::Gray, 8, 10, 11, 10)));
        EXPECT_FALSE(page.error().empty());
    }
    {
        PageAssembler page(100); // a hand scanner that never stops
        ASSERT_TRUE(page.beginFrame(frame(Format::Gray, 8, 10, -1, 10)));
        std::vector<std::uint8_t> line(10);
        // Ten lines of 10 reach the cap of 100 exactly and are accepted; the eleventh append is
        // refused with a message.
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(page.append(line.data(), line.size()));
        EXPECT_FALSE(page.append(line.data(), line.size()));
        EXPECT_FALSE(page.error().empty());
    }
}
