#pragma once

#include <algorithm>

namespace qm {

// A rectangle in picture pixels with inclusive corners.
struct PixelRect {
    int left = 0, top = 0, right = -1, bottom = -1;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool isEmpty() const { return right < left || bottom < top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;

    // The part inside a picture of the given size (empty when none is).
    PixelRect clampedTo(int pictureWidth, int pictureHeight) const {
        PixelRect r{std::max(left, 0), std::max(top, 0), std::min(right, pictureWidth - 1),
                    std::min(bottom, pictureHeight - 1)};
        return r.isEmpty() ? PixelRect{} : r;
    }
};

} // namespace qm
