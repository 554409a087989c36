#pragma once

#include "image/Geometry.h"
#include "image/Picture.h"

namespace qm {

// The part of the picture inside the rectangle (inclusive corners, trimmed to
// the picture), as a new picture of the same kind, palette, alpha and
// resolution. A rectangle wholly outside the picture gives the picture back.
Picture crop(const Picture& picture, const PixelRect& rect);

// Copies `count` 1-bit pixels from bit column x0 of src into dst from bit 0
// (the top bit of dst[0]); the bits of dst's last byte past `count` are zeroed.
void copyBits(const std::uint8_t* src, int x0, int count, std::uint8_t* dst);

} // namespace qm
