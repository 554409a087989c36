/*
 * Encodes the picture or area once as .bmp bytes and offers those same bytes to the port until it
 * accepts them or the tries run out.
 */
#include "image/ClipboardCopy.h"

#include "image/Dib.h"

namespace qm {

bool copyPictureToClipboard(const Picture& picture, std::optional<PixelRect> area,
                            ClipboardPort& clipboard) {
    if (picture.isEmpty())
        return false;
    const std::vector<std::uint8_t> bmp = encodeBmpFile(picture, area, picture.dpiX, picture.dpiY);
    for (int attempt = 0; attempt < kClipboardTries; ++attempt) {
        if (clipboard.tryPlace(bmp))
            return true;
        // The pause also follows the last failed try, before false is returned.
        clipboard.pause(kClipboardPauseMs);
    }
    return false;
}

} // namespace qm
