#pragma once

#include "image/Geometry.h"
#include "image/Picture.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qm {

// The clipboard as Copy sees it; the application's is Qt's, tests stand in.
class ClipboardPort {
public:
    virtual ~ClipboardPort() = default;
    // Replaces the clipboard's content with the bitmap (the bytes of a .bmp
    // file). False when the clipboard is busy and nothing was placed.
    virtual bool tryPlace(const std::vector<std::uint8_t>& bmpFile) = 0;
    virtual void pause(int milliseconds) = 0;
};

inline constexpr int kClipboardTries = 10;
inline constexpr int kClipboardPauseMs = 20;

// Places the area (or, without one, the whole picture) as a bitmap, trying a
// busy clipboard up to kClipboardTries times with a pause after each failed
// try. Nothing happens for an empty picture. True when it was placed.
bool copyPictureToClipboard(const Picture& picture, std::optional<PixelRect> area,
                            ClipboardPort& clipboard);

} // namespace qm
