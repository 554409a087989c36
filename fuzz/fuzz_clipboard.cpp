// Fuzz target for the clipboard bitmap: encodeDib and encodeBmpFile on
// pictures of every pixel kind, size, palette, alpha, resolution and area.
//
// Input: a header that chooses the picture, then bytes that fill its pixels
// (every byte of every row, padding included), palette and alpha, repeated
// as often as needed (zeros when there are none):
//   [0] pixel kind (index into kPixelKinds)   [1..2] width - 1 (mod 257)
//   [3..4] height - 1 (mod 257)               [5] flags (alpha, area, palette)
//   [6] palette size (+256 with flag 0x04)    [7], [8] dpi x, dpi y choice
//   [9..16] area left, top, right, bottom as 16-bit values, when flag 0x02
// A dpi choice past the table of odd values takes the next 8 bytes as a double.
//
// Every encoding is checked: header fields against the byte count, colour
// table against the kind and palette, zero row padding, the .bmp file header
// against the DIB, and every pixel, decoded bottom-up from the DIB, against
// the picture's own colours. A failed check aborts with a message.
#include "base/Error.h"
#include "image/Convert.h"
#include "image/Dib.h"
#include "image/Geometry.h"
#include "image/Picture.h"
#include "image/PixelKind.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "clipboard bitmap check failed: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok)
        fail(what);
}

