// The GIF test suite's own expected frames (RGBA, as an animation shows each
// one): size, frame count, transparency, disposal, interlace, odd LZW streams.
#include "tests/formats/Reference.h"

#include "image/formats/LoadOperation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace qm::test {
namespace {

const std::string kSuite = "gif/gif-test-suite";

// Cases where we knowingly part from the suite.
const std::map<std::string, std::string> kDeparted = {
    {"invalid-colors", "the suite wants an error; we show indices past the palette as black, as "
                       "browsers do"},
    {"max-codes", "LZW code size above 8 bits: giflib refuses the frame (load aborted)"},
    {"plain-text", "the suite wants no frame; besides its plain-text block the file has an "
                   "image, which we show (as ImageMagick does)"},
};

// TESTS lists one test name per line; blank lines and lines starting with '#' are skipped.
std::vector<std::string> suiteTests() {
    std::ifstream in(formatsDataDir() + "/" + kSuite + "/TESTS");
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            names.push_back(line);
    return names;
}

// The suite's .conf: "[section]" headers and "key = value" lines.
std::map<std::string, std::map<std::string, std::string>> readConf(const std::string& file) {
    std::map<std::string, std::map<std::string, std::string>> conf;
    std::ifstream in(file);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // "[frame0]" gives "frame0". If ']' is missing, find returns npos, and npos - 1 makes
            // substr run to the end of the line.
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        // Only " = " splits key from value; a line ending " =" stores an empty value, and any
        // other line is ignored. Keys before the first header fall under the "" section.
        const auto eq = line.find(" = ");
        if (eq != std::string::npos)
            conf[section][line.substr(0, eq)] = line.substr(eq + 3);
        else if (line.ends_with(" ="))
            conf[section][line.substr(0, line.size() - 2)] = "";
    }
    return conf;
}

// Empty pieces are dropped, so "" yields no frames and "a,,b" yields two.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> parts;
    std::istringstream in(s);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

class GifSuite : public ::testing::TestWithParam<std::string> {};

TEST_P(GifSuite, FramesMatchTheSuite) {
    const std::string name = GetParam();
    // Cases listed in kDeparted are skipped, with their stated reason shown in the test output.
    if (const auto it = kDeparted.find(name); it != kDeparted.end())
        GTEST_SKIP() << it->second;
    const std::string dir = formatsDataDir() + "/" + kSuite + "/";
    auto conf = readConf(dir + name + ".conf");
    // operator[] inserts missing entries, so an absent key reads as "". For width or height, that
    // makes stoi throw and the case fails.
    const std::string file = dir + conf["config"]["input"];
    const std::vector<std::string> frames = split(conf["config"]["frames"]);
    const int width = std::stoi(conf["config"]["width"]);
    const int height = std::stoi(conf["config"]["height"]);

    // An empty frames entry means the suite expects no picture, so only an aborted load is
    // checked.
    if (frames.empty()) { // the suite expects no picture at all
        EXPECT_TRUE(loadPictureFile(file, 0).aborted);
        return;
    }
    // Each expected frame must be its own page, so the page count must equal the number of frames.
    EXPECT_EQ(countPictureFilePages(file), int(frames.size()));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const LoadOutcome out = loadPictureFile(file, int(i));
        ASSERT_TRUE(out.picture);
        EXPECT_FALSE(out.aborted);
        // Each frame name is itself a section, whose "pixels" key names a raw RGBA file beside the
        // .conf.
        std::ifstream in(dir + conf[frames[i]]["pixels"], std::ios::binary);
        const std::string rgba((std::istreambuf_iterator<char>(in)), {});
        // Four bytes per pixel, so a 16 x 16 screen must give exactly 1024 bytes; otherwise the
        // comparison below would be meaningless.
        ASSERT_EQ(rgba.size(), std::size_t(width) * height * 4);
        Raster expected;
        expected.width = width;
        expected.height = height;
        // Multiplying by 257 widens 8-bit samples to 16 bits over the full range: 0xff becomes
        // 65535, 0x80 becomes 32896.
        for (const char c : rgba)
            expected.samples.push_back(std::uint16_t(std::uint8_t(c) * 257));
        // compareRasters returns an empty string when the rasters agree, so any mismatch shows up
        // as its message.
        EXPECT_EQ(compareRasters(rasterOf(*out.picture), expected, {0, 0}), "");
    }
}

// suiteTests runs when tests are registered, so each line of TESTS becomes its own case, named
// through testNameFor.
INSTANTIATE_TEST_SUITE_P(Suite, GifSuite, ::testing::ValuesIn(suiteTests()),
                         [](const auto& info) { return testNameFor(info.param); });

} // namespace
} // namespace qm::test
