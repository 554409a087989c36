// The pixel kind, size, alpha, resolution and page count each reader keeps
// from representative files, one row per case.
#include "tests/formats/Reference.h"

#include "image/formats/LoadOperation.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Expected outcome of reading page 0 of one file with the reader of `format`.
struct KindCase {
    FormatId format;
    std::string_view path; // below the formats data folder
    PixelKind kind;
    // Picture size in pixels as the loaded picture reports it.
    int width, height;
    // Whether the loaded picture reports an alpha channel.
    bool alpha;
    double dpi; // 0: none in the file
    // Count that countPagesForTest must return; for a GIF this is its number of frames.
    int pages;
};

// Rows read by KeepTheFilesOwnPixelKind. A new case needs only a file below the formats data
// folder and its expected values.
constexpr KindCase kKindCases[] = {
    // PNG: every colour type and depth keeps its own precision.
    {FormatId::Png, "png/pngsuite/png/basn0g01.png", PixelKind::Bw1, 32, 32, false, 0, 1},
    {FormatId::Png, "png/pngsuite/png/basn0g02.png", PixelKind::Gray8, 32, 32, false, 0, 1},
    {FormatId::Png, "png/pngsuite/png/basn0g08.png", PixelKind::Gray8, 32, 32, false, 0, 1},
    {FormatId::Png, "png/pngsuite/png/basn0g16.png", PixelKind::Gray16, 32, 32, false, 0, 1},
    {FormatId::Png, "png/pngsuite/png/basn2c08.png", PixelKind::Rgb24, 32, 32, false, 0, 1},
    {FormatId::Png, "png/pngsuite/png/basn2c16.png", PixelKind::Rgb48, 32, 32, false, 0, 1},
    {FormatId::Png, "png/pngsuite/png/basn3p01.png", PixelKind::Palette8, 32, 32, false, 0, 1},
    {FormatId::Png, "png/pngsuite/png/basn3p04.png", PixelKind::Palette8, 32, 32, false, 0, 1},
    {FormatId::Png, "png/pngsuite/png/basn4a08.png", PixelKind::Gray8, 32, 32, true, 0, 1},
    {FormatId::Png, "png/pngsuite/png/basn4a16.png", PixelKind::Gray16, 32, 32, true, 0, 1},
    {FormatId::Png, "png/pngsuite/png/basn6a08.png", PixelKind::Rgb24, 32, 32, true, 0, 1},
    {FormatId::Png, "png/pngsuite/png/basn6a16.png", PixelKind::Rgb48, 32, 32, true, 0, 1},
    {FormatId::Png, "png/pngsuite/png/basi0g01.png", PixelKind::Bw1, 32, 32, false, 0,
     1}, // interlaced
    {FormatId::Png, "png/pngsuite/png/tbbn3p08.png", PixelKind::Palette8, 32, 32, true, 0, 1},
    {FormatId::Png, "png/pngsuite/png/tbwn0g16.png", PixelKind::Gray16, 32, 32, true, 0, 1},
    {FormatId::Png, "png/pngsuite/png/cdun2c08.png", PixelKind::Rgb24, 32, 32, false, 25.4, 1},
    // JPEG: gray, colour, Adobe CMYK, progressive; JFIF density as dpi.
    {FormatId::Jpeg, "jpeg/pillow/hopper_gray.jpg", PixelKind::Gray8, 128, 128, false, 96, 1},
    {FormatId::Jpeg, "jpeg/pillow/hopper.jpg", PixelKind::Rgb24, 128, 128, false, 96, 1},
    // (This one states its resolution only in Photoshop's resource block.)
    {FormatId::Jpeg, "jpeg/pillow/pil_sample_cmyk.jpg", PixelKind::Cmyk32, 100, 100, false, 0, 1},
    {FormatId::Jpeg, "jpeg/pillow/icc_profile_big.jpg", PixelKind::Rgb24, 425, 250, false, 300, 1},
    {FormatId::Jpeg, "jpeg/libjpeg-turbo/testimgari.jpg", PixelKind::Rgb24, 227, 149, false, 0, 1},
    // GIF: frames are pages; transparency becomes alpha.
    {FormatId::Gif, "gif/giflib/fire.gif", PixelKind::Palette8, 30, 60, false, 0, 33},
    {FormatId::Gif, "gif/giflib/x-trans.gif", PixelKind::Palette8, 100, 100, true, 0, 1},
    {FormatId::Gif, "gif/giflib/treescap-interlaced.gif", PixelKind::Palette8, 40, 40, false, 0, 1},
    // PNM and PAM.
    {FormatId::Pnm, "pnm/netpbm/maze.pbm", PixelKind::Bw1, 57, 59, false, 0, 1},
    {FormatId::Pnm, "pnm/pillow/hopper_1bit_plain.pbm", PixelKind::Bw1, 128, 128, false, 0, 1},
    {FormatId::Pnm, "pnm/pillow/hopper_8bit_plain.pgm", PixelKind::Gray8, 128, 128, false, 0, 1},
    {FormatId::Pnm, "pnm/pillow/hopper_16bit.pgm", PixelKind::Gray16, 128, 128, false, 0, 1},
    {FormatId::Pnm, "pnm/pillow/hopper_16bit_plain.pgm", PixelKind::Gray16, 128, 128, false, 0, 1},
    {FormatId::Pnm, "pnm/pillow/hopper_8bit_plain.ppm", PixelKind::Rgb24, 128, 128, false, 0, 1},
    {FormatId::Pnm, "pnm/commons-imaging/5x5-bw-alpha.pam", PixelKind::Bw1, 5, 5, true, 0, 1},
    {FormatId::Pnm, "pnm/commons-imaging/5x5-grayscale-alpha.pam", PixelKind::Gray8, 5, 5, true, 0,
     1},
    {FormatId::Pnm, "pnm/commons-imaging/5x5-rgb.pam", PixelKind::Rgb24, 5, 5, false, 0, 1},
};

