/*
 * Pure geometry of the zoomed picture view: how big the picture is on screen, which scroll bars
 * show, and how zoom steps and origins change. layoutFor is the centre of it; fitWidthZooms calls
 * it to find the client width left by its first zoom, and originAfterZoom takes the layouts before
 * and after a change. The ladder and the wheel step only produce the next zoom, which the caller
 * feeds back into layoutFor.
 */
#include "image/ZoomMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qm::zoom {

int contentExtent(int pictureExtent, double zoom) {
    if (pictureExtent <= 0 || zoom <= 0)
        return 0;
    // Capping before the conversion to int keeps huge zooms from overflowing; the max lifts tiny
    // results, such as 3 pixels at zoom 10 rounding to 0, to 1.
    const double e = std::min(std::round(pictureExtent * zoom / 100.0), kMaxContentExtent);
    return std::max(1, int(e));
}

double maxZoom(int pictureWidth, int pictureHeight) {
    const int longest = std::max(pictureWidth, pictureHeight);
    return longest > 0 ? 100.0 * kMaxContentExtent / longest : 0.0;
}

Layout layoutFor(const ViewFrame& frame, int pictureWidth, int pictureHeight, double zoom) {
    Layout l;
    l.contentWidth = contentExtent(pictureWidth, zoom);
    l.contentHeight = contentExtent(pictureHeight, zoom);
    // A bar that shows takes room from the other axis, which may then need its
    // own bar; two rounds settle it.
    bool h = l.contentWidth > frame.innerWidth;
    bool v = l.contentHeight > frame.innerHeight;
    // Each pass recomputes one bar from the other's latest state. A width that fits only without
    // the vertical bar gets a horizontal bar once the vertical one shows.
    for (int round = 0; round < 2; ++round) {
        h = l.contentWidth > frame.innerWidth - (v ? frame.vbarWidth : 0);
        v = l.contentHeight > frame.innerHeight - (h ? frame.hbarHeight : 0);
    }
    l.hbar = h;
    l.vbar = v;
    l.clientWidth = std::max(0, frame.innerWidth - (v ? frame.vbarWidth : 0));
    l.clientHeight = std::max(0, frame.innerHeight - (h ? frame.hbarHeight : 0));
    l.maxX = std::max(0, l.contentWidth - l.clientWidth);
    l.maxY = std::max(0, l.contentHeight - l.clientHeight);
    // Integer halving puts any odd leftover pixel after the picture.
    l.offsetX = l.contentWidth < l.clientWidth ? (l.clientWidth - l.contentWidth) / 2 : 0;
    l.offsetY = l.contentHeight < l.clientHeight ? (l.clientHeight - l.contentHeight) / 2 : 0;
    return l;
}

double wholeFitZoom(int availableWidth, int availableHeight, int pictureWidth, int pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return 0;
    return std::min(100.0 * availableWidth / pictureWidth, 100.0 * availableHeight / pictureHeight);
}

FitWidthZooms fitWidthZooms(const ViewFrame& frame, int currentClientWidth, int pictureWidth,
                            int pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    FitWidthZooms z;
    z.first = 100.0 * currentClientWidth / pictureWidth;
    const Layout after = layoutFor(frame, pictureWidth, pictureHeight, z.first);
    z.second = 100.0 * after.clientWidth / pictureWidth;
    return z;
}

namespace {

int axisOrigin(int origin, int clientBefore, int offsetBefore, double oldZoom, int clientAfter,
               int maxAfter, double newZoom) {
    // The centre in content pixels divided by the old zoom and multiplied by the new one, so the
    // percent factor cancels out.
    const double centre = (origin + clientBefore / 2.0 - offsetBefore) / oldZoom;
    const double o = std::round(centre * newZoom - clientAfter / 2.0);
    return int(std::clamp(o, 0.0, double(maxAfter)));
}

} // namespace

Origin originAfterZoom(const Layout& before, Origin origin, double oldZoom, const Layout& after,
                       double newZoom) {
    if (oldZoom <= 0)
        return {};
    return {axisOrigin(origin.x, before.clientWidth, before.offsetX, oldZoom, after.clientWidth,
                       after.maxX, newZoom),
            axisOrigin(origin.y, before.clientHeight, before.offsetY, oldZoom, after.clientHeight,
                       after.maxY, newZoom)};
}

namespace {

// The ladder's bands: below `limit` the zoom steps by `step`.
struct Band {
    double limit;
    std::int64_t step;
};
constexpr Band kBands[] = {{26, 5}, {300, 25}, {INFINITY, 100}};

} // namespace

double ladderStep(double z, bool enlarge, double fit) {
    // Shrinking below 6 goes straight to zoom 1.
    if (!enlarge && z < 6)
        return 1;
    const double v = enlarge ? z + 1 : z - 1;
    const auto n = std::int64_t(std::trunc(v));
    double next = 0;
    for (const Band& band : kBands) {
        if (v < band.limit) {
            std::int64_t base = n / band.step;
            // Turns the division into a floor for negative n, which truncation would round toward
            // zero.
            if (n < 0 && n % band.step != 0)
                --base;
            // From 100, enlarging gives v 101, band 25, base 4, so 125; shrinking gives 99, base
            // 3, so 75.
            next = double(base * band.step + (enlarge ? band.step : 0));
            break;
        }
    }
    // Snaps to fit when it lies strictly between the current zoom and the step's result: from 100,
    // enlarging with fit 112.3 gives 112.3 instead of 125.
    if (fit > 0 && fit != z && std::trunc(fit) != std::trunc(z)) {
        const double a = std::trunc(next), b = std::trunc(z);
        if (fit > std::min(a, b) && fit < std::max(a, b))
            next = fit;
    }
    return next;
}

int wheelStep(double zoom) {
    // A notch is 8 % of the zoom, so 8 at 100 and 1 from 0.4 rounded up; the cap keeps the int
    // conversion in range.
    const double step = std::round(8.0 * zoom / 100.0);
    return step < 1 ? 1 : step > 1e9 ? 1000000000 : int(step);
}

} // namespace qm::zoom
