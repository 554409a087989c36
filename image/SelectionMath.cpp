/*
 * Maps a picture selection to screen pixels at a zoom and back, and works out what a drag grabs
 * and the rectangle it makes. Screen and picture coordinates meet through one scale, zoom / 100,
 * applied with floor so each picture pixel owns a whole run of screen pixels. outlineOf and
 * edgesAt work in screen pixels; pixelAt turns a screen point into the picture pixel that spanned,
 * adjusted and moved then use.
 */
#include "image/SelectionMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace qm::selection {

Outline outlineOf(const PixelRect& selection, const Placement& at) {
    const double s = at.zoom / 100.0;
    auto edge = [s](int origin, int pixel) { return origin + int(std::floor(pixel * s)); };
    const int l = edge(at.x, selection.left);
    const int t = edge(at.y, selection.top);
    // The right edge is the next pixel's first screen pixel minus one. At zoom 200 with at.x 10,
    // columns 3..4 give 16..19; at zoom 50 they give 11..11, and the max keeps it one pixel wide.
    return {l, t, std::max(l, edge(at.x, selection.right + 1) - 1),
            std::max(t, edge(at.y, selection.bottom + 1) - 1)};
}

Pixel pixelAt(int screenX, int screenY, const Placement& at, int pictureWidth, int pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    const double s = at.zoom / 100.0;
    // Floor rather than truncation, so a point left of or above the picture gives a negative index
    // that the clamp then lifts to 0.
    const int x = int(std::floor((screenX - at.x) / s));
    const int y = int(std::floor((screenY - at.y) / s));
    return {std::clamp(x, 0, pictureWidth - 1), std::clamp(y, 0, pictureHeight - 1)};
}

int edgesAt(const Outline& o, int x, int y, int t) {
    const bool inX = x >= o.left - t && x <= o.right + t;
    const bool inY = y >= o.top - t && y <= o.bottom + t;
    if (!inX || !inY)
        return None;
    int edges = None;
    const int dl = std::abs(x - o.left), dr = std::abs(x - o.right);
    const int dt = std::abs(y - o.top), db = std::abs(y - o.bottom);
    // On a tie, as on a rectangle narrower than the tolerance, Left and Top win over Right and
    // Bottom.
    if (dl <= t || dr <= t)
        edges |= dl <= dr ? Left : Right;
    if (dt <= t || db <= t)
        edges |= dt <= db ? Top : Bottom;
    if (edges == None && x >= o.left && x <= o.right && y >= o.top && y <= o.bottom)
        edges = All;
    return edges;
}

PixelRect spanned(Pixel a, Pixel b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

PixelRect adjusted(const PixelRect& start, int edges, Pixel to) {
    PixelRect r = start;
    if (edges & Left)
        r.left = to.x;
    if (edges & Right)
        r.right = to.x;
    if (edges & Top)
        r.top = to.y;
    if (edges & Bottom)
        r.bottom = to.y;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

PixelRect moved(const PixelRect& start, double left, double top, int pictureWidth,
                int pictureHeight) {
    const int w = start.width(), h = start.height();
    PixelRect r;
    // The max(0, ...) keeps the clamp's range valid when the rectangle is wider or taller than the
    // picture, pinning it to 0.
    r.left = std::clamp(int(std::lround(left)), 0, std::max(0, pictureWidth - w));
    r.top = std::clamp(int(std::lround(top)), 0, std::max(0, pictureHeight - h));
    r.right = r.left + w - 1;
    r.bottom = r.top + h - 1;
    return r;
}

} // namespace qm::selection