// Reads the header bytes in order; past the end every read is zero.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t u16() { return std::uint16_t(u8() | (u8() << 8)); }
    double f64() {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= std::uint64_t(u8()) << (8 * i);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // The rest, repeated: what fills pixels, palette and alpha.
    std::uint8_t fill() {
        if (pos_ >= size_)
            return 0;
        const std::uint8_t b = data_[pos_ + fillAt_ % (size_ - pos_)];
        ++fillAt_;
        return b;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_, pos_ = 0, fillAt_ = 0;
};

constexpr double kOddDpi[] = {
    0.0,
    -1.0,
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::denorm_min(),
    0.02,
    72.0,
    96.0,
    300.0,
    600.5,
    54545454.0, // just under the 32-bit limit in pixels per metre
    54545455.0, // just over it
    1e300,
};
constexpr int kOddDpiCount = int(std::size(kOddDpi));

double readDpi(Reader& in, std::uint8_t choice) {
    return choice < kOddDpiCount ? kOddDpi[choice] : in.f64();
}

std::int32_t areaValue(std::uint16_t v) {
    // A few extremes, else a small signed value around the picture.
    switch (v) {
    case 0x8000:
        return std::numeric_limits<std::int32_t>::min();
    case 0x7FFF:
        return std::numeric_limits<std::int32_t>::max();
    default:
        return std::int16_t(v) % 300;
    }
}

std::uint32_t get16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// The colour a user sees for one pixel of the simple kinds, worked out here
// rather than through the conversion code.
qm::Rgb ownColour(const qm::Picture& p, int x, int y) {
    const std::uint8_t* row = p.row(y);
    switch (p.kind()) {
    case qm::PixelKind::Bw1:
        return (row[x / 8] >> (7 - x % 8)) & 1 ? qm::Rgb{255, 255, 255} : qm::Rgb{0, 0, 0};
    case qm::PixelKind::Gray8:
        return {row[x], row[x], row[x]};
    case qm::PixelKind::Palette8:
        return row[x] < p.palette().size() ? p.palette()[row[x]] : qm::Rgb{0, 0, 0};
    case qm::PixelKind::Rgb24:
        return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    default:
        fail("ownColour called for a converted kind");
    }
}

void checkDib(const qm::Picture& p, const std::optional<qm::PixelRect>& area, double dpiX,
              double dpiY, const std::vector<std::uint8_t>& dib) {
    // The part of the picture that must be encoded: the area within the
    // picture, or all of it when there is no area or none of it is inside.
    qm::PixelRect r{0, 0, p.width() - 1, p.height() - 1};
    if (area) {
        const qm::PixelRect a{std::max(area->left, 0), std::max(area->top, 0),
                              std::min(area->right, p.width() - 1),
                              std::min(area->bottom, p.height() - 1)};
        if (a.left <= a.right && a.top <= a.bottom)
            r = a;
    }
    const int w = r.width(), h = r.height();
    check(w >= 1 && w <= p.width() && h >= 1 && h <= p.height(), "area size");

    int bits = 24;
    if (p.kind() == qm::PixelKind::Bw1)
        bits = 1;
    else if (p.kind() == qm::PixelKind::Gray8 || p.kind() == qm::PixelKind::Palette8)
        bits = 8;

    check(dib.size() >= std::size_t(qm::kBitmapInfoHeaderSize), "DIB shorter than its header");
    const std::uint8_t* hd = dib.data();
    check(get32(hd) == std::uint32_t(qm::kBitmapInfoHeaderSize), "biSize");
    check(get32(hd + 4) == std::uint32_t(w), "biWidth");
    check(get32(hd + 8) == std::uint32_t(h), "biHeight (positive, bottom-up)");
    check(get16(hd + 12) == 1, "biPlanes");
    check(get16(hd + 14) == std::uint32_t(bits), "biBitCount");
    check(get32(hd + 16) == 0, "biCompression");
    const std::size_t stride = std::size_t((std::int64_t(w) * bits + 31) / 32 * 4);
    check(get32(hd + 20) == stride * std::size_t(h), "biSizeImage");
    for (const auto& [at, dpi] : {std::pair{24, dpiX}, std::pair{28, dpiY}}) {
        const auto ppm = std::int32_t(get32(hd + at));
        check(ppm >= 0, "negative resolution");
        if (!(dpi > 0))
            check(ppm == 0, "resolution for a dpi that is not positive");
        else if (dpi * 39.3700787 >= 2.0)
            check(ppm > 0, "no resolution for a usable dpi");
        if (dpi > 0 && dpi < 1e6)
            check(std::abs(double(ppm) - dpi * 39.3700787) < 1.0, "resolution off");
    }
    const std::uint32_t colours = get32(hd + 32);
    check(get32(hd + 36) == 0, "biClrImportant");
    check(colours <= 256, "colour table larger than 256");
    check(dib.size() == qm::kBitmapInfoHeaderSize + std::size_t(colours) * 4 + stride * h,
          "DIB size differs from header + table + image");

    const std::uint8_t* table = hd + qm::kBitmapInfoHeaderSize;
    auto entry = [&](std::uint32_t i) {
        const std::uint8_t* e = table + 4 * i;
        check(e[3] == 0, "colour table reserved byte");
        return qm::Rgb{e[2], e[1], e[0]};
    };
    switch (p.kind()) {
    case qm::PixelKind::Bw1:
        check(colours == 2, "1-bit table size");
        check(entry(0) == qm::Rgb{0, 0, 0} && entry(1) == qm::Rgb{255, 255, 255},
              "1-bit table is not black, white");
        break;
    case qm::PixelKind::Gray8:
        check(colours == 256, "grey table size");
        for (std::uint32_t i = 0; i < 256; ++i)
            check(entry(i) == qm::Rgb{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)},
                  "grey ramp");
        break;
    case qm::PixelKind::Palette8: {
        check(colours >= 1, "empty palette table");
        const auto& pal = p.palette();
        for (std::uint32_t i = 0; i < colours; ++i)
            check(entry(i) == (i < pal.size() ? pal[i] : qm::Rgb{0, 0, 0}), "palette table");
        // The palette (at most 256), grown only as far as the area's indices need.
        std::size_t needed = std::min<std::size_t>(pal.size(), 256);
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                needed = std::max<std::size_t>(needed, std::size_t(p.row(y)[x]) + 1);
        check(colours == needed, "palette table size");
        break;
    }
    default:
        check(colours == 0, "colour table for 24 bits");
        break;
    }

    const std::uint8_t* image = table + 4 * std::size_t(colours);
    const std::size_t rowBytes = (std::size_t(w) * bits + 7) / 8;
    std::vector<std::uint8_t> rgb(std::size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        // Rows bottom-up: the picture's top row of the area is the last one.
        const std::uint8_t* d = image + std::size_t(h - 1 - y) * stride;
        for (std::size_t i = rowBytes; i < stride; ++i)
            check(d[i] == 0, "row padding not zero");
        if (bits == 1 && w % 8)
            check((d[rowBytes - 1] & (0xFF >> (w % 8))) == 0, "bits past the width not zero");
        qm::convertRowToRgb24(p, r.top + y, r.left, w, rgb.data());
        for (int x = 0; x < w; ++x) {
            qm::Rgb got;
            if (bits == 24) {
                got = {d[3 * x + 2], d[3 * x + 1], d[3 * x]};
            } else {
                const std::uint32_t index =
                    bits == 8 ? d[x] : std::uint32_t((d[x / 8] >> (7 - x % 8)) & 1);
                check(index < colours, "pixel index past the colour table");
                got = entry(index);
            }
            const qm::Rgb shown{rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]};
            check(got == shown, "pixel differs from the picture's conversion");
            if (bits != 24 || p.kind() == qm::PixelKind::Rgb24)
                check(got == ownColour(p, r.left + x, r.top + y), "pixel differs from the picture");
        }
    }
}

