// Headers that ask for pictures larger than a picture may be. A file far too
// small to hold such a picture has a damaged header: a quiet aborted load.
// A file that could hold it gets the picture's own error. Either way nothing
// big is allocated.
#include "tests/formats/Reference.h"

#include "base/Error.h"
#include "image/formats/FormatTable.h"
#include "image/formats/LoadOperation.h"
#include "image/formats/Readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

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
    bool error; // false: aborted without a picture
};

// Pads a GIF with a comment extension of `bytes` bytes before its first frame.
void padGif(std::string& b, std::size_t bytes) {
    std::size_t at = 13 + ((b[10] & 0x80) ? 3 * (2 << (b[10] & 7)) : 0);
    std::string comment = "\x21\xfe";
    for (std::size_t n = 0; n < bytes; n += 255)
        comment += char(255) + std::string(255, 'x');
    comment += '\0';
    b.insert(at, comment);
}

const HostileCase kCases[] = {
    {"JPEG frame header of 65500 x 65500", "jpeg/pillow/hopper.jpg",
     [](std::string& b) {
         const std::size_t sof = b.find("\xff\xc0");
         ASSERT_NE(sof, std::string::npos);
         put16be(b, sof + 5, 65500); // height
         put16be(b, sof + 7, 65500); // width
     },
     &readJpeg, false},
    // Within the size limit, but no JPEG of 30 KB holds 500 million pixels;
    // libjpeg would set up gigabytes of buffers before finding out.
    {"JPEG frame header of 62980 x 8192 in a small file", "jpeg/pillow/hopper.jpg",
     [](std::string& b) {
         const std::size_t sof = b.find("\xff\xc0");
         ASSERT_NE(sof, std::string::npos);
         put16be(b, sof + 5, 8192);
         put16be(b, sof + 7, 62980);
     },
     &readJpeg, false},
    {"GIF screen of 65535 x 65535 in a small file", "gif/gif-test-suite/four-colors.gif",
     [](std::string& b) {
         b[6] = b[7] = b[8] = b[9] = char(0xff); // little-endian screen width, height
     },
     &readGif, false},
    {"GIF screen of 65535 x 65535 in a file that could hold it",
     "gif/gif-test-suite/four-colors.gif",
     [](std::string& b) {
         b[6] = b[7] = b[8] = b[9] = char(0xff);
         padGif(b, 1100000);
     },
     &readGif, true},
};

TEST(HostileSizes, AreRefusedBeforeAnyBigAllocation) {
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string bytes = fileBytes(c.file);
        ASSERT_FALSE(bytes.empty());
        c.patch(bytes);
        const ReadSource source{{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                ""};
        try {
            const ReadResult r = c.read(source, 0);
            EXPECT_FALSE(c.error) << "no error";
            EXPECT_TRUE(r.aborted);
            EXPECT_TRUE(r.picture.isEmpty());
        } catch (const Error& e) {
            EXPECT_TRUE(c.error) << e.what();
            EXPECT_TRUE(std::string(e.what()).starts_with("The picture is too large")) << e.what();
        }
    }
}

// The caller's pixel limit holds for every reader: a picture one pixel over
// it is refused (with the picture's error, or quietly), one at it loads.
TEST(HostileSizes, EveryReaderKeepsToTheCallersPixelLimit) {
    std::map<FormatId, std::string> sample; // the first test file each reader decodes whole
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(formatsDataDir()))
        if (entry.is_regular_file() && entry.file_size() < (256u << 10))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const auto format = formatForExtension(fileExtension(file.string()));
        if (!format || sample.count(*format) || !readerFor(*format))
            continue;
        const LoadOutcome whole = loadPictureFile(file.string(), 0);
        if (!whole.aborted && whole.picture && !whole.picture->isEmpty())
            sample[*format] = file.string();
    }
    EXPECT_GE(sample.size(), 14u) << "too few formats found in the test data";

    for (const auto& [format, file] : sample) {
        SCOPED_TRACE(file);
        const Picture full = *loadPictureFile(file, 0).picture;
        const std::int64_t pixels = std::int64_t(full.width()) * full.height();
        const LoadOutcome at = loadPictureFile(file, 0, pixels);
        EXPECT_FALSE(at.aborted);
        try {
            const LoadOutcome over = loadPictureFile(file, 0, pixels - 1);
            EXPECT_TRUE(over.aborted);
            EXPECT_TRUE(!over.picture ||
                        std::int64_t(over.picture->width()) * over.picture->height() < pixels);
        } catch (const Error& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("The picture is too large")) << e.what();
        }
    }
}

} // namespace
} // namespace qm::test
