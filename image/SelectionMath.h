#pragma once

#include "image/Geometry.h"

// Selection geometry of the picture view, without any widget: where the
// outline sits on screen, which edges a point grabs, and the rectangle a drag
// makes, so it can be tested alone.

namespace qm::selection {

// Edges a drag moves; All moves the whole rectangle.
enum Edge { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };

// A rectangle of screen pixels, inclusive edges.
struct Outline {
    int left = 0, top = 0, right = -1, bottom = -1;
    friend bool operator==(const Outline&, const Outline&) = default;
};

// Where the picture's top-left corner is on screen and its zoom in percent.
struct Placement {
    int x = 0, y = 0;
    double zoom = 100.0;
};

// The screen pixels a selection covers: from the first screen pixel of its
// first picture pixel to the last of its last, at least one pixel wide.
Outline outlineOf(const PixelRect& selection, const Placement& at);

// The picture pixel under a screen point, clamped into the picture.
struct Pixel {
    int x = 0, y = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};
Pixel pixelAt(int screenX, int screenY, const Placement& at, int pictureWidth, int pictureHeight);

// Edge flags a point grabs: an edge within `tolerance` screen pixels (the
// nearer of two opposite ones), All inside, None outside.
int edgesAt(const Outline& outline, int screenX, int screenY, int tolerance);

// The rectangle between two picture pixels, both included.
PixelRect spanned(Pixel a, Pixel b);

// The start rectangle with the grabbed edges moved to a picture pixel; edges
// dragged past their opposites swap.
PixelRect adjusted(const PixelRect& start, int edges, Pixel to);

// The start rectangle moved so that its top-left corner is at (left, top),
// rounded and kept inside the picture.
PixelRect moved(const PixelRect& start, double left, double top, int pictureWidth,
                int pictureHeight);

} // namespace qm::selection
