// Targa, PaintBrush (PCX, DCX), icons and cursors, and Wireless Bitmap.
#include "image/formats/LoadOperation.h"
#include "image/formats/Reader.h"
#include "tests/formats/Reference.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::testing;

namespace {

// Fixture paths below are appended straight to this, so it ends in a slash; QM_TESTDATA must name
// the test data root.
const std::string kData = std::string(QM_TESTDATA) + "/formats/";

// Reads the whole file into bytes. A missing or unreadable file yields an empty vector rather than
// an error, which the truncation test would then treat as a zero-length input.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Loads through the application's entry point (loadPictureFile) and flattens the outcome. The
// aborted flag is written only when the caller passes somewhere to put it, and it is always
// overwritten then.
Picture load(const std::string& path, int page = 0, bool* aborted = nullptr) {
    const LoadOutcome out = loadPictureFile(path, page);
    if (aborted)
        *aborted = out.aborted;
    // When loading produced no picture, a default Picture is returned, which is what the isEmpty()
    // checks below rely on.
    return out.picture ? *out.picture : Picture();
}

// A data file paired with the pixel kind the reader must produce for it.
struct Fixture {
    const char* file;
    PixelKind kind;
};

} // namespace

// The authors of these files also published them as PNG; our decode must match exactly.
TEST(SmallFormats, MatchTheirPngTwins) {
    // Each file has a PNG twin beside it under the same stem, so flag_b16.tga is judged against
    // flag_b16.png.
    const Fixture fixtures[] = {
        {"tga/fileformat-info/flag_b16.tga", PixelKind::Rgb24},
        {"tga/fileformat-info/flag_b24.tga", PixelKind::Rgb24},
        {"tga/fileformat-info/flag_b32.tga", PixelKind::Rgb24},
        {"tga/fileformat-info/flag_t16.tga", PixelKind::Rgb24},
        {"tga/fileformat-info/flag_t32.tga", PixelKind::Rgb24},
        {"tga/fileformat-info/xing_b24.tga", PixelKind::Rgb24},
        {"tga/fileformat-info/xing_t16.tga", PixelKind::Rgb24},
        {"tga/ftrvxmtrx/monochrome16_top_left_rle.tga", PixelKind::Gray8},
        {"tga/ftrvxmtrx/monochrome8_bottom_left.tga", PixelKind::Gray8},
        {"tga/ftrvxmtrx/monochrome8_bottom_left_rle.tga", PixelKind::Gray8},
        {"tga/ftrvxmtrx/rgb24_bottom_left_rle.tga", PixelKind::Rgb24},
        {"tga/ftrvxmtrx/rgb24_top_left_colormap.tga", PixelKind::Palette8},
        {"tga/ftrvxmtrx/rgb32_bottom_left.tga", PixelKind::Rgb24},
        {"tga/ftrvxmtrx/rgb32_top_left_rle_colormap.tga", PixelKind::Palette8},
        {"tga/kimageformats/rgb-gimp-2.8.10-rle-bottom-left.tga", PixelKind::Rgb24},
        {"tga/kimageformats/rgb-gimp-2.8.10-top-left.tga", PixelKind::Rgb24},
        {"pcx_dcx/kimageformats/bw.pcx", PixelKind::Rgb24},
        {"pcx_dcx/kimageformats/indexed8.pcx", PixelKind::Palette8},
        {"pcx_dcx/kimageformats/rgb-gimp-2.8.10.pcx", PixelKind::Rgb24},
        {"pcx_dcx/kimageformats/rgb.pcx", PixelKind::Rgb24},
    };
    for (const auto& f : fixtures) {
        const std::string path = kData + f.file;
        // rfind takes the last dot, so "tga/fileformat-info/flag_b16.tga" becomes
        // ".../flag_b16.png" whatever dots appear earlier in the path.
        const std::string twin = path.substr(0, path.rfind('.')) + ".png";
        bool aborted = true;
        const Picture p = load(path, 0, &aborted);
        EXPECT_FALSE(aborted) << f.file;
        EXPECT_EQ(p.kind(), f.kind) << f.file;
        // ImageMagick only has to read the PNG here. 0 means every channel of every pixel agrees,
        // and a missing twin decodes to an empty Rgba whose size differs, giving -1.
        EXPECT_EQ(largestDifference(toRgba(p), decodeWithImageMagick(twin)), 0) << f.file;
    }
}

