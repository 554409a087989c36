/*
 * Checks the JPEG 2000 reader against an ImageMagick decode of conformance and other sample files,
 * for both pixel kind and pixels. It then covers a component subsampled across the reference grid,
 * code streams cut short, and files with broken headers. Truncated input must abort, but a cut far
 * enough in still returns a picture of full width.
 */
#include "image/formats/LoadOperation.h"
#include "image/formats/Reader.h"
#include "tests/formats/Reference.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::testing;

namespace {
const std::string kDir = std::string(QM_TESTDATA) + "/formats/jpeg2000/";

// Reads the whole file in binary; a missing file gives an empty vector.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
} // namespace

TEST(Jpeg2000, MatchesAnIndependentDecoder) {
    // Each file is paired with the kind it must decode to. Samples deeper than 8 bits must come
    // out as Gray16, not be narrowed.
    const std::pair<const char*, PixelKind> files[] = {
        {"openjpeg-data-conformance/a1_mono.j2c", PixelKind::Gray8},
        {"openjpeg-data-conformance/a2_colr.j2c", PixelKind::Rgb24},
        {"openjpeg-data-conformance/d1_colr.j2c", PixelKind::Rgb24}, // subsampled colour
        {"openjpeg-data-conformance/file1.jp2", PixelKind::Rgb24},
        {"openjpeg-data-conformance/file4.jp2", PixelKind::Gray8},
        {"openjpeg-data-conformance/file9.jp2", PixelKind::Rgb24}, // palette box
        {"openjpeg-data-conformance/p0_04.j2k", PixelKind::Rgb24},
        {"openjpeg-data-conformance/p0_12.j2k", PixelKind::Gray8},  // 3 x 5
        {"openjpeg-data-conformance/p1_04.j2k", PixelKind::Gray16}, // 12 bits
        {"pillow/16bit.cropped.jp2", PixelKind::Gray16},
        {"pillow/rgb_trns_ycbc.j2k", PixelKind::Rgb24},
        {"pillow/test-card-lossy-tiled.jp2", PixelKind::Rgb24},
    };
    // Kind is checked before pixels, so a deep sample narrowed to Gray8 fails even if it still
    // looks the same after conversion to RGBA.
    for (const auto& [file, kind] : files) {
        const LoadOutcome out = loadPictureFile(kDir + file, 0);
        ASSERT_TRUE(out.picture) << file;
        EXPECT_FALSE(out.aborted) << file;
        EXPECT_EQ(out.picture->kind(), kind) << file;
        // Deep samples are compared at 8 bits, where rounding may differ by one.
        EXPECT_LE(largestDifference(toRgba(*out.picture), decodeWithImageMagick(kDir + file)), 1)
            << file;
    }
}

TEST(Jpeg2000, SubsampledComponentsSpanTheReferenceGrid) {
    // One component, one sample for every 13 columns of a 76 x 13 grid.
    const LoadOutcome out = loadPictureFile(kDir + "pillow/00r0_gray_l.jp2", 0);
    ASSERT_TRUE(out.picture);
    EXPECT_EQ(out.picture->width(), 76);
    EXPECT_EQ(out.picture->height(), 13);
}

TEST(Jpeg2000, TruncatedCodeStreamGivesAPartialPicture) {
    const auto bytes = fileBytes(kDir + "openjpeg-data-conformance/file1.jp2");
    const ReadResult full = readerFor(FormatId::Jp2)->read(ReadSource{bytes, {}}, 0);
    ASSERT_FALSE(full.aborted);
    // Two thirds of the bytes are kept, enough for the header but not for the whole code stream.
    const ReadResult cut =
        readerFor(FormatId::Jp2)
            ->read(ReadSource{std::span(bytes.data(), bytes.size() * 2 / 3), {}}, 0);
    EXPECT_TRUE(cut.aborted);
    // A partial decode keeps the declared width instead of shrinking to what was decoded.
    EXPECT_EQ(cut.picture.width(), full.picture.width());
    // At 0, 12 or 100 bytes, too little remains for a picture, and each read must abort.
    for (const std::size_t n : {std::size_t(0), std::size_t(12), std::size_t(100)})
        EXPECT_TRUE(
            readerFor(FormatId::Jp2)->read(ReadSource{std::span(bytes.data(), n), {}}, 0).aborted);
}

TEST(Jpeg2000, BrokenFilesLoadQuietly) {
    // These damaged files must only load without throwing; whether each aborts is not checked
    // here.
    for (const char* file : {"pillow/not_enough_data.jp2", "pillow/zero_height.j2k",
                             "pillow/invalid_header_length.jp2", "pillow/issue_6194.j2k"}) {
        LoadOutcome out;
        EXPECT_NO_THROW(out = loadPictureFile(kDir + file, 0)) << file;
    }
    // A zero-height header in particular must end as an aborted load.
    EXPECT_TRUE(loadPictureFile(kDir + "pillow/zero_height.j2k", 0).aborted);
}
