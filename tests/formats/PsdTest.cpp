/*
 * Checks the PSD reader in two ways. Each sample file's composite picture must have the expected
 * pixel kind and must lie within a per-file tolerance of an 8-bit RGBA decode of the PNG beside
 * it. Cut or inconsistent files must come back with the aborted flag set instead of failing.
 */
#include "image/formats/LoadOperation.h"
#include "image/formats/Reader.h"
#include "tests/formats/Reference.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::testing;

namespace {
const std::string kDir = std::string(QM_TESTDATA) + "/formats/psd/";

Rgba twinPng(const std::string& file) {
    // The twin shares the path up to the last dot, so "kimageformats/duotone.psb" is compared with
    // "kimageformats/duotone.png".
    return decodeWithImageMagick(kDir + file.substr(0, file.rfind('.')) + ".png");
}

// Reads the file under a .psd name, as the load operation only knows that extension.
LoadOutcome loadAsPsd(const std::string& file) {
    // Every call writes to the same temporary path and overwrites the previous copy, so cases must
    // run one after another.
    const std::string copy = ::testing::TempDir() + "qm-psd-copy.psd";
    std::ifstream in(kDir + file, std::ios::binary);
    std::ofstream(copy, std::ios::binary) << in.rdbuf();
    return loadPictureFile(copy, 0);
}
} // namespace

// The composite picture of every colour mode and depth, against the PNG its authors made.
TEST(Psd, CompositeMatchesItsPngTwin) {
    struct Case {
        const char* file;
        PixelKind kind;
        // Largest allowed difference of one 8-bit channel, as measured by largestDifference on the
        // RGBA forms of both pictures.
        int tolerance;
    } cases[] = {
        {"kimageformats/bitmap.psd", PixelKind::Bw1, 0},
        {"kimageformats/8bit-grayscale.psd", PixelKind::Gray8, 0},
        {"kimageformats/16bit_grayscale.psd", PixelKind::Gray16, 1},
        {"kimageformats/32bit_grayscale.psd", PixelKind::GrayFloat32, 1},
        {"kimageformats/duotone.psb", PixelKind::Gray8, 0},
        {"kimageformats/indexed.psd", PixelKind::Palette8, 0}, // transparent index
        {"kimageformats/adobehq-2_5.psd", PixelKind::Rgb24, 0},
        {"kimageformats/8bit-photoshop.psb", PixelKind::Rgb24, 0}, // large-document variant
        {"kimageformats/16bit-rle.psd", PixelKind::Rgb48, 1},
        {"kimageformats/32bit-rgb.psd", PixelKind::Rgb48, 1},
        {"kimageformats/ccbug182496.psd", PixelKind::Rgb24, 0}, // extra channels are selections
        {"kimageformats/53alphas.psd", PixelKind::Rgb24, 0},
        {"kimageformats/argb16-raw-affinityphoto-1.8.5.psd", PixelKind::Rgb48, 1},
        {"kimageformats/cmyka-8bits.psd", PixelKind::Cmyk32, 1},
        {"kimageformats/mch-8bits.psd", PixelKind::Cmyk32, 1},
        // Lab is converted with a D65 white where the twin used D50.
        {"kimageformats/laba_8bit.psd", PixelKind::CieLab24, 8},
    };
    for (const auto& c : cases) {
        const LoadOutcome out = loadAsPsd(c.file);
        ASSERT_TRUE(out.picture) << c.file;
        EXPECT_FALSE(out.aborted) << c.file;
        EXPECT_EQ(out.picture->kind(), c.kind) << c.file;
        const int diff = largestDifference(toRgba(*out.picture), twinPng(c.file));
        // largestDifference gives -1 when the sizes differ, so this line reports a size mismatch
        // apart from a colour one.
        EXPECT_GE(diff, 0) << c.file;
        EXPECT_LE(diff, c.tolerance) << c.file;
    }
}

TEST(Psd, DamagedFilesLoadQuietly) {
    std::ifstream in(kDir + "kimageformats/adobehq-2_5.psd", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    for (const std::size_t cut :
         {std::size_t(10), std::size_t(30), bytes.size() / 2, bytes.size() - 1}) {
        const ReadResult r =
            readerFor(FormatId::Psd)->read(ReadSource{std::span(bytes.data(), cut), {}}, 0);
        EXPECT_TRUE(r.aborted) << cut;
    }
    // This file goes through the normal load path by its own .psd name and must abort as well.
    EXPECT_TRUE(loadPictureFile(kDir + "pillow/combined_larger_than_size.psd", 0).aborted);
}
