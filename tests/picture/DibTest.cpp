#include "image/Dib.h"
#include "PictureFixtures.h"
#include "image/Convert.h"

#include <gtest/gtest.h>

#include <string>

using namespace qm;
using namespace qm::testing;

namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

struct Dib {
    std::vector<std::uint8_t> bytes;
    int width() const { return int(le32(bytes, 4)); }
    int height() const { return int(le32(bytes, 8)); }
    int bits() const { return le16(bytes, 14); }
    std::uint32_t colours() const { return le32(bytes, 32); }
    std::size_t stride() const { return std::size_t((width() * bits() + 31) / 32) * 4; }
    std::size_t pixelOffset() const { return 40 + colours() * 4; }
    Rgb colour(std::uint32_t i) const {
        const std::size_t at = 40 + i * 4;
        return {bytes[at + 2], bytes[at + 1], bytes[at]};
    }
    // Row y counted from the top of the picture.
    const std::uint8_t* row(int y) const {
        return bytes.data() + pixelOffset() + std::size_t(height() - 1 - y) * stride();
    }
};

} // namespace

TEST(Dib, HeaderAndPixelsForEveryKind) {
    const PixelRect area{3, 2, 14, 6}; // 12 x 5, starting mid-byte for 1-bit pictures
    for (PixelKind kind : allKinds()) {
        const std::string what(pixelKindInfo(kind).name);
        const Picture p = patterned(19, 9, kind, true);
        const Dib d{encodeDib(p, area, 300, 72)};
        ASSERT_GE(d.bytes.size(), 40u) << what;
        EXPECT_EQ(le32(d.bytes, 0), 40u);
        EXPECT_EQ(d.width(), 12) << what;
        EXPECT_EQ(d.height(), 5) << what; // positive: bottom-up
        EXPECT_EQ(le16(d.bytes, 12), 1);
        EXPECT_EQ(le32(d.bytes, 16), 0u) << what; // uncompressed
        EXPECT_EQ(le32(d.bytes, 24), 11811u);     // 300 dpi
        EXPECT_EQ(le32(d.bytes, 28), 2834u);      // 72 dpi
        EXPECT_EQ(le32(d.bytes, 20), d.stride() * 5) << what;
        EXPECT_EQ(d.bytes.size(), d.pixelOffset() + d.stride() * 5) << what;

        const int expectBits = kind == PixelKind::Bw1                                      ? 1
                               : (kind == PixelKind::Palette8 || kind == PixelKind::Gray8) ? 8
                                                                                           : 24;
        ASSERT_EQ(d.bits(), expectBits) << what;
        for (int y = 0; y < 5; ++y) {
            const std::uint8_t* r = d.row(y);
            if (expectBits == 24) {
                std::vector<std::uint8_t> rgb(12 * 3);
                convertRowToRgb24(p, area.top + y, area.left, 12, rgb.data());
                for (int x = 0; x < 12; ++x) {
                    ASSERT_EQ(r[3 * x], rgb[3 * x + 2]) << what << " blue at " << x << "," << y;
                    ASSERT_EQ(r[3 * x + 1], rgb[3 * x + 1]) << what;
                    ASSERT_EQ(r[3 * x + 2], rgb[3 * x]) << what << " red";
                }
            } else if (expectBits == 8) {
                for (int x = 0; x < 12; ++x)
                    ASSERT_EQ(r[x], pixelAt(p, area.left + x, area.top + y)[0]) << what;
            } else {
                for (int x = 0; x < 12; ++x)
                    ASSERT_EQ((r[x >> 3] >> (7 - (x & 7))) & 1,
                              pixelAt(p, area.left + x, area.top + y)[0])
                        << what << " at " << x << "," << y;
            }
        }

        switch (kind) {
        case PixelKind::Bw1:
            ASSERT_EQ(d.colours(), 2u);
            EXPECT_EQ(d.colour(0), (Rgb{0, 0, 0}));
            EXPECT_EQ(d.colour(1), (Rgb{255, 255, 255}));
            break;
        case PixelKind::Gray8:
            ASSERT_EQ(d.colours(), 256u);
            for (std::uint32_t i = 0; i < 256; ++i)
                ASSERT_EQ(d.colour(i), (Rgb{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)}));
            break;
        case PixelKind::Palette8:
            ASSERT_EQ(d.colours(), 256u);
            for (std::uint32_t i = 0; i < 256; ++i)
                ASSERT_EQ(d.colour(i), p.palette()[i]);
            break;
        default:
            EXPECT_EQ(d.colours(), 0u) << what;
        }
    }
}

TEST(Dib, WholePictureWithoutAnArea) {
    const Picture p = patterned(7, 3, PixelKind::Rgb24);
    const Dib d{encodeDib(p, std::nullopt, 0, 0)};
    EXPECT_EQ(d.width(), 7);
    EXPECT_EQ(d.height(), 3);
    EXPECT_EQ(le32(d.bytes, 24), 0u); // no resolution known
    EXPECT_EQ(d.row(0)[0], p.row(0)[2]);
    EXPECT_EQ(d.row(2)[20], p.row(2)[18]);
}

TEST(Dib, ShortPaletteGrowsToCoverEveryIndexUsed) {
    Picture p(4, 1, PixelKind::Palette8);
    p.setPalette({{10, 20, 30}, {40, 50, 60}});
    p.mutableRow(0)[3] = 5;
    const Dib d{encodeDib(p, std::nullopt, 0, 0)};
    ASSERT_EQ(d.colours(), 6u);
    EXPECT_EQ(d.colour(1), (Rgb{40, 50, 60}));
    EXPECT_EQ(d.colour(5), (Rgb{0, 0, 0}));
}

TEST(Dib, ResolutionIsTruncatedToPixelsPerMetre) {
    EXPECT_EQ(pelsPerMeter(96), 3779);
    EXPECT_EQ(pelsPerMeter(300), 11811);
    EXPECT_EQ(pelsPerMeter(72), 2834);
    EXPECT_EQ(pelsPerMeter(0), 0);
    EXPECT_EQ(pelsPerMeter(-3), 0);
}

TEST(Dib, FileHeaderPrecedesTheSameBitmap) {
    const Picture p = patterned(9, 4, PixelKind::Bw1);
    const auto dib = encodeDib(p, std::nullopt, 200, 200);
    const auto bmp = encodeBmpFile(p, std::nullopt, 200, 200);
    ASSERT_EQ(bmp.size(), dib.size() + 14);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(le32(bmp, 2), bmp.size());
    EXPECT_EQ(le32(bmp, 10), 14u + 40u + 8u); // pixels after the two-colour table
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), bmp.begin() + 14));
}

TEST(Dib, EmptyPictureGivesNothing) {
    EXPECT_TRUE(encodeDib(Picture(), std::nullopt, 96, 96).empty());
}
