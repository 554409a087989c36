#pragma once

#include <cstdint>
#include <string_view>

namespace qm {

// The pixel kinds a picture can hold. Readers keep the file's own kind.
enum class PixelKind : std::uint8_t {
    None,        // empty picture
    Bw1,         // 1 bit per pixel, bit 7 of each byte leftmost; 1 = white, 0 = black
    Palette8,    // 8-bit index into the palette
    Gray8,       // 8-bit gray, 0 = black
    Gray16,      // 16-bit gray, native byte order
    Rgb24,       // R, G, B bytes
    GrayFloat32, // 32-bit float gray, 0.0 = black, 1.0 = white
    Cmyk32,      // C, M, Y, K bytes, 0 = no ink
    Rgb48,       // R, G, B as 16-bit native-order samples
    CieLab24,    // L (0..255 for 0..100), a and b as signed bytes (-128..127)
    Rgbx32,      // R, G, B and a fourth byte that is not shown
};

struct PixelKindInfo {
    PixelKind kind;
    std::string_view name; // short name used by tools and tests
    int bitsPerPixel;      // for the row stride
    int channels;          // samples per pixel
    int bitsPerSample;
};

// One row per kind, in enum order.
inline constexpr PixelKindInfo kPixelKinds[] = {
    {PixelKind::None, "none", 0, 0, 0},
    {PixelKind::Bw1, "bw1", 1, 1, 1},
    {PixelKind::Palette8, "palette8", 8, 1, 8},
    {PixelKind::Gray8, "gray8", 8, 1, 8},
    {PixelKind::Gray16, "gray16", 16, 1, 16},
    {PixelKind::Rgb24, "rgb24", 24, 3, 8},
    {PixelKind::GrayFloat32, "grayfloat32", 32, 1, 32},
    {PixelKind::Cmyk32, "cmyk32", 32, 4, 8},
    {PixelKind::Rgb48, "rgb48", 48, 3, 16},
    {PixelKind::CieLab24, "cielab24", 24, 3, 8},
    {PixelKind::Rgbx32, "rgbx32", 32, 4, 8},
};

constexpr const PixelKindInfo& pixelKindInfo(PixelKind kind) {
    return kPixelKinds[static_cast<int>(kind)];
}

constexpr int bitsPerPixel(PixelKind kind) {
    return pixelKindInfo(kind).bitsPerPixel;
}

// Bytes per row: width x bits per pixel, rounded up to a multiple of 32 bits.
constexpr std::int64_t rowStride(std::int64_t width, PixelKind kind) {
    return ((width * bitsPerPixel(kind) + 31) / 32) * 4;
}

} // namespace qm
