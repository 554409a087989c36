#pragma once

#include "image/Picture.h"
#include "image/PixelKind.h"
#include "ocr/EngineContract.h"

#include <cstdint>
#include <optional>

namespace qm::ocr {

// How a picture of each pixel kind is handed to the engine.
struct HandOverRow {
    PixelKind kind;
    bool makesImage;    // false: no engine image is made
    PixelKind changeTo; // in-place change first (None = none)
    int bitsPerPixel;   // for the row stride, after the change
    std::uint32_t sampleType;
    std::int32_t channels;
};

// One row per kind, in enum order. The record has no colour-space field, so
// CMYK and CIELab would be read as RGB: they are turned into RGB in place
// first, as palette pictures are. A picture with an alpha plane is first
// flattened onto white, as the view shows it.
inline constexpr HandOverRow kHandOverTable[] = {
    {PixelKind::None, false, PixelKind::None, 0, 0, 0},
    {PixelKind::Bw1, true, PixelKind::None, 1, iev::kSampleBit1, 1},
    {PixelKind::Palette8, true, PixelKind::Rgb24, 24, iev::kSample8, 3},
    {PixelKind::Gray8, true, PixelKind::None, 8, iev::kSample8, 1},
    {PixelKind::Gray16, true, PixelKind::None, 16, iev::kSample16, 1},
    {PixelKind::Rgb24, true, PixelKind::None, 24, iev::kSample8, 3},
    {PixelKind::GrayFloat32, true, PixelKind::None, 32, iev::kSampleFloat32, 1},
    {PixelKind::Cmyk32, true, PixelKind::Rgb24, 24, iev::kSample8, 3},
    {PixelKind::Rgb48, true, PixelKind::None, 48, iev::kSample16, 3},
    {PixelKind::CieLab24, true, PixelKind::Rgb24, 24, iev::kSample8, 3},
    {PixelKind::Rgbx32, true, PixelKind::None, 32, iev::kSample8, 4},
};

const HandOverRow& handOverRow(PixelKind kind);

// The arguments of CreateEngineImage.
struct HandOverRecord {
    std::int32_t width = 0, height = 0;
    std::uint32_t sampleType = 0;
    std::int32_t channels = 0;
    std::int32_t rowStride = 0;
    const void* pixels = nullptr;
    std::uint32_t reserved = 0;
};

// The picture as the view shows it: Rgb24, alpha composited onto white.
Picture flattenOntoWhite(const Picture& picture);

// Makes the in-place change the table asks for (setting `changed`), then
// describes the picture's own memory; no pixels are copied for the engine.
// Empty when no engine image is to be made.
std::optional<HandOverRecord> prepareHandOver(Picture& picture, bool& changed);

} // namespace qm::ocr