// Where there is no twin, ImageMagick decodes the file itself.
TEST(SmallFormats, MatchAnIndependentDecoder) {
    // No PNG twin exists, so ImageMagick decodes the same file. PCX files with fewer than 8 bits
    // per pixel, or a few planes of 1 bit, must still arrive as Palette8.
    const Fixture fixtures[] = {
        {"tga/truevision-conformance/cbw8.tga", PixelKind::Gray8},
        {"tga/truevision-conformance/ccm8.tga", PixelKind::Palette8},
        {"tga/truevision-conformance/ctc24.tga", PixelKind::Rgb24},
        {"tga/truevision-conformance/ubw8.tga", PixelKind::Gray8},
        {"tga/truevision-conformance/ucm8.tga", PixelKind::Palette8},
        {"tga/truevision-conformance/utc16.tga", PixelKind::Rgb24},
        {"tga/truevision-conformance/utc32.tga", PixelKind::Rgb24},
        {"tga/pillow/p_16.tga", PixelKind::Palette8},
        {"pcx_dcx/commons-imaging/1plane2bppCompressed.pcx", PixelKind::Palette8},
        {"pcx_dcx/commons-imaging/1plane4bppCompressed.pcx", PixelKind::Palette8},
        {"pcx_dcx/commons-imaging/1plane8bppUncompressed.pcx", PixelKind::Palette8},
        {"pcx_dcx/commons-imaging/2plane1bppCompressed.pcx", PixelKind::Palette8},
        {"pcx_dcx/commons-imaging/4plane1bppCompressed.pcx", PixelKind::Palette8},
        {"pcx_dcx/commons-imaging/3plane8bppCompressed.pcx", PixelKind::Rgb24},
        {"pcx_dcx/pillow/odd_stride.pcx", PixelKind::Palette8},
        {"pcx_dcx/pillow/hopper.dcx", PixelKind::Rgb24},
        {"ico_cur/pillow/black_and_white.ico", PixelKind::Palette8},
        {"ico_cur/pillow/hopper_mask.ico", PixelKind::Palette8},
        {"ico_cur/pillow/hopper_256x256.ico", PixelKind::Rgb24},
        {"ico_cur/pillow/deerstalker.cur", PixelKind::Rgb24},
        {"wbmp/reshane-wbmp/sample_640x426.wbmp", PixelKind::Bw1},
        {"wbmp/commons-imaging/Oregon Scientific DS6639 - DSC_0307 - small.wbmp", PixelKind::Bw1},
    };
    for (const auto& f : fixtures) {
        const std::string path = kData + f.file;
        bool aborted = true;
        const Picture p = load(path, 0, &aborted);
        EXPECT_FALSE(aborted) << f.file;
        EXPECT_EQ(p.kind(), f.kind) << f.file;
        // Exact agreement is required, so any rounding in a conversion shows up as a failure.
        EXPECT_EQ(largestDifference(toRgba(p), decodeWithImageMagick(path)), 0) << f.file;
    }
}

// An icon holding several sizes loads as its largest image, with the alpha that image carries.
TEST(SmallFormats, IconsTakeTheLargestImage) {
    // python.ico holds 16, 32 and 48 pixel images.
    const Picture p = load(kData + "ico_cur/pillow/python.ico");
    EXPECT_EQ(p.width(), 48);
    EXPECT_EQ(p.height(), 48);
    EXPECT_TRUE(p.hasAlpha());
}

// Bw1 keeps 1 as white, so counting set bits counts white pixels.
TEST(SmallFormats, OneBitPcxIsBlackOnWhite) {
    // A signature scanned at one bit per pixel: mostly white paper.
    const Picture p = load(kData + "pcx_dcx/pillow/pil184.pcx");
    ASSERT_EQ(p.kind(), PixelKind::Bw1);
    std::int64_t white = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            white += (p.row(y)[x >> 3] >> (7 - (x & 7))) & 1;
    // Requires more than 80 percent white while staying in integers (white * 10 > pixels * 8); the
    // 64-bit counts keep the products from overflowing on large scans.
    EXPECT_GT(white * 10, std::int64_t(p.width()) * p.height() * 8);
}

