#pragma once

#include <cstdint>

struct Pix;

namespace iev::plugin {

// A picture as the hand-over record describes it (memory owned by the host).
struct PixelRecord {
    std::int32_t width = 0, height = 0;
    std::uint32_t sampleType = 0;
    std::int32_t channels = 0;
    std::int32_t stride = 0;
    const std::uint8_t* pixels = nullptr;
};

// Empty when the record is usable, else why not (for the error description).
const char* checkRecord(const PixelRecord& record);

// A part of the picture, in pixels (already checked to lie within it).
struct Region {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// The region of the record as a Leptonica picture in the smallest form that keeps its look:
// 1-bit stays 1-bit; gray samples become 8-bit gray; colour becomes 8-bit gray
// when every pixel is gray and 1-bit when it is only black and white, else
// 32-bit RGB (a fourth channel is ignored). 16-bit and float samples are scaled
// to 8 bits. Null when out of memory. The caller destroys it.
Pix* pixFromRecord(const PixelRecord& record, const Region& region);

} // namespace iev::plugin
