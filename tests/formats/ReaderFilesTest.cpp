// Every readable test file of the PNG, JPEG, GIF and PNM folders, decoded by
// our reader and by ImageMagick, compared pixel by pixel. Files ImageMagick
// cannot read are the deliberately broken ones: they must load without a crash
// and with the aborted flag on.
#include "tests/formats/Reference.h"

#include "base/Error.h"
#include "image/formats/LoadOperation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qm::test {
namespace {

enum class Expect {
    Match,        // complete decode, same pixels as ImageMagick
    Damaged,      // ImageMagick reads it with warnings: no crash, and whatever we
                  // decode (complete or not) matches ImageMagick's picture
    CutShort,     // as Damaged, but frames we could not finish are not compared:
                  // we keep the frame beneath where the data is missing,
                  // ImageMagick paints palette entry 0
    Aborted,      // broken file: aborted flag on (for an animation, on some
                  // frame), whatever was decoded
    PartialMatch, // aborted flag on, and what was decoded matches ImageMagick
                  // (both fill the missing part the same way)
    Refused,      // the header asks for more than a picture may hold: qm::Error
    Unreferenced, // complete decode (every frame) that ImageMagick cannot give us
    Own,          // ImageMagick reads it differently by design; `why` says how
};

struct Known {
    std::string_view path;
    Expect expect;
    std::string_view why;
};

// Files whose outcome is not the default one (inventory "ok" -> Match,
// "ok+warnings" -> Damaged, "identify-failed" -> Aborted).
constexpr Known kKnown[] = {
    {"jpeg/imagetestsuite/8e5e74dbf9b68a322fbb9512db837329.jpg", Expect::Aborted,
     "613 bytes cannot hold 193 x 31237 pixels (libjpeg: premature end of data): a damaged "
     "header, refused before libjpeg sets up its buffers"},
    {"jpeg/pillow/truncated_jpeg.jpg", Expect::PartialMatch,
     "cut short: both fill the missing part with libjpeg's gray"},
    {"jpeg/imagetestsuite/9efd60f04cd971daa83d3131e6d6f389.jpg", Expect::Own,
     "corrupt entropy data: ImageMagick gives up and leaves the picture black, libjpeg recovers"},
    {"jpeg/imagetestsuite/c3018ebe53d0046eecb58858ca869a99.jpg", Expect::Own,
     "corrupt entropy data: ImageMagick gives up and leaves the picture black, libjpeg recovers"},
    {"gif/imagetestsuite/ee6d1133f9264dc6467990e53d0bf104.gif", Expect::PartialMatch,
     "the frame's data stops short; ImageMagick fills in without a word"},
    {"gif/gif-test-suite/max-width.gif", Expect::Unreferenced,
     "65535 x 1: ImageMagick's resource policy refuses it (the GIF suite's frame is checked)"},
    {"gif/gif-test-suite/max-height.gif", Expect::Unreferenced,
     "1 x 65535: ImageMagick's resource policy refuses it (the GIF suite's frame is checked)"},
    {"gif/gif-test-suite/max-codes.gif", Expect::Aborted,
     "LZW code size above 8 bits: giflib refuses the frame, ImageMagick reads it"},
    {"gif/imagetestsuite/6d939393058de0579fca1bbf10ecff25.gif", Expect::Unreferenced,
     "ImageMagick stops at data past the last frame; every frame is complete"},
    {"gif/imagetestsuite/ce774930ac70449f38a18789c70095b8.gif", Expect::Unreferenced,
     "a frame larger than the screen: ImageMagick fails to allocate it, we clip it"},
    {"gif/imagetestsuite/adf6f850b13dff73ebb22862c6ab028b.gif", Expect::CutShort,
     "the last frame's data stops short"},
    {"pnm/pillow/courB08.pbm", Expect::Aborted,
     "PNG data under a .pbm name: the extension picks the reader, as in the application"},
    {"pnm/commons-imaging/5x5-grayscale-alpha.pam", Expect::Own,
     "ImageMagick 6 reads PAM alpha inverted; PnmReaderTest checks it against netpbm"},
    {"pnm/commons-imaging/5x5-rgb-alpha.pam", Expect::Own,
     "ImageMagick 6 reads PAM alpha inverted; PnmReaderTest checks it against netpbm"},
    {"pnm/commons-imaging/5x5-bw-alpha.pam", Expect::Own,
     "ImageMagick 6 reads PAM alpha inverted; PnmReaderTest checks it against netpbm"},
};

struct Format {
    FormatId id;
    std::string_view folder;
    std::vector<std::string> extensions;
    Tolerance tolerance;
    bool animated; // compare every frame with ImageMagick's coalesced frames
};

const Format kFormats[] = {
    {FormatId::Png, "png", {".png"}, {}, false},
    // Both sides use libjpeg-turbo's accurate integer IDCT; allow a little for
    // a different upsampling or colour conversion path.
    {FormatId::Jpeg, "jpeg", {".jpg", ".jpeg"}, {2 * 257, 128}, false},
    // ImageMagick shows the background colour where the animation shows
    // nothing; we keep those pixels transparent, as browsers do (checked
    // against the GIF suite's own expected frames in GifReaderTest).
    {FormatId::Gif, "gif", {".gif"}, {0, 128, true}, true},
    // A maxval below 255 is kept at 8 bits: half a step of rounding.
    {FormatId::Pnm, "pnm", {".pbm", ".pgm", ".ppm", ".pnm", ".pam"}, {128, 128}, false},
};

struct FileCase {
    std::string path; // relative to the formats folder
    const Format* format;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.path;
}

std::vector<FileCase> allCases() {
    std::vector<FileCase> cases;
    for (const Format& f : kFormats)
        for (std::string& p : dataFiles(f.folder, f.extensions))
            cases.push_back({std::move(p), &f});
    return cases;
}

Expect expectationFor(const std::string& path, std::string_view* why) {
    for (const Known& k : kKnown)
        if (k.path == path) {
            *why = k.why;
            return k.expect;
        }
    *why = "";
    const std::string status = identifyStatus(path);
    return status == "identify-failed" ? Expect::Aborted
           : status == "ok+warnings"   ? Expect::Damaged
                                       : Expect::Match;
}

class ReaderFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReaderFiles, MatchesReferenceOrAbortsCleanly) {
    const FileCase& c = GetParam();
    const std::string file = formatsDataDir() + "/" + c.path;
    std::string_view why;
    const Expect expect = expectationFor(c.path, &why);
    SCOPED_TRACE(std::string(why));

