// The netpbm reader on small hand-made files: every form, maxval scaling,
// comments, and headers that promise more than the file holds.
#include "tests/formats/Reference.h"

#include "base/Error.h"
#include "image/formats/Readers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qm {
namespace {

// Tests readPnm on netpbm data built in memory. read wraps a string as the source, with an empty
// name. samples flattens one row to plain integers, so each case can give its expected first row
// as a list. One table covers the plain and raw forms of PBM, PGM and PPM, plus PAM, with maxval
// scaling, comments and alpha. Further tests check truncated files, headers promising huge sizes,
// malformed headers, and PAM files from the test data compared with netpbm's pamdepth.
ReadResult read(const std::string& bytes, int page = 0) {
    return readPnm(
        ReadSource{{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, ""}, page);
}

// The samples of row y, whatever the kind, for short comparisons.
std::vector<int> samples(const Picture& p, int y) {
    std::vector<int> out;
    const std::uint8_t* row = p.row(y);
    for (int x = 0; x < p.width(); ++x) {
        switch (p.kind()) {
        case PixelKind::Bw1:
            // Bit x sits in byte x >> 3, most significant first: for x = 9 that is bit 6 of byte
            // 1.
            out.push_back((row[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case PixelKind::Gray8:
            out.push_back(row[x]);
            break;
        case PixelKind::Rgb24:
            for (int c = 0; c < 3; ++c)
                out.push_back(row[x * 3 + c]);
            break;
        case PixelKind::Cmyk32:
            for (int c = 0; c < 4; ++c)
                out.push_back(row[x * 4 + c]);
            break;
        case PixelKind::Gray16:
        case PixelKind::Rgb48: {
            const int n = p.kind() == PixelKind::Gray16 ? 1 : 3;
            for (int c = 0; c < n; ++c) {
                std::uint16_t v;
                // 16-bit samples are read in host order from the picture's memory, whatever order
                // the file used.
                std::memcpy(&v, row + (x * n + c) * 2, 2);
                out.push_back(v);
            }
            break;
        }
        // Other kinds, such as a palette, give no samples, so no case can check its row that way.
        default:
            break;
        }
    }
    return out;
}

struct PnmCase {
    const char* name;
    std::string bytes;
    PixelKind kind;
    int width, height;
    // Samples of row 0, as samples() flattens them.
    std::vector<int> firstRow;
    std::vector<int> firstAlpha; // empty: no alpha plane
};

// Worked values: 7 at maxval 15 becomes 7 * 255 / 15 = 119; 500 at maxval 1000 is 32767.5 at 16
// bits, expected as 32768; 2 at maxval 4 is 127.5, expected as 128. A maxval above 255 gives a
// 16-bit kind, and a maxval of 1 gives Bw1. In plain PBM each digit is one sample even without
// spaces, so "101" is three pixels. The raw PBM bytes 0xA0 0x40 hold the bits 1010000001 for ten
// pixels, which are expected inverted.
const PnmCase kCases[] = {
    // PBM's 1 is black; our Bw1 has 1 = white.
    {"plain PBM, digits run together",
     "P1\n# a comment\n3 2\n101\n0 1 0\n",
     PixelKind::Bw1,
     3,
     2,
     {0, 1, 0},
     {}},
    {"raw PBM",
     std::string("P4 10 1\n") + char(0xA0) + char(0x40),
     PixelKind::Bw1,
     10,
     1,
     {0, 1, 0, 1, 1, 1, 1, 1, 1, 0},
     {}},
    {"plain PGM, maxval 15 scaled to 8 bits",
     "P2 3 1 15\n0 # dark\n 7 15\n",
     PixelKind::Gray8,
     3,
     1,
     {0, 119, 255},
     {}},
    {"PGM with maxval 1 is black and white", "P2 2 1 1 0 1", PixelKind::Bw1, 2, 1, {0, 1}, {}},
    {"raw PGM",
     std::string("P5 2 1 255\n") + char(7) + char(200),
     PixelKind::Gray8,
     2,
     1,
     {7, 200},
     {}},
    {"raw 16-bit PGM is big-endian",
     std::string("P5 2 1 65535\n") + char(1) + char(2) + char(0xff) + char(0xfe),
     PixelKind::Gray16,
     2,
     1,
     {0x0102, 0xfffe},
     {}},
    {"plain 16-bit PGM, maxval 1023 scaled to 16 bits",
     "P2 2 1 1023 0 1023",
     PixelKind::Gray16,
     2,
     1,
     {0, 65535},
     {}},
    {"plain PPM", "P3 1 1 255 10 20 30", PixelKind::Rgb24, 1, 1, {10, 20, 30}, {}},
    {"raw PPM, maxval 1000",
     std::string("P6 1 1 1000\n") + char(0) + char(0) + char(0x03) + char(0xe8) + char(0x01) +
         char(0xf4),
     PixelKind::Rgb48,
     1,
     1,
     {0, 65535, 32768},
     {}},
    {"sample above maxval is clamped", "P2 1 1 10 99", PixelKind::Gray8, 1, 1, {255}, {}},
    {"PAM RGB_ALPHA",
     std::string("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\n"
                 "TUPLTYPE RGB_ALPHA\nENDHDR\n") +
         char(1) + char(2) + char(3) + char(128),
     PixelKind::Rgb24,
     1,
     1,
     {1, 2, 3},
     {128}},
    {"PAM BLACKANDWHITE has 1 = white",
     std::string("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\n"
                 "TUPLTYPE BLACKANDWHITE\nENDHDR\n") +
         char(1) + char(0),
     PixelKind::Bw1,
     2,
     1,
     {1, 0},
     {}},
    {"PAM GRAYSCALE_ALPHA, maxval 4",
     std::string("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 4\n"
                 "# comment\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n") +
         char(2) + char(4),
     PixelKind::Gray8,
     1,
     1,
     {128},
     {255}},
    {"PAM CMYK",
     std::string("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\n"
                 "ENDHDR\n") +
         char(0) + char(64) + char(128) + char(255),
     PixelKind::Cmyk32,
     1,
     1,
     {0, 64, 128, 255},
     {}},
};

TEST(PnmReader, ReadsEveryForm) {
    for (const PnmCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = read(c.bytes);
        EXPECT_FALSE(r.aborted);
        // Kind and size are asserted before the samples are compared, because samples() reads the
        // row according to kind and width.
        ASSERT_EQ(r.picture.kind(), c.kind);
        ASSERT_EQ(r.picture.width(), c.width);
        ASSERT_EQ(r.picture.height(), c.height);
        EXPECT_EQ(samples(r.picture, 0), c.firstRow);
        // An empty firstAlpha means the picture must have no alpha plane.
        ASSERT_EQ(r.picture.hasAlpha(), !c.firstAlpha.empty());
        if (r.picture.hasAlpha()) {
            EXPECT_EQ(std::vector<int>(r.picture.alphaRow(0), r.picture.alphaRow(0) + c.width),
                      c.firstAlpha);
        }
    }
}

TEST(PnmReader, ShortFilesKeepTheRowsTheyHold) {
    // Two complete rows of four, then the file ends.
    const ReadResult raw = read(std::string("P5 3 4 255\n") + "abcdefg");
    // 7 bytes at 3 per row hold the rows abc and def; g alone is dropped, so the picture shrinks
    // to its 2 complete rows.
    EXPECT_TRUE(raw.aborted);
    EXPECT_EQ(raw.picture.height(), 2);
    EXPECT_EQ(samples(raw.picture, 1), (std::vector<int>{'d', 'e', 'f'}));

    // Five values at 2 per row give two complete rows; the 5 starts a third row and is dropped.
    const ReadResult plain = read("P2 2 3 255 1 2 3 4 5");
    EXPECT_TRUE(plain.aborted);
    EXPECT_EQ(plain.picture.height(), 2);
    EXPECT_EQ(samples(plain.picture, 1), (std::vector<int>{3, 4}));
}

TEST(PnmReader, HostileHeadersNeverAllocateWhatTheyPromise) {
    // Each header claims gigabytes; the file holds a few bytes. Nothing may
    // allocate the promised size: at most the rows present are decoded.
    for (const std::string& bytes :
         {std::string("P5 2000000000 2000000000 255\nxxxx"), std::string("P6 30000 30000 255\nabc"),
          std::string("P4 2147483647 2147483647\nab"), std::string("P1 100000 100000 0 1 0"),
          std::string("P7\nWIDTH 60000\nHEIGHT 60000\nDEPTH 4\nMAXVAL 65535\nENDHDR\n12345678")}) {
        SCOPED_TRACE(bytes.substr(0, 20));
        // A default ReadResult, assigned only when read returns.
        ReadResult r;
        try {
            r = read(bytes);
        } catch (const Error&) {
            continue; // refused by the picture's size bound: fine as well
        }
        // Otherwise the load aborts, and the picture holds at most 1u << 20 bytes, which is 1 MiB.
        EXPECT_TRUE(r.aborted);
        EXPECT_LE(r.picture.byteCount(), 1u << 20);
    }
}

TEST(PnmReader, MalformedHeadersAbort) {
    // Each entry fails in its header: empty input, a bare P, an unknown P8, a width of -1 or 0, a
    // maxval of 0 or above 65535, a width too large for an int, PAM without ENDHDR, DEPTH 1 with
    // TUPLTYPE RGB, and a PNG signature.
    for (const std::string& bytes :
         {std::string(""), std::string("P"), std::string("P8 1 1 255\nx"),
          std::string("P5 -1 1 255\nx"), std::string("P5 0 1 255\n"), std::string("P5 1 1 0\nx"),
          std::string("P5 1 1 70000\nxx"), std::string("P5 99999999999999999999 1 255\nx"),
          std::string("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n"), // no ENDHDR
          std::string("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\nx"),
          std::string("\x89PNG\r\n\x1a\n")}) {
        SCOPED_TRACE(bytes);
        const ReadResult r = read(bytes);
        EXPECT_TRUE(r.aborted);
        // A header failure leaves the picture empty, unlike a short file, where the complete rows
        // are kept.
        EXPECT_TRUE(r.picture.isEmpty());
    }
}

// PAM files with alpha, against netpbm's own reading (ImageMagick 6 reads
// PAM alpha inverted). pamdepth brings both to maxval 255, as our 8-bit
// planes have them.
TEST(PnmReader, PamFilesMatchNetpbm) {
    for (const char* name : {"5x5-bw.pam", "5x5-bw-alpha.pam", "5x5-grayscale.pam",
                             "5x5-grayscale-alpha.pam", "5x5-rgb.pam", "5x5-rgb-alpha.pam"}) {
        SCOPED_TRACE(name);
        const std::string file = test::formatsDataDir() + "/pnm/commons-imaging/" + name;
        // Netpbm's reading is captured from pamdepth's standard output and parsed as a single
        // image.
        const auto netpbm = test::runCapture({"pamdepth", "255", file});
        ASSERT_TRUE(netpbm) << "netpbm's pamdepth is missing";
        const auto images = test::parsePamStream(*netpbm);
        ASSERT_TRUE(images && images->size() == 1);
        const auto reference = test::toRaster(images->front());
        ASSERT_TRUE(reference);
        // loadForTest is told the format is FormatId::Pnm and asked for page 0.
        const LoadOutcome ours = test::loadForTest(file, 0, FormatId::Pnm);
        ASSERT_TRUE(ours.picture);
        EXPECT_FALSE(ours.aborted);
        EXPECT_EQ(test::compareRasters(test::rasterOf(*ours.picture), *reference, {0, 0}), "");
    }
}

} // namespace
} // namespace qm