void checkBmp(const std::vector<std::uint8_t>& dib, const std::vector<std::uint8_t>& bmp) {
    check(bmp.size() == dib.size() + qm::kBitmapFileHeaderSize, "bmp size");
    check(bmp[0] == 'B' && bmp[1] == 'M', "bmp signature");
    check(get32(bmp.data() + 2) == bmp.size(), "bfSize");
    check(get32(bmp.data() + 6) == 0, "bfReserved");
    const std::uint32_t colours = get32(dib.data() + 32);
    check(get32(bmp.data() + 10) ==
              qm::kBitmapFileHeaderSize + qm::kBitmapInfoHeaderSize + 4 * colours,
          "bfOffBits does not point at the pixels");
    check(std::equal(dib.begin(), dib.end(), bmp.begin() + qm::kBitmapFileHeaderSize),
          "bmp body differs from the DIB");
}

void runOne(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const auto kind = qm::PixelKind(in.u8() % std::size(qm::kPixelKinds));
    const int width = 1 + in.u16() % 257;
    const int height = 1 + in.u16() % 257;
    const std::uint8_t flags = in.u8();
    const int paletteSize = in.u8() + (flags & 0x04 ? 256 : 0);
    const std::uint8_t dpiXChoice = in.u8(), dpiYChoice = in.u8();
    std::optional<qm::PixelRect> area;
    if (flags & 0x02) {
        qm::PixelRect a;
        a.left = areaValue(in.u16());
        a.top = areaValue(in.u16());
        a.right = areaValue(in.u16());
        a.bottom = areaValue(in.u16());
        area = a;
    }
    const double dpiX = readDpi(in, dpiXChoice);
    const double dpiY = readDpi(in, dpiYChoice);

    qm::Picture p;
    try {
        p = qm::Picture(width, height, kind);
    } catch (const qm::Error&) {
        fail("a small picture was refused");
    }
    p.dpiX = dpiX;
    p.dpiY = dpiY;
    if (!p.isEmpty()) {
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = p.mutableRow(y);
            for (std::int64_t i = 0; i < p.stride(); ++i)
                row[i] = in.fill();
        }
        if (kind == qm::PixelKind::Palette8) {
            std::vector<qm::Rgb> pal(static_cast<std::size_t>(paletteSize));
            for (qm::Rgb& c : pal)
                c = {in.fill(), in.fill(), in.fill()};
            p.setPalette(std::move(pal));
        }
        if (flags & 0x01) {
            p.addAlpha();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    p.mutableAlphaRow(y)[x] = in.fill();
        }
    }

    const std::vector<std::uint8_t> dib = qm::encodeDib(p, area, dpiX, dpiY);
    const std::vector<std::uint8_t> bmp = qm::encodeBmpFile(p, area, dpiX, dpiY);
    if (p.isEmpty()) {
        check(dib.empty() && bmp.empty(), "bitmap for an empty picture");
        return;
    }
    checkDib(p, area, dpiX, dpiY, dib);
    checkBmp(dib, bmp);
    if (p.hasAlpha()) {
        // The clipboard bitmap carries no alpha: it must not change the bytes.
        qm::Picture opaque = p;
        opaque.removeAlpha();
        check(qm::encodeDib(opaque, area, dpiX, dpiY) == dib, "alpha changed the bitmap");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    runOne(data, size);
    return 0;
}
