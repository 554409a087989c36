#pragma once

#include "image/Picture.h"

#include <cstdint>

namespace qm {

// Writes `count` pixels of row y, from column x0, as R, G, B bytes.
// Works for every pixel kind; alpha is ignored.
void convertRowToRgb24(const Picture& picture, int y, int x0, int count, std::uint8_t* out);

// The whole picture as Rgb24 with the same look; alpha and resolution are kept.
// An Rgb24 picture is returned as it is (shared, no copy).
Picture toRgb24(const Picture& picture);

// One CIELab pixel (our byte encoding) to sRGB.
Rgb labToRgb(std::uint8_t L, std::int8_t a, std::int8_t b);

} // namespace qm