// hopper.dcx holds one page, so index 1 is one past the end.
TEST(SmallFormats, DcxPagesByIndex) {
    const std::string dcx = kData + "pcx_dcx/pillow/hopper.dcx";
    EXPECT_EQ(countPictureFilePages(dcx), 1);
    bool aborted = false;
    // A page that does not exist gives an empty picture and reports aborted, rather than falling
    // back to page 0.
    EXPECT_TRUE(load(dcx, 1, &aborted).isEmpty());
    EXPECT_TRUE(aborted);
}

// A file cut short loads quietly: it either says it was cut (aborted) or, when
// the missing tail held nothing the picture needs, gives the full picture.
TEST(SmallFormats, TruncatedFilesLoadQuietly) {
    // Each file goes straight to its format's reader, with the format given rather than taken from
    // the extension.
    const std::pair<FormatId, const char*> files[] = {
        {FormatId::Tga, "tga/ftrvxmtrx/rgb24_bottom_left_rle.tga"},
        {FormatId::Tga, "tga/truevision-conformance/ccm8.tga"},
        {FormatId::Tga, "tga/fileformat-info/flag_t16.tga"},
        {FormatId::Pcx, "pcx_dcx/kimageformats/indexed8.pcx"},
        {FormatId::Pcx, "pcx_dcx/commons-imaging/3plane8bppCompressed.pcx"},
        {FormatId::Dcx, "pcx_dcx/pillow/hopper.dcx"},
        {FormatId::Ico, "ico_cur/pillow/hopper_256x256.ico"},
        {FormatId::Cur, "ico_cur/pillow/deerstalker.cur"},
        {FormatId::Wbmp, "wbmp/reshane-wbmp/sample_640x426.wbmp"},
    };
    for (const auto& [format, file] : files) {
        const auto bytes = fileBytes(kData + file);
        const ReaderEntry* reader = readerFor(format);
        // The uncut decode is the reference that every prefix below is compared with.
        const Rgba full = toRgba(reader->read(ReadSource{bytes, {}}, 0).picture);
        // Lengths tried: nothing, a few header bytes, a third, two thirds, and all but the last
        // byte.
        for (const std::size_t cut : {std::size_t(0), std::size_t(5), std::size_t(20),
                                      bytes.size() / 3, bytes.size() * 2 / 3, bytes.size() - 1}) {
            // The span covers only the first `cut` bytes of the same buffer, so the reader cannot
            // see past the cut.
            const ReadResult r = reader->read(ReadSource{std::span(bytes.data(), cut), {}}, 0);
            // For every listed file, prefixes of 20 bytes or fewer must report aborted.
            if (cut <= 20) {
                EXPECT_TRUE(r.aborted) << file << " cut at " << cut;
            }
            // Without an abort, the prefix must decode to exactly the uncut picture; a partial
            // picture is accepted only together with aborted.
            if (!r.aborted) {
                EXPECT_EQ(largestDifference(toRgba(r.picture), full), 0)
                    << file << " cut at " << cut;
            }
        }
    }
}

// Each header claims a picture far larger than its bytes could fill, and the read must abort with
// an empty picture instead of allocating one.
TEST(SmallFormats, HeadersClaimingHugePicturesAllocateNothingLarge) {
    // WBMP: type 0, 100000 x 100000, then 3 bytes of pixels.
    const std::vector<std::uint8_t> wbmp = {0, 0, 0x86, 0x8D, 0x20, 0x86, 0x8D, 0x20, 1, 2, 3};
    // At one bit a pixel, 100000 x 100000 is 12500 bytes a row times 100000 rows, about 1.25 GB,
    // against 3 bytes of data.
    const ReadResult w = readerFor(FormatId::Wbmp)->read(ReadSource{wbmp, {}}, 0);
    EXPECT_TRUE(w.aborted);
    EXPECT_TRUE(w.picture.isEmpty());
    // Targa: 65535 x 65535 gray, raw, with 4 bytes of pixels.
    const std::vector<std::uint8_t> tga = {0, 0,    3,    0,    0,    0, 0,    0, 0, 0, 0,
                                           0, 0xFF, 0xFF, 0xFF, 0xFF, 8, 0x20, 1, 2, 3, 4};
    // 65535 x 65535 at 8 bits is about 4.3 * 10^9 bytes, against 4 pixel bytes.
    const ReadResult t = readerFor(FormatId::Tga)->read(ReadSource{tga, {}}, 0);
    EXPECT_TRUE(t.aborted);
    EXPECT_TRUE(t.picture.isEmpty());
}
