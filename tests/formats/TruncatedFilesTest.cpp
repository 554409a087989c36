// Files cut short at many points: every reader stops without a crash, turns
// the aborted flag on and keeps a picture of the promised size once the
// header is complete.
#include "tests/formats/Reference.h"

#include "image/formats/LoadOperation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

struct CutCase {
    std::string_view path;
    std::size_t firstRowBytes; // from here on a picture must come back
    bool endMatters = true;    // false: plain text may end early and still be whole
};

constexpr CutCase kCutCases[] = {
    {"png/pngsuite/png/basn2c08.png", 200},
    {"png/pngsuite/png/basi6a16.png", 200}, // interlaced
    {"jpeg/libjpeg-turbo/testorig.jpg", 700},
    {"jpeg/pillow/icc_profile_big.jpg", 0}, // progressive: may decode nothing
    {"gif/giflib/treescap-interlaced.gif", 800},
    {"pnm/netpbm/testimg.ppm", 800},
    {"pnm/pillow/hopper_8bit_plain.pgm", 1000, false},
};

TEST(TruncatedFiles, StopCleanlyWithTheAbortedFlag) {
    const fs::path dir = fs::temp_directory_path() / ("qm-cut-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const CutCase& c : kCutCases) {
        std::ifstream in(formatsDataDir() + "/" + std::string(c.path), std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(whole.empty()) << c.path;
        const auto full = loadPictureFile(formatsDataDir() + "/" + std::string(c.path), 0);
        ASSERT_TRUE(full.picture);
        const fs::path cut = dir / fs::path(c.path).filename();
        for (std::size_t length :
             {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(30), whole.size() / 4,
              whole.size() / 2, whole.size() * 9 / 10, whole.size() - 2}) {
            if (!c.endMatters && length == whole.size() - 2)
                continue;
            SCOPED_TRACE(std::string(c.path) + " cut to " + std::to_string(length) + " bytes");
            std::ofstream(cut, std::ios::binary | std::ios::trunc).write(whole.data(), length);
            const LoadOutcome out = loadPictureFile(cut.string(), 0);
            EXPECT_TRUE(out.aborted);
            if (out.picture) {
                EXPECT_EQ(out.picture->width(), full.picture->width());
                EXPECT_LE(out.picture->height(), full.picture->height());
                EXPECT_EQ(out.picture->kind(), full.picture->kind());
            } else if (c.firstRowBytes && length >= c.firstRowBytes) {
                ADD_FAILURE() << "nothing kept";
            }
        }
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace qm::test
