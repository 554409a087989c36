#pragma once

#include "image/Picture.h"

#include <string>

namespace qm {

// A decoded picture as a PAM file (netpbm P7), the companion tool's output:
//   Bw1          BLACKANDWHITE, maxval 1 (1 = white)
//   Gray8        GRAYSCALE, maxval 255
//   Gray16       GRAYSCALE, maxval 65535
//   GrayFloat32  GRAYSCALE, maxval 65535 (0.0..1.0 scaled, clamped)
//   Palette8     RGB, maxval 255 (palette expanded)
//   Rgb24, Rgbx32, CieLab24 (converted to sRGB)  RGB, maxval 255
//   Rgb48        RGB, maxval 65535
//   Cmyk32       CMYK, maxval 255 (0 = no ink)
// A picture with an alpha plane gets the _ALPHA tuple type (BLACKANDWHITE
// becomes GRAYSCALE_ALPHA at maxval 255); alpha is scaled to the maxval.
// Samples wider than a byte are big-endian, as PAM has them.
std::string encodePam(const Picture& picture);

// Writes encodePam() to a file; throws qm::Error when the file cannot be
// written. An empty picture is refused with an error too.
void writePamFile(const Picture& picture, const std::string& fileName);

} // namespace qm
