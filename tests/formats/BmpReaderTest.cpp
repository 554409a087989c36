// The BMP reader over every bitmap of the test data, judged by ImageMagick or,
// where bmpsuite gives one, by bmpsuite's own reference picture; plus small
// bitmaps built here for RLE, headerless DIBs and damaged files.
#include "base/Error.h"
#include "image/formats/Readers.h"
#include "tests/formats/TiffBmpSupport.h"

#include <cstring>

namespace qm {
namespace {

using namespace qm::testing;

std::vector<std::string> bmpFiles() {
    return pictureFiles("bmp", {".bmp", ".dib"});
}

bool isBad(const std::string& file) {
    return file.find("/b/") != std::string::npos;
}

// Files that ImageMagick does not judge well, and the reference used instead.
struct Reference {
    const char* file;
    const char* reference; // relative to formats/; "" = no pixel comparison
    int tolerance;         // largest difference per 8-bit sample
    bool ignoreAlpha;
    const char* why;
};
const Reference kReferences[] = {
    {"bmp/bmpsuite-via-pillow/q/pal8os2v2.bmp", "bmp/bmpsuite-via-pillow/html/pal8.png", 1, false,
     "ImageMagick misreads the OS/2 2.x header"},
    {"bmp/bmpsuite-via-pillow/q/pal8os2v2-16.bmp", "bmp/bmpsuite-via-pillow/html/pal8.png", 1,
     false, ""},
    {"bmp/bmpsuite-via-pillow/q/pal2.bmp", "bmp/bmpsuite-via-pillow/html/pal2.png", 0, false,
     "ImageMagick has no 2-bit bitmaps"},
    {"bmp/bmpsuite-via-pillow/q/pal8oversizepal.bmp", "bmp/bmpsuite-via-pillow/html/pal8.png", 1,
     false, "ImageMagick refuses palettes over 256"},
    {"bmp/bmpsuite-via-pillow/q/rgb24png.bmp", "bmp/bmpsuite-via-pillow/html/rgb24.png", 0, false,
     "ImageMagick has no embedded PNG"},
    {"bmp/bmpsuite-via-pillow/q/rgb24jpeg.bmp", "bmp/bmpsuite-via-pillow/html/rgb24.jpg", 0, false,
     "ImageMagick has no embedded JPEG"},
    {"bmp/bmpsuite-via-pillow/q/rgba32abf.bmp", "bmp/bmpsuite-via-pillow/html/rgba32.png", 0, false,
     "ImageMagick has no BI_ALPHABITFIELDS"},
    // Bit fields are scaled to full range; ImageMagick shifts, so white is not white.
    {"bmp/bmpsuite-via-pillow/q/rgb16-231.bmp", "bmp/bmpsuite-via-pillow/html/rgb16-231.png", 1,
     false, "ImageMagick shifts bit fields"},
    {"bmp/bmpsuite-via-pillow/q/rgba16-4444.bmp", "bmp/bmpsuite-via-pillow/html/rgba16-4444.png", 1,
     false, "ImageMagick shifts bit fields"},
    {"bmp/bmp-js/bit16_x444.bmp", "bmp/bmp-js/bit16_x444.bmp", 17, false,
     "ImageMagick shifts bit fields"},
    // The spare byte of a plain 32-bit file is not alpha (bmpsuite's fakealpha).
    {"bmp/bmpsuite-via-pillow/q/rgb32fakealpha.bmp", "bmp/bmpsuite-via-pillow/g/rgb32.bmp", 0,
     false, "ImageMagick takes the spare byte for alpha"},
    {"bmp/bmp-js/bit32_alpha.bmp", "bmp/bmp-js/bit32_alpha.bmp", 0, true,
     "the spare byte is not alpha"},
    // An alpha mask whose bits are all zero: shown opaque rather than invisible.
    {"bmp/bmp-js/bit16_a444.bmp", "bmp/bmp-js/bit16_a444.bmp", 17, true,
     "all-zero alpha shown opaque"},
    {"bmp/bmp-js/bit16_a555.bmp", "bmp/bmp-js/bit16_a555.bmp", 1, true,
     "all-zero alpha shown opaque"},
    {"bmp/pillow/rgb32bf-abgr.bmp", "bmp/pillow/rgb32bf-abgr.bmp", 0, true,
     "all-zero alpha shown opaque"},
    {"bmp/pillow/pal8_offset.bmp", "bmp/bmpsuite-via-pillow/g/pal8.bmp", 0, false,
     "the pixel offset points into the palette; the pixels follow it"},
    {"bmp/bmp-js/bit8_RLE.bmp", "", 0, false, "ImageMagick gives up where the end mark is missing"},
    // ImageMagick skips the three mask words of a clipboard DIB differently.
    {"bmp/pillow/clipboard.dib", "", 0, false, "ImageMagick offsets the pixels of a bare DIB"},
};

const Reference* referenceFor(const std::string& file) {
    for (const auto& r : kReferences)
        if (file == r.file)
            return &r;
    return nullptr;
}

class BmpFileTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BmpFileTest, DecodesLikeAnIndependentDecoder) {
    const std::string file = GetParam();
    const auto bytes = readFileBytes(formatsPath(file));
    ReadResult r;
    if (isBad(file)) {
        // Deliberately broken: aborted, never a crash or an error.
        ASSERT_NO_THROW(r = readWith(&readBmp, bytes)) << file;
        EXPECT_TRUE(r.aborted) << file;
        return;
    }
    ASSERT_NO_THROW(r = readWith(&readBmp, bytes)) << file;
    const Reference* ref = referenceFor(file);
    const std::string status = qm::test::identifyStatus(file);
    if (!ref && status == "identify-failed") {
        EXPECT_TRUE(r.aborted) << file; // neither decoder makes sense of it
        return;
    }
    EXPECT_FALSE(r.aborted) << file;
    if (ref && std::string(ref->reference).empty())
        return;
    const Rgba expected = decodeWithImageMagick(formatsPath(ref ? ref->reference : file), 0);
    ASSERT_GT(expected.width, 0) << "no reference for " << file;
    Rgba actual = toRgba(r.picture);
    ASSERT_EQ(actual.width, expected.width) << file;
    ASSERT_EQ(actual.height, expected.height) << file;
    if (ref && ref->ignoreAlpha) {
        Rgba opaque = expected;
        for (std::size_t i = 3; i < opaque.pixels.size(); i += 4)
            opaque.pixels[i] = 255;
        EXPECT_LE(compare(actual, opaque).maxDiff, ref->tolerance) << file;
        EXPECT_FALSE(r.picture.hasAlpha()) << file;
        return;
    }
    EXPECT_LE(compare(actual, expected).maxDiff, ref ? ref->tolerance : 1) << file;
}

INSTANTIATE_TEST_SUITE_P(TestData, BmpFileTest, ::testing::ValuesIn(bmpFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return qm::test::testNameFor(info.param);
                         });

ReadResult readSuite(const std::string& name) {
    return readWith(&readBmp, readFileBytes(formatsPath("bmp/bmpsuite-via-pillow/" + name)));
}

TEST(BmpReader, KeepsThePixelKindOfTheFile) {
    struct Case {
        const char* file;
        PixelKind kind;
        bool alpha;
    };
    const Case cases[] = {
        {"g/pal1.bmp", PixelKind::Bw1, false},
        {"g/pal1wb.bmp", PixelKind::Bw1, false},
        {"g/pal1bg.bmp", PixelKind::Palette8, false},
        {"q/pal1p1.bmp", PixelKind::Palette8, false},
        {"q/pal2.bmp", PixelKind::Palette8, false},
        {"g/pal4rle.bmp", PixelKind::Palette8, false},
        {"g/pal8os2.bmp", PixelKind::Palette8, false},
        {"g/rgb16-565.bmp", PixelKind::Rgb24, false},
        {"g/rgb24.bmp", PixelKind::Rgb24, false},
        {"g/rgb32bf.bmp", PixelKind::Rgb24, false},
        {"q/rgba32.bmp", PixelKind::Rgb24, true},
        {"q/rgba16-4444.bmp", PixelKind::Rgb24, true},
        {"q/rgb32fakealpha.bmp", PixelKind::Rgb24, false},
    };
    for (const auto& c : cases) {
        const ReadResult r = readSuite(c.file);
        EXPECT_FALSE(r.aborted) << c.file;
        EXPECT_EQ(r.picture.kind(), c.kind) << c.file;
        EXPECT_EQ(r.picture.hasAlpha(), c.alpha) << c.file;
    }
}

// White-first and black-first palettes give the same Bw1 bits; so do
// bottom-up and top-down rows.
TEST(BmpReader, SameLookGivesTheSamePixels) {
    EXPECT_EQ(readSuite("g/pal1wb.bmp").picture, readSuite("g/pal1.bmp").picture);
    EXPECT_EQ(readSuite("g/pal8topdown.bmp").picture, readSuite("g/pal8.bmp").picture);
    EXPECT_EQ(readSuite("g/pal8os2.bmp").picture, readSuite("g/pal8.bmp").picture);
}

TEST(BmpReader, ReadsResolution) {
    const ReadResult r = readSuite("g/pal8.bmp"); // 2835 pixels per metre
    EXPECT_NEAR(r.picture.dpiX, 72.0, 0.01);
    EXPECT_NEAR(r.picture.dpiY, 72.0, 0.01);
    EXPECT_EQ(readSuite("g/pal8-0.bmp").picture.dpiX, 0);
}

// A bitmap built by hand: 14-byte file header, 40-byte INFO header, palette, pixels.
std::vector<std::uint8_t> makeBmp(int w, int h, int bpp, std::uint32_t compression,
                                  const std::vector<Rgb>& palette,
                                  const std::vector<std::uint8_t>& pixels, bool fileHeader = true) {
    std::vector<std::uint8_t> b;
    auto put16 = [&](std::uint32_t v) {
        b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    const std::uint32_t offBits = 14 + 40 + std::uint32_t(palette.size()) * 4;
    if (fileHeader) {
        b.push_back('B'), b.push_back('M');
        put32(offBits + std::uint32_t(pixels.size()));
        put32(0);
        put32(offBits);
    }
    put32(40), put32(std::uint32_t(w)), put32(std::uint32_t(h));
    put16(1), put16(std::uint32_t(bpp));
    put32(compression), put32(std::uint32_t(pixels.size()));
    put32(0), put32(0), put32(std::uint32_t(palette.size())), put32(0);
    for (const Rgb& c : palette)
        b.push_back(c.b), b.push_back(c.g), b.push_back(c.r), b.push_back(0);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

const std::vector<Rgb> kFourColours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// Index of (x, y) in a Palette8 picture.
int at(const Picture& p, int x, int y) {
    return p.row(y)[x];
}

TEST(BmpReader, Rle8RunsDeltasAndEarlyEnd) {
    // 4 x 3, bottom-up: row 2 (file row 0) = run of 1s; file row 1 = absolute 3,2,1 + one
    // pixel skipped by a delta; then end of bitmap before the last row.
    const std::vector<std::uint8_t> rle = {
        4, 1, 0, 0,       // file row 0: four pixels of index 1, end of line
        0, 3, 3, 2, 1, 0, // file row 1: absolute run of three (padded)
        0, 1,             // end of bitmap: file row 2 stays index 0
    };
    const ReadResult r = readWith(&readBmp, makeBmp(4, 3, 8, 1, kFourColours, rle));
    ASSERT_EQ(r.picture.kind(), PixelKind::Palette8);
    EXPECT_FALSE(r.aborted);
    const Picture& p = r.picture;
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(at(p, x, 2), 1);
    EXPECT_EQ(at(p, 0, 1), 3);
    EXPECT_EQ(at(p, 1, 1), 2);
    EXPECT_EQ(at(p, 2, 1), 1);
    EXPECT_EQ(at(p, 3, 1), 0);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(at(p, x, 0), 0);

    const std::vector<std::uint8_t> delta = {0, 2, 2, 1, 1, 3, 0, 1}; // move (2, 1), one pixel of 3
    const ReadResult d = readWith(&readBmp, makeBmp(4, 3, 8, 1, kFourColours, delta));
    EXPECT_FALSE(d.aborted);
    EXPECT_EQ(at(d.picture, 2, 1), 3);
    EXPECT_EQ(at(d.picture, 0, 2), 0);
}

TEST(BmpReader, Rle4SplitsNibbles) {
    const std::vector<std::uint8_t> rle = {5, 0x12, 0, 0, 0, 3, 0x32, 0x10, 0, 1};
    const ReadResult r = readWith(&readBmp, makeBmp(5, 2, 4, 2, kFourColours, rle));
    EXPECT_FALSE(r.aborted);
    const int bottom[] = {1, 2, 1, 2, 1}, top[] = {3, 2, 1, 0, 0};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(at(r.picture, x, 1), bottom[x]) << x;
        EXPECT_EQ(at(r.picture, x, 0), top[x]) << x;
    }
}

TEST(BmpReader, RleRowsPastTheBitmapAreFlagged) {
    // Two rows claimed, three written.
    const std::vector<std::uint8_t> rle = {2, 1, 0, 0, 2, 1, 0, 0, 2, 3, 0, 0, 0, 1};
    const ReadResult r = readWith(&readBmp, makeBmp(2, 2, 8, 1, kFourColours, rle));
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(at(r.picture, 0, 0), 1);
}

TEST(BmpReader, HeaderlessDibAsTheClipboardHoldsIt) {
    const std::vector<std::uint8_t> pixels = {0, 1, 2, 3}; // one row, 4 pixels, 8 bits
    const auto withHeader = makeBmp(4, 1, 8, 0, kFourColours, pixels);
    const auto bare = makeBmp(4, 1, 8, 0, kFourColours, pixels, false);
    const ReadResult a = readWith(&readBmp, withHeader), b = readWith(&readBmp, bare);
    EXPECT_FALSE(b.aborted);
    EXPECT_EQ(a.picture, b.picture);
    EXPECT_EQ(at(b.picture, 3, 0), 3);
}

TEST(BmpReader, IndexPastThePaletteShowsBlackAndIsFlagged) {
    const std::vector<Rgb> two = {{255, 0, 0}, {0, 255, 0}};
    const ReadResult r = readWith(&readBmp, makeBmp(4, 1, 8, 0, two, {0, 1, 7, 1}));
    EXPECT_TRUE(r.aborted);
    ASSERT_EQ(r.picture.kind(), PixelKind::Palette8);
    EXPECT_EQ(r.picture.palette().at(at(r.picture, 2, 0)), (Rgb{0, 0, 0}));
}

// A file cut anywhere aborts without a crash; whole rows before the cut stay.
TEST(BmpReader, TruncatedFilesAbort) {
    for (const char* name : {"g/pal8.bmp", "g/rgb24.bmp", "g/pal8rle.bmp", "g/pal4rle.bmp",
                             "g/rgb16-565.bmp", "q/rgba32.bmp", "g/pal8os2.bmp"}) {
        const auto bytes =
            readFileBytes(formatsPath(std::string("bmp/bmpsuite-via-pillow/") + name));
        const ReadResult whole = readWith(&readBmp, bytes);
        for (std::size_t len = 0; len < bytes.size(); len += 1 + len / 3) {
            const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(len));
            ReadResult r;
            ASSERT_NO_THROW(r = readWith(&readBmp, cut)) << name << " cut at " << len;
            EXPECT_TRUE(r.aborted) << name << " cut at " << len;
            const bool firstRowThere = len >= 54 + std::size_t(whole.picture.stride());
            if (std::string(name) == "g/rgb24.bmp" && firstRowThere) {
                // Bottom-up: the last picture row comes first in the file.
                const int y = whole.picture.height() - 1;
                ASSERT_EQ(r.picture.height(), whole.picture.height());
                EXPECT_EQ(std::memcmp(r.picture.row(y), whole.picture.row(y), 127 * 3), 0);
            }
        }
    }
}

// Past the size bound: a file far too small for the size it claims has a
// damaged header and aborts quietly; one that could hold it gets the error.
TEST(BmpReader, HugeSizesAreRefusedWithoutAllocating) {
    auto bytes = makeBmp(4, 1, 24, 0, {}, std::vector<std::uint8_t>(16));
    auto setSize = [&](std::uint32_t w, std::uint32_t h) {
        for (int i = 0; i < 4; ++i) {
            bytes[std::size_t(18 + i)] = std::uint8_t(w >> (8 * i));
            bytes[std::size_t(22 + i)] = std::uint8_t(h >> (8 * i));
        }
    };
    setSize(100000, 100000);
    ReadResult r;
    ASSERT_NO_THROW(r = readWith(&readBmp, bytes));
    EXPECT_TRUE(r.aborted);
    EXPECT_TRUE(r.picture.isEmpty());

    setSize(40000, 40000);
    bytes.resize(4 << 20);
    try {
        (void)readWith(&readBmp, bytes);
        ADD_FAILURE() << "no error for 40000 x 40000";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "The picture is too large (40000 x 40000 pixels)");
    }
}

} // namespace
} // namespace qm