    const FormatId format = c.format->id;
    if (expect == Expect::Refused) {
        EXPECT_THROW(loadForTest(file, 0, format), Error);
        return;
    }
    const LoadOutcome first = loadForTest(file, 0, format);
    if (expect == Expect::Own)
        return; // checked by a test of its own
    const int pages = c.format->animated ? countPagesForTest(file, format) : 1;
    if (expect == Expect::Aborted) {
        bool someAborted = first.aborted || pages == 0;
        for (int page = 1; page < pages && !someAborted; ++page)
            someAborted = loadForTest(file, page, format).aborted;
        EXPECT_TRUE(someAborted);
        return;
    }
    if (expect == Expect::Unreferenced) {
        EXPECT_TRUE(first.picture);
        for (int page = 0; page < pages; ++page)
            EXPECT_FALSE(page == 0 ? first.aborted : loadForTest(file, page, format).aborted)
                << "page " << page;
        return;
    }
    if (expect == Expect::Match) {
        EXPECT_FALSE(first.aborted);
    } else if (expect == Expect::PartialMatch) {
        EXPECT_TRUE(first.aborted);
    }
    const bool damaged = expect == Expect::Damaged || expect == Expect::CutShort;
    if (damaged && !first.picture)
        return;
    ASSERT_TRUE(first.picture) << "nothing decoded";

    const auto reference = imageMagickDecode(file, 0, c.format->animated);
    if (damaged && !reference)
        return;
    ASSERT_TRUE(reference) << "ImageMagick could not decode the file";
    ASSERT_EQ(int(reference->size()), c.format->animated ? pages : 1);
    for (int page = 0; page < pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const LoadOutcome out = page == 0 ? first : loadForTest(file, page, format);
        ASSERT_TRUE(out.picture);
        if (expect == Expect::CutShort && out.aborted)
            continue;
        EXPECT_EQ(compareRasters(rasterOf(*out.picture), (*reference)[page], c.format->tolerance),
                  "");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ReaderFiles, ::testing::ValuesIn(allCases()),
                         [](const auto& info) { return testNameFor(info.param.path); });

} // namespace
} // namespace qm::test
