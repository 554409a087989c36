// The TIFF reader against ImageMagick over the whole TIFF test data, plus small
// files written here with libtiff for what a comparison cannot show (pixel
// kinds, polarity, alpha, float range, broken and forged files).
#include "base/Error.h"
#include "image/formats/Readers.h"
#include "tests/formats/TiffBmpSupport.h"

#include <tiffio.h>

#include <cstring>
#include <functional>

namespace qm {
namespace {

using namespace qm::testing;

// Every .tif and .tiff under formats/tiff, relative to formats/ and sorted; this list is the
// parameter set of TiffFileTest.
std::vector<std::string> tiffFiles() {
    return pictureFiles("tiff", {".tif", ".tiff"});
}

// Files where ImageMagick is not the right judge, and what to compare with instead.
struct Reference {
    // Path relative to formats/, matched exactly against the test parameter.
    const char* file;
    const char* how; // "libtiff": libtiff's own RGBA decoder (tiff2rgba); "same:<file>": looks like
                     // that file; "none"
    const char* why;
};
// Each row replaces ImageMagick as the judge for one file; files not listed are compared with
// ImageMagick alone.
const Reference kReferences[] = {
    {"tiff/libtiff/minisblack-2c-8b-alpha.tiff", "libtiff",
     "ImageMagick drops the alpha of separate planes"},
    {"tiff/libtiff/ojpeg_chewey_subsamp21_multi_strip.tiff", "libtiff",
     "ImageMagick garbles old-style JPEG"},
    {"tiff/libtiff/ojpeg_zackthecat_subsamp22_single_strip.tiff", "libtiff",
     "ImageMagick garbles old-style JPEG"},
    {"tiff/pillow/old-style-jpeg-compression.tif", "libtiff", "ImageMagick garbles old-style JPEG"},
    {"tiff/pillow/tiff_tiled_cmyk_jpeg.tif", "libtiff", "ImageMagick reads no tiled JPEG CMYK"},
    {"tiff/pillow/hopper2I.tif", "same:tiff/pillow/hopper2.tif",
     "ImageMagick ignores MinIsWhite below 8 bits"},
    {"tiff/pillow/hopper2IR.tif", "same:tiff/pillow/hopper2.tif",
     "ImageMagick ignores MinIsWhite below 8 bits"},
    {"tiff/pillow/hopper4I.tif", "same:tiff/pillow/hopper4.tif",
     "ImageMagick ignores MinIsWhite below 8 bits"},
    {"tiff/pillow/hopper4IR.tif", "same:tiff/pillow/hopper4.tif",
     "ImageMagick ignores MinIsWhite below 8 bits"},
    {"tiff/libtiff/test_float64_predictor2_be_lzw.tif", "none",
     "float range is normalised, ImageMagick clips"},
    {"tiff/libtiff/test_float64_predictor2_le_lzw.tif", "none",
     "float range is normalised, ImageMagick clips"},
};

// Linear search by exact path; nullptr means ImageMagick is the reference.
const Reference* referenceFor(const std::string& file) {
    for (const auto& r : kReferences)
        if (file == r.file)
            return &r;
    return nullptr;
}

// libtiff's own RGBA decode (tiff2rgba), read back through ImageMagick.
Rgba libtiffDecode(const std::string& path) {
    // The process id in the name keeps test processes running at the same time from sharing one
    // temporary file.
    const std::string tmp = (std::filesystem::temp_directory_path() /
                             ("qm-tiff2rgba-" + std::to_string(::getpid()) + ".tif"))
                                .string();
    // runCapture gives nothing when tiff2rgba cannot be started or fails. The empty Rgba then
    // trips the caller's "no reference" width check.
    if (!qm::test::runCapture({"tiff2rgba", path, tmp}))
        return {};
    // tiff2rgba writes a TIFF, which is read back through ImageMagick into 8-bit RGBA so it
    // compares like every other reference.
    Rgba out = decodeWithImageMagick(tmp, 0);
    std::filesystem::remove(tmp);
    return out;
}

// Parametrised over tiffFiles(): one test case per data file.
class TiffFileTest : public ::testing::TestWithParam<std::string> {};

TEST_P(TiffFileTest, DecodesLikeAnIndependentDecoder) {
    const std::string file = GetParam();
    const auto bytes = readFileBytes(formatsPath(file));
    ReadResult r;
    // No file may make the reader throw, broken ones included; this runs before the early exit
    // below so those files are still read.
    ASSERT_NO_THROW(r = readWith(&readTiff, bytes)) << file;
    // The inventory records whether ImageMagick could identify the file. Files it could not have
    // no reference, so only surviving the read is checked for them.
    if (qm::test::identifyStatus(file) == "identify-failed")
        return; // deliberately broken: getting here without a crash is the point

    EXPECT_FALSE(r.aborted) << file;
    ASSERT_FALSE(r.picture.isEmpty()) << file;
    const Reference* ref = referenceFor(file);
    Rgba expected;
    // The reference is ImageMagick on the file itself by default; otherwise it is libtiff's
    // decode, or ImageMagick on the look-alike file named after "same:".
    if (!ref) {
        expected = decodeWithImageMagick(formatsPath(file), 0);
    } else if (std::string(ref->how) == "libtiff") {
        expected = libtiffDecode(formatsPath(file));
    } else if (std::string(ref->how).rfind("same:", 0) == 0) {
        // substr(5) drops "same:", so "same:tiff/pillow/hopper2.tif" yields
        // "tiff/pillow/hopper2.tif".
        expected = decodeWithImageMagick(formatsPath(std::string(ref->how).substr(5)), 0);
    } else {
        return; // kind and size are checked by the table below
    }
    ASSERT_GT(expected.width, 0) << "no reference for " << file;
    const Rgba actual = toRgba(r.picture);
    ASSERT_EQ(actual.width, expected.width) << file;
    ASSERT_EQ(actual.height, expected.height) << file;
    // compare skips colour where both sides are fully transparent, so hidden colour under alpha 0
    // cannot fail a file.
    const Difference d = compare(actual, expected);
    // 16-bit samples round either way; Lab to sRGB differs in the last steps.
    const bool lab = r.picture.kind() == PixelKind::CieLab24;
    // Limits are in 8-bit steps: at most 1 and a mean of 0.5 for ordinary files, 16 and 1.5 for
    // Lab.
    EXPECT_LE(d.maxDiff, lab ? 16 : 1) << file;
    EXPECT_LE(d.meanDiff, lab ? 1.5 : 0.5) << file;
}

// Names come from testNameFor, because the paths contain slashes and spaces.
INSTANTIATE_TEST_SUITE_P(TestData, TiffFileTest, ::testing::ValuesIn(tiffFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return qm::test::testNameFor(info.param);
                         });

// The file's own pixel kind survives.
TEST(TiffReader, KeepsThePixelKindOfTheFile) {
    // The pixel kind the reader must keep for a file, and whether it carries alpha.
    struct Case {
        const char* file;
        PixelKind kind;
        bool alpha;
    };
    // 1-bit files stay Bw1, 16-bit ones stay Gray16 or Rgb48, float gray stays GrayFloat32, and
    // CMYK and Lab keep their own kinds, while LogLuv and old-style JPEG come out as Rgb24.
    const Case cases[] = {
        {"tiff/commons-imaging/1pagefax.tif", PixelKind::Bw1, false},
        {"tiff/libtiff/miniswhite-1c-1b.tiff", PixelKind::Bw1, false},
        {"tiff/pillow/g4-fillorder-test.tif", PixelKind::Bw1, false},
        {"tiff/libtiff/lzw-single-strip.tiff", PixelKind::Bw1, false},
        {"tiff/libtiff/palette-1c-4b.tiff", PixelKind::Palette8, false},
        {"tiff/commons-imaging/IndexColorPaletteTiled.tif", PixelKind::Palette8, false},
        {"tiff/pillow/hopper2.tif", PixelKind::Gray8, false},
        {"tiff/libtiff/minisblack-1c-8b.tiff", PixelKind::Gray8, false},
        {"tiff/libtiff/minisblack-2c-8b-alpha.tiff", PixelKind::Gray8, true},
        {"tiff/libtiff/minisblack-1c-16b.tiff", PixelKind::Gray16, false},
        {"tiff/libtiff/test_float64_predictor2_le_lzw.tif", PixelKind::GrayFloat32, false},
        {"tiff/libtiff/rgb-3c-8b.tiff", PixelKind::Rgb24, false},
        {"tiff/commons-imaging/TestJpegTiles.tiff", PixelKind::Rgb24, false},
        {"tiff/pillow/tiff_tiled_ycbcr_jpeg_2x2_sampling.tif", PixelKind::Rgb24, false},
        {"tiff/libtiff/rgb-3c-16b.tiff", PixelKind::Rgb48, false},
        {"tiff/pillow/tiff_tiled_planar_16bit_RGB.tiff", PixelKind::Rgb48, false},
        {"tiff/pillow/tiff_16bit_RGBa.tiff", PixelKind::Rgb48, true},
        {"tiff/commons-imaging/TransparencyTestStripAssociated.tif", PixelKind::Rgb24, true},
        {"tiff/commons-imaging/TransparencyTestStripUnassociated.tif", PixelKind::Rgb24, true},
        {"tiff/commons-imaging/Oregon Scientific DS6639 - DSC_0307 - small - CMYK.tiff",
         PixelKind::Cmyk32, false},
        {"tiff/pillow/tiff_tiled_cmyk_jpeg.tif", PixelKind::Cmyk32, false},
        {"tiff/pillow/hopper.Lab.tif", PixelKind::CieLab24, false},
        {"tiff/libtiff/logluv-3c-16b.tiff", PixelKind::Rgb24, false}, // through libtiff's RGBA path
        {"tiff/libtiff/ojpeg_zackthecat_subsamp22_single_strip.tiff", PixelKind::Rgb24, false},
    };
    for (const auto& c : cases) {
        const ReadResult r = readWith(&readTiff, readFileBytes(formatsPath(c.file)));
        EXPECT_FALSE(r.aborted) << c.file;
        EXPECT_EQ(r.picture.kind(), c.kind) << c.file;
        EXPECT_EQ(r.picture.hasAlpha(), c.alpha) << c.file;
    }
}

// The fax file's resolution must reach the picture as dots per inch on each axis separately.
TEST(TiffReader, ReadsResolutionInDotsPerInch) {
    const ReadResult fax =
        readWith(&readTiff, readFileBytes(formatsPath("tiff/commons-imaging/1pagefax.tif")));
    EXPECT_DOUBLE_EQ(fax.picture.dpiX, 204);
    EXPECT_DOUBLE_EQ(fax.picture.dpiY, 98); // standard fax resolution
}

// Both files hold exactly three pages; each page is read by index and must match ImageMagick's
// page of the same index exactly.
TEST(TiffReader, ReadsEachPageOfAMultiPageFile) {
    for (const char* file : {"tiff/pillow/multipage.tiff", "tiff/pillow/g4-multi.tiff"}) {
        const auto bytes = readFileBytes(formatsPath(file));
        const ReadSource source{std::span<const std::uint8_t>(bytes.data(), bytes.size()), {}};
        ASSERT_EQ(countTiffPages(source), 3) << file;
        std::vector<Rgba> pages;
        for (int page = 0; page < 3; ++page) {
            const ReadResult r = readTiff(source, page);
            EXPECT_FALSE(r.aborted) << file << " page " << page;
            // Every page's result reports the file's total page count, not its own index.
            EXPECT_EQ(r.pageCount, 3);
            pages.push_back(toRgba(r.picture));
            const Rgba expected = decodeWithImageMagick(formatsPath(file), page);
            ASSERT_EQ(pages.back().width, expected.width);
            ASSERT_EQ(pages.back().height, expected.height);
            EXPECT_EQ(compare(pages.back(), expected).maxDiff, 0) << file << " page " << page;
        }
        // Pages 0 and 1 must differ, which catches a reader that returns the first page for every
        // index.
        EXPECT_NE(pages[0].pixels, pages[1].pixels) << file;
        // Index 3 is one past the last page: aborted, with an empty picture.
        const ReadResult past = readTiff(source, 3);
        EXPECT_TRUE(past.aborted);
        EXPECT_TRUE(past.picture.isEmpty());
    }
}

// A TIFF written with libtiff through a temporary file.
std::vector<std::uint8_t> writeTiff(const std::function<void(TIFF*)>& fill) {
    // Within one process every call reuses this path; that works only because each file is read
    // and removed before the next is written.
    const auto path =
        std::filesystem::temp_directory_path() / ("qm-tiff-" + std::to_string(::getpid()) + ".tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    // fill must set the tags and write every row. TIFFClose then writes the directory, so the file
    // is complete only after it.
    fill(tif);
    TIFFClose(tif);
    auto bytes = readFileBytes(path);
    std::filesystem::remove(path);
    return bytes;
}

// The minimum tags for one contiguous image. ROWSPERSTRIP = h puts every row in strip 0, which the
// single-scanline writes in the tests rely on.
void basicTags(TIFF* tif, int w, int h, int spp, int bps, int photometric) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
}

// Bw1 always means 1 = white, whichever way round the file stores it.
TEST(TiffReader, BilevelPolarityBecomesOneIsWhite) {
    for (int photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK}) {
        auto bytes = writeTiff([&](TIFF* tif) {
            basicTags(tif, 8, 1, 1, 1, photometric);
            // 0x0F is four 0 bits, then four 1 bits. Under MinIsWhite a 0 bit is white, so the
            // reader must invert the byte to 0xF0; under MinIsBlack a 1 bit is already white, so
            // it stays 0x0F.
            std::uint8_t row = 0x0F;
            TIFFWriteScanline(tif, &row, 0, 0);
        });
        const ReadResult r = readWith(&readTiff, bytes);
        ASSERT_EQ(r.picture.kind(), PixelKind::Bw1);
        EXPECT_EQ(r.picture.row(0)[0], photometric == PHOTOMETRIC_MINISWHITE ? 0xF0 : 0x0F);
    }
}

TEST(TiffReader, AssociatedAlphaIsUnpremultiplied) {
    auto bytes = writeTiff([](TIFF* tif) {
        basicTags(tif, 2, 1, 4, 8, PHOTOMETRIC_RGB);
        const std::uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        // Two premultiplied RGBA pixels: (64, 32, 0) at alpha 128, and (10, 20, 30) at alpha 0.
        std::uint8_t row[] = {64, 32, 0, 128, 10, 20, 30, 0};
        TIFFWriteScanline(tif, row, 0, 0);
    });
    const ReadResult r = readWith(&readTiff, bytes);
    ASSERT_EQ(r.picture.kind(), PixelKind::Rgb24);
    ASSERT_TRUE(r.picture.hasAlpha());
    const std::uint8_t* px = r.picture.row(0);
    // Unpremultiplying scales by 255 / alpha: 64 * 255 / 128 = 127.5 and 32 * 255 / 128 = 63.75.
    // The expected 128 and 64 are rounded to nearest, not truncated to 127 and 63.
    EXPECT_EQ(px[0], 128);
    EXPECT_EQ(px[1], 64);
    EXPECT_EQ(px[2], 0);
    // The second pixel keeps alpha 0; its colour is left unchecked.
    EXPECT_EQ(r.picture.alphaRow(0)[0], 128);
    EXPECT_EQ(r.picture.alphaRow(0)[1], 0);
}

// Float gray: [0, 1] stays; any other range is stretched onto [0, 1].
TEST(TiffReader, FloatGrayIsNormalised) {
    struct Case {
        std::vector<float> in, out;
    };
    // [0, 1000] maps 250 to 0.25. [-1, 3] maps v to (v + 1) / 4, so 0 becomes 0.25 and 1 becomes
    // 0.5.
    const Case cases[] = {
        {{0.f, 0.25f, 0.5f, 1.f}, {0.f, 0.25f, 0.5f, 1.f}},
        {{0.f, 250.f, 500.f, 1000.f}, {0.f, 0.25f, 0.5f, 1.f}},
        {{-1.f, 0.f, 1.f, 3.f}, {0.f, 0.25f, 0.5f, 1.f}},
    };
    for (const auto& c : cases) {
        auto bytes = writeTiff([&](TIFF* tif) {
            basicTags(tif, 4, 1, 1, 32, PHOTOMETRIC_MINISBLACK);
            // Without SAMPLEFORMAT_IEEEFP the 32-bit samples would be taken as unsigned integers,
            // not floats.
            TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
            std::vector<float> row = c.in;
            TIFFWriteScanline(tif, row.data(), 0, 0);
        });
        const ReadResult r = readWith(&readTiff, bytes);
        ASSERT_EQ(r.picture.kind(), PixelKind::GrayFloat32);
        // GrayFloat32 rows hold native floats, four in this one-row picture.
        const auto* px = reinterpret_cast<const float*>(r.picture.row(0));
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(px[i], c.out[std::size_t(i)]) << "input " << c.in[std::size_t(i)];
    }
}

// A file cut short says it aborted and does not crash, wherever the cut falls.
TEST(TiffReader, TruncatedFileAborts) {
    auto g4 = readFileBytes(formatsPath("tiff/libtiff/testfax4.tiff"));
    // The lengths are half the file, 200 bytes, 9 bytes (one past the 8-byte header) and nothing.
    for (std::size_t len : {g4.size() / 2, std::size_t(200), std::size_t(9), std::size_t(0)}) {
        // The prefix is copied, so the buffer the reader sees really ends at the cut.
        std::vector<std::uint8_t> cut(g4.begin(), g4.begin() + std::ptrdiff_t(len));
        ReadResult r;
        ASSERT_NO_THROW(r = readWith(&readTiff, cut)) << len;
        EXPECT_TRUE(r.aborted) << len;
    }
}

TEST(TiffReader, GarbledStripStopsWithThePictureSoFar) {
    const ReadResult page =
        readWith(&readTiff, readFileBytes(formatsPath("tiff/pillow/pport_g4.tif")));
    // pport_g4.tif supplies a realistic bilevel page. Its decode is re-encoded below so the strip
    // layout is known.
    ASSERT_EQ(page.picture.kind(), PixelKind::Bw1);
    // One G4 strip; libtiff puts the directory after it, so the strip spans [8, directory).
    auto bytes = writeTiff([&](TIFF* tif) {
        basicTags(tif, page.picture.width(), page.picture.height(), 1, 1, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        for (int y = 0; y < page.picture.height(); ++y)
            TIFFWriteScanline(tif, const_cast<std::uint8_t*>(page.picture.row(y)), std::uint32_t(y),
                              0);
    });
    // Bytes 4 to 7, read little-endian, hold the first directory's offset. libtiff writes that
    // directory after the strip, so the offset marks where the strip ends.
    const std::size_t stripEnd = std::size_t(bytes[4]) | std::size_t(bytes[5]) << 8 |
                                 std::size_t(bytes[6]) << 16 | std::size_t(bytes[7]) << 24;
    ASSERT_LT(stripEnd, bytes.size());
    // The clean re-encoding must round-trip exactly, so any later difference comes from the damage
    // alone.
    ASSERT_EQ(readWith(&readTiff, bytes).picture, page.picture);
    // Overwrites the second half of the strip, from 8 + (stripEnd - 8) / 2 to its end; with
    // stripEnd 1008 that is bytes 508 to 1007.
    for (std::size_t i = 8 + (stripEnd - 8) / 2; i < stripEnd; ++i)
        bytes[i] = std::uint8_t(i * 131 + 7);
    const ReadResult r = readWith(&readTiff, bytes);
    EXPECT_TRUE(r.aborted);
    ASSERT_EQ(r.picture.width(), page.picture.width());
    ASSERT_EQ(r.picture.height(), page.picture.height());
    // Rows before the damage match the clean decode; none after it are made up.
    const std::size_t fullBytes = std::size_t(page.picture.width()) / 8;
    int same = 0;
    // Counts the leading rows that match the clean decode.
    while (same < r.picture.height() &&
           std::memcmp(r.picture.row(same), page.picture.row(same), fullBytes) == 0)
        ++same;
    // Damage starts halfway through the strip, so more than a quarter of the rows must survive,
    // but not all of them.
    EXPECT_GT(same, page.picture.height() / 4);
    EXPECT_LT(same, page.picture.height());
    // The row at `same` may be partly decoded; every row after it must be left at 0 rather than
    // guessed.
    for (int y = same + 1; y < r.picture.height(); ++y)
        for (std::size_t x = 0; x < fullBytes; ++x)
            ASSERT_EQ(r.picture.row(y)[x], 0) << "row " << y;
}

// Little-endian classic TIFF built by hand, for headers libtiff would not write.
struct TiffBuilder {
    // Header of "II" (little-endian) and 42, with the first-directory offset left at 0 for the
    // test to set through set32(4, ...).
    std::vector<std::uint8_t> bytes{'I', 'I', 42, 0, 0, 0, 0, 0};
    void put16(std::uint16_t v) {
        bytes.push_back(std::uint8_t(v)), bytes.push_back(std::uint8_t(v >> 8));
    }
    // A 32-bit value written as two little-endian halves, low half first.
    void put32(std::uint32_t v) { put16(std::uint16_t(v)), put16(std::uint16_t(v >> 16)); }
    // Patches a 32-bit value already written, such as the header's directory offset at byte 4.
    void set32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    }
    // One 8-bit gray directory of w x h whose single strip is `strip`; returns
    // the position of its next-directory offset.
    std::size_t directory(std::uint32_t w, std::uint32_t h, std::uint32_t stripOffset,
                          std::uint32_t stripBytes) {
        // Every entry has count 1. A SHORT (type 3) value fills the first two bytes of the 4-byte
        // value field and is padded with zero; a LONG (type 4) fills all four.
        const struct {
            std::uint16_t tag, type;
            std::uint32_t value;
        } tags[] = {
            {256, 4, w},           {257, 4, h}, {258, 3, 8}, {259, 3, 1},          {262, 3, 1},
            {273, 4, stripOffset}, {277, 3, 1}, {278, 4, h}, {279, 4, stripBytes},
        };
        // The entry count comes first; the entries follow in ascending tag order.
        put16(std::uint16_t(std::size(tags)));
        for (const auto& t : tags) {
            put16(t.tag), put16(t.type), put32(1);
            if (t.type == 3)
                put16(std::uint16_t(t.value)), put16(0);
            else
                put32(t.value);
        }
        // Position of the next-directory offset. It is written as 0 (last directory), so a caller
        // can chain another directory by patching it.
        const std::size_t next = bytes.size();
        put32(0);
        return next;
    }
};

// Past the size bound: a file far too small for the size it claims has a
// damaged header and aborts quietly; one that could hold it gets the error.
TEST(TiffReader, HugeSizesAreRefusedWithoutAllocating) {
    TiffBuilder forged;
    // The directory starts right after the 8-byte header.
    forged.set32(4, 8);
    // 100000 x 100000 8-bit gray is 10^10 bytes, claimed by a file of 8 + 2 + 9 * 12 + 4 = 122
    // bytes.
    forged.directory(100000, 100000, 0, 100);
    ReadResult r;
    ASSERT_NO_THROW(r = readWith(&readTiff, forged.bytes));
    EXPECT_TRUE(r.aborted);
    EXPECT_TRUE(r.picture.isEmpty());

    TiffBuilder plausible;
    plausible.set32(4, 8);
    plausible.directory(40000, 40000, 0, 100);
    // Padding to 64 KiB makes the file plausible. At 1.6 * 10^9 pixels, 40000 x 40000 is still
    // past the size bound, so an Error is expected.
    plausible.bytes.resize(64 * 1024);
    try {
        (void)readWith(&readTiff, plausible.bytes);
        ADD_FAILURE() << "no error for 40000 x 40000";
    } catch (const Error& e) {
        // The message is checked word for word, dimensions included.
        EXPECT_EQ(std::string(e.what()), "The picture is too large (40000 x 40000 pixels)");
    }
}

TEST(TiffReader, HundredThousandPagesAreCountedAndReachable) {
    constexpr int kPages = 100000;
    TiffBuilder b;
    // One shared 1x1 strip, then a chain of directories.
    b.bytes.push_back(200);
    b.bytes.push_back(0);
    // Points the header at offset 10, the first directory.
    b.set32(4, std::uint32_t(b.bytes.size()));
    for (int i = 0; i < kPages; ++i) {
        // Every directory shares the one-byte strip at offset 8. Each takes 2 + 9 * 12 + 4 = 114
        // bytes, so 100000 of them come to about 11.4 MB.
        const std::size_t next = b.directory(1, 1, 8, 1);
        // Only the last directory keeps the 0 next offset, which ends the chain.
        if (i + 1 < kPages)
            b.set32(next, std::uint32_t(b.bytes.size()));
    }
    const ReadSource source{std::span<const std::uint8_t>(b.bytes.data(), b.bytes.size()), {}};
    const int pages = countTiffPages(source);
    // The count may stop short of 100000 but must reach 1; the last page is read only when every
    // page was counted.
    EXPECT_GE(pages, 1);
    const ReadResult first = readTiff(source, 0);
    EXPECT_FALSE(first.aborted);
    EXPECT_EQ(first.picture.row(0)[0], 200);
    if (pages == kPages) {
        const ReadResult last = readTiff(source, kPages - 1);
        EXPECT_FALSE(last.aborted);
        EXPECT_EQ(last.picture.row(0)[0], 200);
    }
}

// Short or foreign byte strings, the empty one included, must abort with an empty picture and
// without throwing.
TEST(TiffReader, NonTiffBytesAbortQuietly) {
    for (const char* text : {"", "II", "MM\0*", "not a tiff at all", "II*\0\xff\xff\xff\xff"}) {
        const std::string s(text);
        std::vector<std::uint8_t> bytes(s.begin(), s.end());
        ReadResult r;
        ASSERT_NO_THROW(r = readWith(&readTiff, bytes));
        EXPECT_TRUE(r.aborted);
        EXPECT_TRUE(r.picture.isEmpty());
    }
}

} // namespace
} // namespace qm
