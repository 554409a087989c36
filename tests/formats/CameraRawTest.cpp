/*
 * Checks the camera-raw reader end to end. A raw file developed through loadPictureFile must match
 * the PNG stored beside it. A DNG handed straight to the format's reader must give its full size
 * without aborting. Every file in the metadata-only folder must load without throwing, yet end
 * aborted.
 */
#include "image/formats/LoadOperation.h"
#include "image/formats/Reader.h"
#include "tests/formats/Reference.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::testing;

namespace {
const std::string kDir = std::string(QM_TESTDATA) + "/formats/raw/";
}

TEST(CameraRaw, DevelopsLikeItsPngTwin) {
    const std::string raw = kDir + "kimageformats/RAW_KODAK_C330_FORMAT_NONE_YRGB.raw";
    const LoadOutcome out = loadPictureFile(raw, 0);
    ASSERT_TRUE(out.picture);
    EXPECT_FALSE(out.aborted);
    EXPECT_EQ(out.picture->kind(), PixelKind::Rgb24);
    // The twin is the same path with its last extension swapped, so "..._YRGB.raw" becomes
    // "..._YRGB.png"; rfind takes the final dot, so dots in directory names are left alone.
    const Rgba twin = decodeWithImageMagick(raw.substr(0, raw.rfind('.')) + ".png");
    // A tolerance of one level per channel allows for rounding while developing.
    EXPECT_LE(largestDifference(toRgba(*out.picture), twin), 1);
}

TEST(CameraRaw, ReadsADngThroughTheReader) {
    std::ifstream in(kDir + "tinydng/colorchart.dng", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // The reader gets the whole DNG in memory and bypasses loadPictureFile, so only the reader's
    // own size handling is tested here.
    const ReadResult r = readerFor(FormatId::CameraRaw)->read(ReadSource{bytes, {}}, 0);
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(r.picture.width(), 1734);
    EXPECT_EQ(r.picture.height(), 1156);
}

// Files whose sensor data was stripped: no exception, and never a complete load.
TEST(CameraRaw, FilesWithoutSensorDataLoadQuietly) {
    for (const auto& entry : std::filesystem::directory_iterator(kDir + "exiftool-metadata-only")) {
        LoadOutcome out;
        EXPECT_NO_THROW(out = loadPictureFile(entry.path().string(), 0)) << entry.path();
        // An aborted load is required, not merely the absence of an exception, so a silently empty
        // "success" fails.
        EXPECT_TRUE(out.aborted) << entry.path();
    }
}
