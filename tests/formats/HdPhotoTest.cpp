/*
 * Builds a lossless HD Photo at test time by drawing a gradient as a BMP and encoding it with
 * jxrlib's encoder. The loader must reproduce that BMP exactly as RGB24. Truncated copies handed
 * to the reader must abort, and a corrupted copy must at least not throw.
 */
#include "image/formats/LoadOperation.h"
#include "image/formats/Reader.h"
#include "tests/formats/Reference.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::testing;
namespace fs = std::filesystem;

namespace {
// A lossless HD Photo of a gradient, made with jxrlib's own encoder.
std::string makeHdPhoto() {
    const fs::path dir = fs::path(::testing::TempDir()) / "qm-hdphoto";
    fs::create_directories(dir);
    const std::string bmp = (dir / "page.bmp").string(), wdp = (dir / "page.wdp").string();
    // This needs convert and JxrEncApp on the PATH; the single quotes keep the temp paths as one
    // shell word each, and the encoder's output is silenced.
    const std::string cmd = "convert -size 80x50 gradient:navy-gold -type TrueColor BMP3:'" + bmp +
                            "' && JxrEncApp -i '" + bmp + "' -o '" + wdp + "' -q 1 >/dev/null 2>&1";
    // Any failure in either step gives an empty path, which the tests turn into an assertion
    // failure.
    return std::system(cmd.c_str()) == 0 ? wdp : std::string();
}
} // namespace

TEST(HdPhoto, LosslessFileMatchesItsSource) {
    const std::string wdp = makeHdPhoto();
    ASSERT_FALSE(wdp.empty());
    const LoadOutcome out = loadPictureFile(wdp, 0);
    ASSERT_TRUE(out.picture);
    EXPECT_FALSE(out.aborted);
    EXPECT_EQ(out.picture->kind(), PixelKind::Rgb24);
    const std::string bmp = fs::path(wdp).replace_extension(".bmp").string();
    EXPECT_EQ(largestDifference(toRgba(*out.picture), decodeWithImageMagick(bmp)), 0);
}

TEST(HdPhoto, DamagedFilesLoadQuietly) {
    const std::string wdp = makeHdPhoto();
    ASSERT_FALSE(wdp.empty());
    std::ifstream in(wdp, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // Cuts of 0 bytes, 20 bytes and half the file must each end as an aborted read.
    for (const std::size_t cut : {std::size_t(0), std::size_t(20), bytes.size() / 2}) {
        const ReadResult r =
            readerFor(FormatId::HdPhoto)->read(ReadSource{std::span(bytes.data(), cut), {}}, 0);
        EXPECT_TRUE(r.aborted) << cut;
    }
    // Every seventh byte from offset 40 on is flipped, leaving the first 40 bytes untouched. Only
    // freedom from exceptions is required here, not an abort.
    for (std::size_t i = 40; i < bytes.size(); i += 7)
        bytes[i] ^= 0x5A;
    EXPECT_NO_THROW(readerFor(FormatId::HdPhoto)->read(ReadSource{bytes, {}}, 0));
}