TEST(ReaderKinds, KeepTheFilesOwnPixelKind) {
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(std::string(c.path));
        const std::string file = formatsDataDir() + "/" + std::string(c.path);
        // loadForTest uses the load operation when it knows the extension and otherwise the reader
        // of c.format, so each row names its format even where the extension would do.
        const LoadOutcome out = loadForTest(file, 0, c.format);
        ASSERT_TRUE(out.picture);
        EXPECT_FALSE(out.aborted);
        const Picture& p = *out.picture;
        // Comparing the kinds by their names makes a failure print readable kind names rather than
        // enum values.
        EXPECT_EQ(pixelKindInfo(p.kind()).name, pixelKindInfo(c.kind).name);
        EXPECT_EQ(p.width(), c.width);
        EXPECT_EQ(p.height(), c.height);
        EXPECT_EQ(p.hasAlpha(), c.alpha);
        // Both axes are checked against the row's single dpi, so every row expects equal
        // horizontal and vertical resolution; a file with no resolution must give 0 on both.
        EXPECT_NEAR(p.dpiX, c.dpi, 0.01);
        EXPECT_NEAR(p.dpiY, c.dpi, 0.01);
        // The page count comes from a separate counting call, not from the load, so for each file
        // both the loading path and the counting path are checked.
        EXPECT_EQ(countPagesForTest(file, c.format), c.pages);
    }
}

TEST(ReaderKinds, PalettesComeWithThePicture) {
    // Loaded through the load operation itself, since .png is an extension it knows.
    const auto out = loadPictureFile(formatsDataDir() + "/png/pngsuite/png/basn3p04.png", 0);
    ASSERT_TRUE(out.picture);
    EXPECT_EQ(out.picture->palette().size(), 15u); // the file's PLTE, not a padded one
}

// Each page index is one past the last page: fire.gif has 33 frames, numbered 0 to 32, and the
// other files have a single page at index 0.
TEST(ReaderKinds, PagesPastTheEndDecodeNothing) {
    for (const auto& [path, page] :
         {std::pair{"gif/giflib/fire.gif", 33}, std::pair{"png/pngsuite/png/basn0g08.png", 1},
          std::pair{"jpeg/pillow/hopper.jpg", 1}, std::pair{"pnm/netpbm/maze.pbm", 1}}) {
        SCOPED_TRACE(path);
        const LoadOutcome out = loadPictureFile(formatsDataDir() + "/" + path, page);
        // A request past the end must set the aborted flag and return no picture at all, not an
        // empty one or the last page.
        EXPECT_TRUE(out.aborted);
        EXPECT_FALSE(out.picture);
    }
}

} // namespace
} // namespace qm::test
