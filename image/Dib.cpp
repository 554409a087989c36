/*
 * Builds an uncompressed, bottom-up DIB, with or without a BITMAPFILEHEADER: layoutFor picks the
 * bit depth and colour table from the pixel kind, and encode sizes one buffer, then writes the
 * info header, the table and the rows, and fills the file header last when a prefix is asked for.
 * encodeDib and encodeBmpFile differ only in that prefix.
 */
#include "image/Dib.h"

#include "image/Convert.h"
#include "image/Crop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qm {

namespace {

// Header fields are written little-endian.
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// Bit depth and colour table for one encoding; the table stays empty for 24 bits.
struct Layout {
    int bits = 24;
    std::vector<Rgb> colours;
};

Layout layoutFor(const Picture& p, const PixelRect& r) {
    Layout l;
    switch (p.kind()) {
    case PixelKind::Bw1:
        l.bits = 1;
        l.colours = {{0, 0, 0}, {255, 255, 255}};
        break;
    case PixelKind::Gray8:
        l.bits = 8;
        for (int i = 0; i < 256; ++i)
            l.colours.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
        break;
    case PixelKind::Palette8: {
        l.bits = 8;
        l.colours = p.palette();
        // An 8-bit table holds at most 256 entries.
        if (l.colours.size() > 256)
            l.colours.resize(256);
        // Indices past the palette show black, as on screen; the table must
        // cover every index the area uses.
        int maxIndex = 0;
        // Only the encoded area is scanned: a 16-entry palette with a highest index of 20 grows to
        // 21 entries, with 16..20 black.
        for (int y = r.top; y <= r.bottom; ++y) {
            const std::uint8_t* row = p.row(y);
            for (int x = r.left; x <= r.right; ++x)
                maxIndex = std::max(maxIndex, int(row[x]));
        }
        if (int(l.colours.size()) <= maxIndex)
            l.colours.resize(std::size_t(maxIndex) + 1, Rgb{0, 0, 0});
        break;
    }
    default:
        l.bits = 24;
        break;
    }
    return l;
}

std::vector<std::uint8_t> encode(const Picture& p, std::optional<PixelRect> area, double dpiX,
                                 double dpiY, int prefix) {
    if (p.isEmpty())
        return {};
    // The whole picture is the default, and an area that misses the picture falls back to it.
    PixelRect r{0, 0, p.width() - 1, p.height() - 1};
    if (area) {
        const PixelRect a = area->clampedTo(p.width(), p.height());
        if (!a.isEmpty())
            r = a;
    }
    const Layout l = layoutFor(p, r);
    const int w = r.width(), h = r.height();
    // Rows are padded to 4 bytes: w = 5 at 24 bits is 120 bits, (120 + 31) / 32 = 4 words, 16
    // bytes.
    const std::int64_t stride = ((std::int64_t(w) * l.bits + 31) / 32) * 4;
    const std::size_t tableBytes = l.colours.size() * 4;
    const std::size_t imageBytes = std::size_t(stride) * std::size_t(h);
    // The vector starts zero-filled, so row padding and unwritten header fields are zero.
    std::vector<std::uint8_t> out(std::size_t(prefix) + kBitmapInfoHeaderSize + tableBytes +
                                  imageBytes);

    std::uint8_t* hd = out.data() + prefix;
    put32(hd + 0, kBitmapInfoHeaderSize);
    put32(hd + 4, std::uint32_t(w));
    put32(hd + 8, std::uint32_t(h)); // positive: bottom-up
    put16(hd + 12, 1);
    put16(hd + 14, std::uint32_t(l.bits));
    put32(hd + 16, 0); // BI_RGB
    put32(hd + 20, std::uint32_t(imageBytes));
    put32(hd + 24, std::uint32_t(pelsPerMeter(dpiX)));
    put32(hd + 28, std::uint32_t(pelsPerMeter(dpiY)));
    // The colour count equals the table size, which is 0 for 24 bits.
    put32(hd + 32, std::uint32_t(l.colours.size()));
    put32(hd + 36, 0);

    std::uint8_t* table = hd + kBitmapInfoHeaderSize;
    for (const Rgb& c : l.colours) {
        // Table entries are stored as blue, green, red, then a zero byte.
        table[0] = c.b;
        table[1] = c.g;
        table[2] = c.r;
        table[3] = 0;
        table += 4;
    }

    std::uint8_t* pixels = hd + kBitmapInfoHeaderSize + tableBytes;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = p.row(r.top + y);
        // The area's top row is written last, as bottom-up storage needs.
        std::uint8_t* d = pixels + std::size_t(h - 1 - y) * std::size_t(stride);
        if (l.bits == 1) {
            copyBits(s, r.left, w, d);
        } else if (l.bits == 8) {
            std::memcpy(d, s + r.left, std::size_t(w));
        } else {
            // convertRowToRgb24 yields R, G, B; swapping the first and third bytes gives the B, G,
            // R order the bitmap stores.
            convertRowToRgb24(p, r.top + y, r.left, w, d);
            for (int x = 0; x < w; ++x)
                std::swap(d[3 * x], d[3 * x + 2]);
        }
    }

    if (prefix) {
        std::uint8_t* f = out.data();
        f[0] = 'B';
        f[1] = 'M';
        // The size field covers the whole buffer, file header included.
        put32(f + 2, std::uint32_t(out.size()));
        put32(f + 6, 0);
        // The pixels begin after both headers and the colour table.
        put32(f + 10, std::uint32_t(kBitmapFileHeaderSize + kBitmapInfoHeaderSize + tableBytes));
    }
    return out;
}

} // namespace

std::int32_t pelsPerMeter(double dpi) {
    // Written as !(dpi > 0) so that NaN, zero and negatives all give 0.
    if (!(dpi > 0))
        return 0;
    // 96 dpi gives 3779.5, truncated to 3779.
    const double v = dpi * 39.3700787;
    // Values too large for int32 saturate at its maximum.
    return v >= 2147483647.0 ? 2147483647 : std::int32_t(v);
}

std::vector<std::uint8_t> encodeDib(const Picture& p, std::optional<PixelRect> area, double dpiX,
                                    double dpiY) {
    return encode(p, area, dpiX, dpiY, 0);
}

std::vector<std::uint8_t> encodeBmpFile(const Picture& p, std::optional<PixelRect> area,
                                        double dpiX, double dpiY) {
    return encode(p, area, dpiX, dpiY, kBitmapFileHeaderSize);
}

} // namespace qm
