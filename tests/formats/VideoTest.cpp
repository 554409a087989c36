/*
 * Checks the video reader against ffmpeg. ffmpeg makes short clips in a temporary folder, and each
 * clip is counted and then loaded by page index, with one page per frame. Each loaded frame is
 * compared with ffmpeg's own decode of the same frame. The module path is set during static
 * initialization, before any test runs, and a file that only claims to be video must fail without
 * throwing.
 */
#include "image/formats/LoadOperation.h"
#include "image/formats/Readers.h"
#include "tests/formats/Reference.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::testing;
namespace fs = std::filesystem;

namespace {

// This program does not sit beside the video module.
const bool kModuleNamed = [] {
    // Runs once from the initializer of kModuleNamed, whose value is never read; QM_BIN_DIR is
    // fixed at build time.
    setVideoModulePath(QM_BIN_DIR "/libquillmoor-video.so");
    return true;
}();

// A short clip made by ffmpeg's test source; empty when ffmpeg cannot make it.
std::string makeClip(const std::string& name, const std::string& codecArgs) {
    const fs::path dir = fs::path(::testing::TempDir()) / "qm-video";
    fs::create_directories(dir);
    const std::string path = (dir / name).string();
    // testsrc at 25 frames per second, stopped after 12 frames, gives a 96 x 64 clip of exactly 12
    // pages; the output path is single-quoted for the shell.
    const std::string cmd =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=96x64:rate=25 -frames:v 12 " +
        codecArgs + " '" + path + "'";
    return std::system(cmd.c_str()) == 0 ? path : std::string();
}

// ffmpeg's own decode of frame n, as RGBA.
Rgba ffmpegFrame(const std::string& path, int n) {
    const std::string png = path + "-" + std::to_string(n) + ".png";
    // The comma inside select is escaped so the filter graph does not split there.
    const std::string cmd = "ffmpeg -loglevel error -y -i '" + path + "' -vf 'select=eq(n\\," +
                            std::to_string(n) + ")' -frames:v 1 '" + png + "'";
    return std::system(cmd.c_str()) == 0 ? decodeWithImageMagick(png) : Rgba{};
}

} // namespace

TEST(Video, FramesByPageIndex) {
    const std::pair<const char*, const char*> clips[] = {
        {"clip.avi", "-c:v mpeg4 -q:v 2"},
        {"clip.mpg", "-c:v mpeg1video -q:v 2"},
        {"clip.mpeg", "-c:v mpeg2video -q:v 2"},
        {"clip.wmv", "-c:v wmv2 -q:v 2"},
    };
    for (const auto& [name, args] : clips) {
        const std::string clip = makeClip(name, args);
        ASSERT_FALSE(clip.empty()) << name;
        EXPECT_EQ(countPictureFilePages(clip), 12) << name;
        for (const int n : {0, 5, 11}) {
            const LoadOutcome out = loadPictureFile(clip, n);
            ASSERT_TRUE(out.picture) << name << " frame " << n;
            EXPECT_FALSE(out.aborted);
            EXPECT_EQ(out.picture->kind(), PixelKind::Rgb24);
            // Colour conversion may round differently from ffmpeg's PNG path.
            EXPECT_LE(largestDifference(toRgba(*out.picture), ffmpegFrame(clip, n)), 12)
                << name << " frame " << n;
        }
        // Pages count from 0, so 12 is one past the last frame.
        const LoadOutcome beyond = loadPictureFile(clip, 12);
        EXPECT_TRUE(beyond.aborted) << name;
        EXPECT_FALSE(beyond.picture) << name;
    }
}

TEST(Video, AFileThatIsNoVideoFailsQuietly) {
    const fs::path fake = fs::path(::testing::TempDir()) / "not-a-video.avi";
    // WBMP bytes under a video extension.
    fs::copy_file(std::string(QM_TESTDATA) + "/formats/wbmp/reshane-wbmp/sample_640x426.wbmp", fake,
                  fs::copy_options::overwrite_existing);
    LoadOutcome out;
    EXPECT_NO_THROW(out = loadPictureFile(fake.string(), 0));
    EXPECT_TRUE(out.aborted);
    EXPECT_FALSE(out.picture);
}
