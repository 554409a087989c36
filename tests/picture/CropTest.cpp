#include "image/Crop.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace qm;
using namespace qm::testing;

TEST(Crop, EveryKindKeepsThePixelsOfTheRectangle) {
    const PixelRect rects[] = {
        {3, 1, 11, 4},   // 1-bit: starts mid-byte, ends mid-byte
        {8, 0, 15, 5},   // byte-aligned
        {0, 0, 36, 6},   // whole picture
        {30, 2, 36, 2},  // one row up to the last column
        {36, 0, 36, 6},  // one column, the last
        {-5, -2, 4, 90}, // partly outside: trimmed
    };
    for (PixelKind kind : allKinds())
        for (const PixelRect& r : rects) {
            const Picture src = patterned(37, 7, kind, true);
            const PixelRect t = r.clampedTo(37, 7);
            const std::string what = std::string(pixelKindInfo(kind).name) + " from " +
                                     std::to_string(r.left) + "," + std::to_string(r.top);
            const Picture out = crop(src, r);
            ASSERT_EQ(out.width(), t.width()) << what;
            ASSERT_EQ(out.height(), t.height()) << what;
            EXPECT_EQ(out.kind(), kind) << what;
            EXPECT_EQ(out.palette(), src.palette()) << what;
            ASSERT_TRUE(out.hasAlpha()) << what;
            EXPECT_EQ(out.dpiX, src.dpiX);
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x) {
                    ASSERT_EQ(pixelAt(out, x, y), pixelAt(src, t.left + x, t.top + y))
                        << what << " at " << x << "," << y;
                    ASSERT_EQ(out.alphaRow(y)[x], src.alphaRow(t.top + y)[t.left + x]) << what;
                }
            if (kind == PixelKind::Bw1 && out.width() % 8) { // padding bits are clear
                for (int y = 0; y < out.height(); ++y)
                    EXPECT_EQ(out.row(y)[(out.width() - 1) / 8] & (0xFF >> (out.width() % 8)), 0)
                        << what;
            }
        }
}

TEST(Crop, RectangleOutsideGivesThePictureBack) {
    const Picture src = patterned(10, 10, PixelKind::Gray8);
    const Picture out = crop(src, {20, 20, 30, 30});
    EXPECT_TRUE(out.sharesPixelsWith(src));
}

TEST(Crop, SourceIsLeftUntouched) {
    const Picture src = patterned(10, 10, PixelKind::Rgb24);
    const Picture copy = src;
    const Picture out = crop(src, {2, 2, 5, 5});
    EXPECT_FALSE(out.sharesPixelsWith(src));
    EXPECT_TRUE(src.sharesPixelsWith(copy));
}
