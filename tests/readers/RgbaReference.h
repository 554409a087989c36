#pragma once

// Pixels of a picture and of an independent decode, both as 8-bit RGBA, so
// readers can be checked against ImageMagick or against a PNG the file's
// authors made of the same picture.
#include "image/Picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qm::testing {

struct Rgba {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // 4 bytes a pixel, rows top first
};

Rgba toRgba(const Picture& picture);

// ImageMagick's decode of frame `frame` of a file; empty when it cannot read it.
Rgba decodeWithImageMagick(const std::string& file, int frame = 0);

// Largest difference of any channel; colour is ignored where both are fully transparent.
// -1 when the sizes differ.
int largestDifference(const Rgba& a, const Rgba& b);

} // namespace qm::testing
