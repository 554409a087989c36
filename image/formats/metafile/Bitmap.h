#pragma once

#include "image/Picture.h"
#include "image/formats/metafile/MetafileCanvas.h"

#include <cstdint>
#include <span>

namespace qm::metafile {

// Reads a DIB (BITMAPINFO followed by the bits, or both apart) into an Rgb24
// picture; empty when it cannot be read.
Picture decodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                  std::int64_t maxPixels);

// The source rectangle of a blit in the decoded picture's rows (top first):
// a bottom-up DIB counts its source rows from the bottom.
RectD dibSourceRect(std::span<const std::uint8_t> info, RectD source, const Picture& decoded);

} // namespace qm::metafile
