// Headers that ask for pictures larger than a picture may be: the reader
// refuses them with the picture's own error before allocating anything big.
#include "tests/formats/Reference.h"

#include "image/Error.h"
#include "image/formats/Readers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace qm::test {
namespace {

std::string fileBytes(std::string_view relative) {
    std::ifstream in(formatsDataDir() + "/" + std::string(relative), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void put16be(std::string& b, std::size_t at, unsigned v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}

struct HostileCase {
    const char* name;
    std::string_view file;
    std::function<void(std::string&)> patch;
    ReadFn read;
};

const HostileCase kCases[] = {
    {"JPEG frame header of 65500 x 65500", "jpeg/pillow/hopper.jpg",
     [](std::string& b) {
         const std::size_t sof = b.find("\xff\xc0");
         ASSERT_NE(sof, std::string::npos);
         put16be(b, sof + 5, 65500); // height
         put16be(b, sof + 7, 65500); // width
     },
     &readJpeg},
    {"GIF screen of 65535 x 65535 with a frame", "gif/gif-test-suite/four-colors.gif",
     [](std::string& b) {
         b[6] = b[7] = b[8] = b[9] = char(0xff); // little-endian screen width, height
     },
     &readGif},
};

TEST(HostileSizes, AreRefusedWithThePicturesError) {
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string bytes = fileBytes(c.file);
        ASSERT_FALSE(bytes.empty());
        c.patch(bytes);
        const ReadSource source{{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                ""};
        try {
            c.read(source, 0);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("The picture is too large")) << e.what();
        }
    }
}

} // namespace
} // namespace qm::test
