#pragma once

// Zoom and scroll geometry of the picture view, without any widget: the
// whole-picture fit, fit width, the zoom ladder, the wheel step and the
// centre-keeping zoom change all live here so they can be tested alone.

namespace qm::zoom {

// Largest displayed extent in screen pixels; zooms beyond it are limited so the
// scroll range stays within int.
inline constexpr double kMaxContentExtent = 1 << 30;

// The view's inner area (inside its frame, no scroll bars) and the room a
// scroll bar takes when it is shown.
struct ViewFrame {
    int innerWidth = 0, innerHeight = 0;
    int vbarWidth = 0, hbarHeight = 0;
};

// Where the picture sits at one zoom: which scroll bars show, the client area
// beside them, the zoomed picture's size, the scroll range and the offsets
// that centre a picture smaller than the client area.
struct Layout {
    bool hbar = false, vbar = false;
    int clientWidth = 0, clientHeight = 0;
    int contentWidth = 0, contentHeight = 0;
    int maxX = 0, maxY = 0;
    int offsetX = 0, offsetY = 0;
};

// A picture extent at a zoom, in screen pixels (rounded, at least 1 for a
// non-empty picture).
int contentExtent(int pictureExtent, double zoom);

// The largest zoom that keeps the larger picture side within kMaxContentExtent.
double maxZoom(int pictureWidth, int pictureHeight);

Layout layoutFor(const ViewFrame& frame, int pictureWidth, int pictureHeight, double zoom);

// The whole-picture zoom: the smaller of 100 x width / picture width and
// 100 x height / picture height, not capped at 100; 0 for an empty picture.
double wholeFitZoom(int availableWidth, int availableHeight, int pictureWidth, int pictureHeight);

struct FitWidthZooms {
    double first = 0, second = 0; // 0: nothing to do
};
// Fit width in two passes: the first from the current client width, the
// second from the client width the first zoom leaves (a vertical scroll bar
// may have come or gone).
FitWidthZooms fitWidthZooms(const ViewFrame& frame, int currentClientWidth, int pictureWidth,
                            int pictureHeight);

struct Origin {
    int x = 0, y = 0;
    friend bool operator==(const Origin&, const Origin&) = default;
};

// The origin after a zoom change that keeps the picture point under the
// client area's centre under the centre, limited to the new scroll range.
Origin originAfterZoom(const Layout& before, Origin origin, double oldZoom, const Layout& after,
                       double newZoom);

// One step along the zoom ladder from `zoom`; `fit` is the whole-picture zoom
// from the view's full outer size (the snap point), 0 for none.
double ladderStep(double zoom, bool enlarge, double fit);

// Percentage points one mouse-wheel notch changes the zoom by.
int wheelStep(double zoom);

} // namespace qm::zoom
