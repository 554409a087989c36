#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qm {

// One frame of DICOM's RLE transfer syntax: a 64-byte header of segment
// offsets, then one PackBits-coded segment per byte plane, the most
// significant byte of each sample first. Returns the frame as pixels with
// `samples` interleaved samples of `bytesPerSample` bytes each, least
// significant byte first; empty when the data is damaged or does not hold
// samples x bytesPerSample segments of width x height bytes.
std::vector<std::uint8_t> decodeDicomRleFrame(std::span<const std::uint8_t> fragment, int width,
                                              int height, int samples, int bytesPerSample);

} // namespace qm
