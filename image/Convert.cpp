/*
 * Turns pixels of each PixelKind into 8-bit R, G, B triples: convertRowToRgb24 converts a span of
 * one row per kind, labToRgb maps a CIELab pixel through XYZ to sRGB, and toRgb24 fills a new
 * Rgb24 picture row by row before copying alpha and resolution.
 */
#include "image/Convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qm {

namespace {

// Rounds to the nearest integer, then saturates into 0..255; e.g. 255.6 gives 255 and -0.4 gives
// 0.
std::uint8_t clamp8(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// The sRGB transfer curve: linear below 0.0031308, a 1/2.4 power above; callers clamp the input to
// 0..1 first.
double srgbGamma(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

} // namespace

Rgb labToRgb(std::uint8_t L8, std::int8_t a8, std::int8_t b8) {
    // D65 white point.
    const double L = L8 * 100.0 / 255.0;
    // For L8 = 255 and a = b = 0, L is 100, so fy = fx = fz = 1, XYZ equals the white point and
    // each channel comes out near 255.
    const double fy = (L + 16.0) / 116.0;
    const double fx = fy + a8 / 500.0;
    const double fz = fy - b8 / 200.0;
    // Undoes the Lab f function: a cube above 6/29 and a straight line below it.
    auto inv = [](double t) {
        return t > 6.0 / 29.0 ? t * t * t : 3 * (6.0 / 29.0) * (6.0 / 29.0) * (t - 4.0 / 29.0);
    };
    const double X = 0.95047 * inv(fx), Y = 1.0 * inv(fy), Z = 1.08883 * inv(fz);
    // XYZ to linear sRGB; values outside 0..1 are clipped before the gamma curve.
    const double r = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z;
    const double g = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z;
    const double b = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z;
    return {clamp8(255.0 * srgbGamma(std::clamp(r, 0.0, 1.0))),
            clamp8(255.0 * srgbGamma(std::clamp(g, 0.0, 1.0))),
            clamp8(255.0 * srgbGamma(std::clamp(b, 0.0, 1.0)))};
}

void convertRowToRgb24(const Picture& p, int y, int x0, int count, std::uint8_t* out) {
    const std::uint8_t* row = p.row(y);
    switch (p.kind()) {
    case PixelKind::None:
        // A picture with no pixel kind reads as white.
        std::memset(out, 255, std::size_t(count) * 3);
        return;
    case PixelKind::Bw1:
        for (int i = 0; i < count; ++i) {
            const int x = x0 + i;
            // Bits are packed top bit first: x = 10 reads byte 1 with mask 0x80 >> 2 = 0x20, and a
            // set bit is white.
            const std::uint8_t v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            out[0] = out[1] = out[2] = v;
            out += 3;
        }
        return;
    case PixelKind::Palette8: {
        const auto& pal = p.palette();
        for (int i = 0; i < count; ++i) {
            const std::uint8_t idx = row[x0 + i];
            // An index past the palette's end shows black.
            const Rgb c = idx < pal.size() ? pal[idx] : Rgb{0, 0, 0};
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out += 3;
        }
        return;
    }
    case PixelKind::Gray8:
        for (int i = 0; i < count; ++i) {
            out[0] = out[1] = out[2] = row[x0 + i];
            out += 3;
        }
        return;
    case PixelKind::Gray16: {
        const auto* s = reinterpret_cast<const std::uint16_t*>(row);
        for (int i = 0; i < count; ++i) {
            // Keeps the high byte: 0x1234 becomes 0x12.
            out[0] = out[1] = out[2] = std::uint8_t(s[x0 + i] >> 8);
            out += 3;
        }
        return;
    }
    case PixelKind::Rgb24:
        std::memcpy(out, row + std::size_t(x0) * 3, std::size_t(count) * 3);
        return;
    case PixelKind::GrayFloat32: {
        const auto* s = reinterpret_cast<const float*>(row);
        for (int i = 0; i < count; ++i) {
            const float v = s[x0 + i];
            // NaN reads as black; 0..1 scales to 0..255 and is clamped, so 2.0 gives 255 and
            // negatives give 0.
            out[0] = out[1] = out[2] = std::isnan(v) ? 0 : clamp8(double(v) * 255.0);
            out += 3;
        }
        return;
    }
    case PixelKind::Cmyk32:
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* s = row + std::size_t(x0 + i) * 4;
            // Each channel is (255 - C) * (255 - K) / 255, truncated; C = 0, K = 128 gives 255 *
            // 127 / 255 = 127.
            const int k = 255 - s[3];
            out[0] = std::uint8_t((255 - s[0]) * k / 255);
            out[1] = std::uint8_t((255 - s[1]) * k / 255);
            out[2] = std::uint8_t((255 - s[2]) * k / 255);
            out += 3;
        }
        return;
    case PixelKind::Rgb48: {
        // The offset counts 16-bit samples, three per pixel, and each sample keeps its high byte.
        const auto* s = reinterpret_cast<const std::uint16_t*>(row) + std::size_t(x0) * 3;
        for (int i = 0; i < count * 3; ++i)
            out[i] = std::uint8_t(s[i] >> 8);
        return;
    }
    case PixelKind::CieLab24:
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* s = row + std::size_t(x0 + i) * 3;
            // The a and b bytes are read as signed values.
            const Rgb c = labToRgb(s[0], std::int8_t(s[1]), std::int8_t(s[2]));
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out += 3;
        }
        return;
    case PixelKind::Rgbx32:
        for (int i = 0; i < count; ++i) {
            // The fourth byte of each pixel is dropped.
            const std::uint8_t* s = row + std::size_t(x0 + i) * 4;
            out[0] = s[0];
            out[1] = s[1];
            out[2] = s[2];
            out += 3;
        }
        return;
    }
}

Picture toRgb24(const Picture& picture) {
    // An Rgb24 or empty picture comes back unchanged.
    if (picture.kind() == PixelKind::Rgb24 || picture.isEmpty())
        return picture;
    Picture out(picture.width(), picture.height(), PixelKind::Rgb24);
    for (int y = 0; y < picture.height(); ++y)
        convertRowToRgb24(picture, y, 0, picture.width(), out.mutableRow(y));
    if (picture.hasAlpha()) {
        out.addAlpha();
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(out.mutableAlphaRow(y), picture.alphaRow(y), std::size_t(picture.width()));
    }
    out.dpiX = picture.dpiX;
    out.dpiY = picture.dpiY;
    return out;
}

} // namespace qm
