#pragma once

#include "image/Geometry.h"
#include "image/Picture.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qm {

// Resolution in pixels per metre as a bitmap header holds it: dpi x 39.3700787,
// truncated; 0 for an unknown or unusable value.
std::int32_t pelsPerMeter(double dpi);

// A packed device-independent bitmap (BITMAPINFOHEADER, colour table, rows
// bottom-up, uncompressed) of `area` (trimmed to the picture), or of the whole
// picture without one. Bw1 stays 1 bit with a black and white table, Palette8
// keeps its palette, Gray8 gets a 256-step grey ramp, Rgb24 is stored as 24-bit
// BGR and every other kind is converted to 24 bits first. Empty for an empty
// picture.
std::vector<std::uint8_t> encodeDib(const Picture& picture, std::optional<PixelRect> area,
                                    double dpiX, double dpiY);

// The same bitmap behind a BITMAPFILEHEADER: the bytes of a .bmp file.
std::vector<std::uint8_t> encodeBmpFile(const Picture& picture, std::optional<PixelRect> area,
                                        double dpiX, double dpiY);

constexpr int kBitmapFileHeaderSize = 14;
constexpr int kBitmapInfoHeaderSize = 40;

} // namespace qm
