/*
 * Checks rotate90 against pictures from the patterned fixture, whose neighbouring pixels differ so
 * any misplaced pixel shows. One test walks every pixel kind over the sizes in kSizes, with and
 * without alpha, and checks each output pixel against the coordinate rule for the direction. Other
 * tests check that the turns undo each other, work two small hand-worked cases for 8-bit grey and
 * 1-bit pictures, confirm the source is left untouched and the resolution swapped, and confirm an
 * empty picture stays empty.
 */
#include "image/Rotate.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace qm;
using namespace qm::testing;

namespace {

// Builds the prefix of each failure message from the kind's table name and the size, for example
// the name followed by "17x33".
std::string label(PixelKind kind, int w, int h) {
    return std::string(pixelKindInfo(kind).name) + " " + std::to_string(w) + "x" +
           std::to_string(h);
}

// Checks every pixel and alpha value against the rule for the direction.
void expectTurned(const Picture& src, const Picture& dst, Direction dir, const std::string& what) {
    const int w = src.width(), h = src.height();
    // Width and height must swap; these are ASSERTs because the pixel loop below indexes the
    // source by the swapped sizes and would read out of range otherwise.
    ASSERT_EQ(dst.width(), h) << what;
    ASSERT_EQ(dst.height(), w) << what;
    ASSERT_EQ(dst.kind(), src.kind()) << what;
    // The palette is only EXPECTed, since a wrong palette does not make the loop unsafe.
    EXPECT_EQ(dst.palette(), src.palette()) << what;
    ASSERT_EQ(dst.hasAlpha(), src.hasAlpha()) << what;
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x) {
            // Anticlockwise, destination (x, y) takes source (w-1-y, x); clockwise it takes (y,
            // h-1-x). For a 3 x 2 source, anticlockwise (0,0) comes from (2,0) and clockwise (0,0)
            // from (0,1).
            const int sx = dir == Direction::Anticlockwise ? w - 1 - y : y;
            const int sy = dir == Direction::Anticlockwise ? x : h - 1 - x;
            // pixelAt compares all the bytes of a pixel, or for Bw1 its single bit, so bit
            // positions inside packed 1-bit rows are checked too.
            ASSERT_EQ(pixelAt(dst, x, y), pixelAt(src, sx, sy)) << what << " at " << x << "," << y;
            if (src.hasAlpha()) {
                // Alpha is read at the same source coordinates as the colour.
                ASSERT_EQ(dst.alphaRow(y)[x], src.alphaRow(sy)[sx]) << what << " alpha";
            }
        }
}

struct Size {
    int w, h;
};

// Odd sizes, 1-bit widths and heights that are not a multiple of 8, and sizes
// that cross the kernels' tiles.
const Size kSizes[] = {{1, 1}, {2, 3}, {5, 7}, {9, 4}, {17, 33}, {65, 3}, {130, 71}, {33, 129}};

} // namespace

TEST(Rotate, EveryKindAndSizeFollowsTheRuleBothWays) {
    for (PixelKind kind : allKinds())
        for (const Size s : kSizes)
            for (bool alpha : {false, true}) {
                // The seed is derived from the size so each size gets a different pattern, for
                // example 17*31+33 = 560 for 17 x 33; both alpha settings share it.
                const Picture src = patterned(s.w, s.h, kind, alpha, unsigned(s.w * 31 + s.h));
                const std::string what = label(kind, s.w, s.h) + (alpha ? " alpha" : "");
                expectTurned(src, rotate90(src, Direction::Anticlockwise), Direction::Anticlockwise,
                             what);
                expectTurned(src, rotate90(src, Direction::Clockwise), Direction::Clockwise, what);
            }
}

