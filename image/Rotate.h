#pragma once

#include "image/Picture.h"

#include <cstdint>

namespace qm {

enum class Direction { Anticlockwise, Clockwise };

// An exact quarter turn: width and height swap, pixel values, kind, palette
// and alpha (turned alike) are kept, and the resolution's axes swap.
// Anticlockwise: new (x, y) = old (oldWidth - 1 - y, x).
// Clockwise:     new (x, y) = old (y, oldHeight - 1 - x).
// The result is a new picture; the source's memory is left as it was.
Picture rotate90(const Picture& picture, Direction direction);

// The pixel kernel alone, for a caller that owns both buffers: `bitsPerPixel`
// is 1 or a whole number of bytes (8 to 64). dst must hold srcHeight x srcWidth
// pixels (rows of dstStride bytes).
void rotate90Pixels(const std::uint8_t* src, std::int64_t srcStride, int srcWidth, int srcHeight,
                    int bitsPerPixel, std::uint8_t* dst, std::int64_t dstStride,
                    Direction direction);

} // namespace qm
