// The tiny pictures kept beside the tests, so the load path is covered where
// the shared test data is absent.
#include "image/formats/LoadOperation.h"

#include <gtest/gtest.h>

#include <string>

using namespace qm;

namespace {

// Builds the path from QM_SOURCE_DIR, so the files are found whatever the working directory is.
std::string fixture(const char* name) {
    return std::string(QM_SOURCE_DIR) + "/tests/fixtures/" + name;
}

// A 1-bit row packs eight pixels per byte, most significant bit first, and a clear bit reads as
// black here. Example: x = 11 tests byte 1 with mask 0x80 >> 3 = 0x10.
bool blackAt(const Picture& p, int x, int y) {
    return (p.row(y)[x / 8] & (0x80 >> (x % 8))) == 0;
}

} // namespace

TEST(FixtureFiles, AOneBitFaxPageKeepsItsBitsAndItsUnevenResolution) {
    const LoadOutcome out = loadPictureFile(fixture("bw-fax.tif"), 0);
    ASSERT_TRUE(out.picture);
    const Picture& p = *out.picture;
    EXPECT_FALSE(out.aborted);
    EXPECT_EQ(p.kind(), PixelKind::Bw1);
    EXPECT_EQ(p.width(), 12);
    EXPECT_EQ(p.height(), 8);
    EXPECT_TRUE(blackAt(p, 3, 3));
    EXPECT_FALSE(blackAt(p, 0, 0));
    EXPECT_FALSE(blackAt(p, 11, 7));
    // This fixture has different horizontal and vertical resolutions, so each axis is checked on
    // its own.
    EXPECT_DOUBLE_EQ(p.dpiX, 200);
    EXPECT_DOUBLE_EQ(p.dpiY, 100);
}

TEST(FixtureFiles, APalettePngKeepsItsIndicesAndColours) {
    const LoadOutcome out = loadPictureFile(fixture("palette.png"), 0);
    ASSERT_TRUE(out.picture);
    const Picture& p = *out.picture;
    ASSERT_EQ(p.kind(), PixelKind::Palette8);
    // Each byte of a Palette8 row is one pixel's index into the palette.
    auto colourAt = [&p](int x, int y) { return p.palette().at(p.row(y)[x]); };
    EXPECT_EQ(colourAt(0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(colourAt(1, 1), (Rgb{0, 0, 255}));
    EXPECT_EQ(colourAt(4, 2), (Rgb{0, 255, 0}));
}

TEST(FixtureFiles, EachPageOfAThreePageTiffByItsIndex) {
    const std::string file = fixture("three-pages.tif");
    EXPECT_EQ(countPictureFilePages(file), 3);
    const int widths[] = {5, 7, 9}, heights[] = {3, 4, 5};
    for (int page = 0; page < 3; ++page) {
        // Page indices start at 0, and every outcome also reports how many pages the file holds.
        const LoadOutcome out = loadPictureFile(file, page);
        ASSERT_TRUE(out.picture) << page;
        EXPECT_EQ(out.pageCount, 3);
        EXPECT_EQ(out.picture->width(), widths[page]) << page;
        EXPECT_EQ(out.picture->height(), heights[page]) << page;
    }
}