TEST(Rotate, TurnsUndoEachOther) {
    for (PixelKind kind : allKinds())
        for (const Size s : kSizes) {
            // Alpha is on here, so the round trips must also carry the alpha plane.
            const Picture src = patterned(s.w, s.h, kind, true);
            const std::string what = label(kind, s.w, s.h);
            const Picture acw = rotate90(src, Direction::Anticlockwise);
            EXPECT_TRUE(rotate90(acw, Direction::Clockwise) == src) << what;
            EXPECT_TRUE(rotate90(rotate90(src, Direction::Clockwise), Direction::Anticlockwise) ==
                        src)
                << what;
            // Four anticlockwise quarter turns must come back to the start.
            Picture four = src;
            for (int i = 0; i < 4; ++i)
                four = rotate90(four, Direction::Anticlockwise);
            EXPECT_TRUE(four == src) << what;
            Picture two = rotate90(rotate90(src, Direction::Clockwise), Direction::Clockwise);
            // Two clockwise turns and two anticlockwise turns are both a half turn, so they must
            // agree.
            EXPECT_TRUE(two == rotate90(acw, Direction::Anticlockwise)) << what;
        }
}

TEST(Rotate, SmallGreyPictureLandsExactly) {
    // 3 x 2:  1 2 3
    //         4 5 6
    Picture p(3, 2, PixelKind::Gray8);
    // Row i/3, column i%3 gives the values 1 to 6 in reading order.
    for (int i = 0; i < 6; ++i)
        p.mutableRow(i / 3)[i % 3] = std::uint8_t(i + 1);
    const Picture acw = rotate90(p, Direction::Anticlockwise); // top edge goes left
    const Picture cw = rotate90(p, Direction::Clockwise);      // top edge goes right
    // Anticlockwise, the right column (3, 6) becomes the top row; clockwise, the bottom row (4, 5,
    // 6) becomes the left column, read downwards.
    const std::uint8_t acwRows[3][2] = {{3, 6}, {2, 5}, {1, 4}};
    const std::uint8_t cwRows[3][2] = {{4, 1}, {5, 2}, {6, 3}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(acw.row(y)[x], acwRows[y][x]) << x << "," << y;
            EXPECT_EQ(cw.row(y)[x], cwRows[y][x]) << x << "," << y;
        }
}

TEST(Rotate, OneBitRowsAreRepackedWithCleanPadding) {
    // 10 x 3, white only at (0, 0) and (9, 2).
    Picture p(10, 3, PixelKind::Bw1);
    // Bit 7 of byte 0 is x = 0; 0x40 in byte 1 is bit 6 of the second byte, so x = 8+1 = 9.
    p.mutableRow(0)[0] = 0x80;
    p.mutableRow(2)[1] = 0x40;
    const Picture acw = rotate90(p, Direction::Anticlockwise); // 3 x 10
    // By the anticlockwise rule with w = 10, source (0,0) lands at (0,9), the top bit of row 9;
    // source (9,2) lands at (2,0), bit 5, which is 0x20.
    EXPECT_EQ(acw.row(9)[0], 0x80);                            // old (0, 0) -> (0, 9)
    EXPECT_EQ(acw.row(0)[0], 0x20);                            // old (9, 2) -> (2, 0)
    // Rows 1 to 8 must be all zero, including the five padding bits after the three-pixel width.
    for (int y = 1; y < 9; ++y)
        EXPECT_EQ(acw.row(y)[0], 0) << y;
    const Picture cw = rotate90(p, Direction::Clockwise);
    // By the clockwise rule with h = 3, source (0,0) lands at (2,0) and source (9,2) at (0,9).
    EXPECT_EQ(cw.row(0)[0], 0x20); // old (0, 0) -> (2, 0)
    EXPECT_EQ(cw.row(9)[0], 0x80); // old (9, 2) -> (0, 9)
}

TEST(Rotate, LeavesTheSourceAloneAndSwapsResolution) {
    const Picture src = patterned(40, 20, PixelKind::Rgb24, true);
    const Picture before = src;
    const Picture turned = rotate90(src, Direction::Clockwise);
    // before is a copy of src; still sharing storage with it afterwards shows that rotate90
    // neither wrote to nor detached the source.
    EXPECT_TRUE(src.sharesPixelsWith(before));
    EXPECT_FALSE(turned.sharesPixelsWith(src));
    EXPECT_TRUE(src == before);
    // patterned sets 300 x 150 dpi, so the swapped values show which axis each went to.
    EXPECT_EQ(turned.dpiX, 150);
    EXPECT_EQ(turned.dpiY, 300);
}

TEST(Rotate, EmptyPictureStaysEmpty) {
    EXPECT_TRUE(rotate90(Picture(), Direction::Anticlockwise).isEmpty());
}
