#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qm {

// The picture a DICOM file's data set declares, found by walking its elements
// up to the image pixel group without reading any value but the few it needs.
struct DicomDeclared {
    std::int64_t rows = 0, columns = 0, frames = 1;
    int samplesPerPixel = 1;
    int bitsAllocated = 0;
    bool palette = false; // PALETTE COLOR: shown through lookup tables
};

// Empty when the file has no readable rows and columns.
std::optional<DicomDeclared> readDicomHeader(std::span<const std::uint8_t> bytes);

} // namespace qm
