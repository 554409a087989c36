#pragma once

// The drawing surface the metafile player draws on, in picture pixels. The
// player does all coordinate mapping itself, so a canvas only rasterises.
// The core library has no rasteriser or fonts: the application registers one
// (a QPainter canvas) at start-up; without it metafiles are parsed but not drawn.
#include "image/Picture.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qm::metafile {

struct PointD {
    double x = 0, y = 0;
};

struct RectD {
    double left = 0, top = 0, right = 0, bottom = 0;
};

enum class PenDash { Solid, Dash, Dot, DashDot, DashDotDot };

struct PenDef {
    bool visible = true;
    Rgb color;
    double width = 1; // pixels; at least 1
    PenDash dash = PenDash::Solid;
};

struct BrushDef {
    bool visible = true;
    Rgb color{255, 255, 255};
};

struct FontDef {
    std::string face;        // UTF-8
    double height = 12;      // pixels
    bool cellHeight = false; // height includes internal leading
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    double angle = 0; // degrees, counter-clockwise
};

// Text alignment bits as the metafile gives them.
enum TextAlign : int {
    kAlignLeft = 0,
    kAlignRight = 2,
    kAlignCenter = 6, // horizontal (mask 6)
    kAlignTop = 0,
    kAlignBottom = 8,
    kAlignBaseline = 24, // vertical (mask 24)
};

struct TextDef {
    PointD reference; // pixels
    std::u16string text;
    FontDef font;
    Rgb color;
    bool opaque = false; // fill the text box with `background`
    Rgb background{255, 255, 255};
    int align = 0;
    std::vector<double> advances; // pixels per character; empty: the font's own
};

enum class BlitMode { Copy, And, Or, Xor };

class MetafileCanvas {
public:
    virtual ~MetafileCanvas() = default;
    // Clip to `rect`, or no clip for null.
    virtual void setClip(const RectD* rect) = 0;
    // Fills (with `brush`) and outlines (with `pen`) the polygons as one shape.
    virtual void polygons(std::span<const std::vector<PointD>> shape, bool winding,
                          const BrushDef& brush, const PenDef& pen) = 0;
    virtual void polyline(std::span<const PointD> points, const PenDef& pen) = 0;
    virtual void text(const TextDef& text) = 0;
    // An Rgb24 bitmap (alpha plane optional) stretched onto `dest`.
    virtual void image(const RectD& dest, const Picture& bitmap, BlitMode mode) = 0;
    // The drawing as an Rgb24 picture on white; alpha 0 where nothing was drawn.
    virtual Picture finish() = 0;
};

using CanvasFactory = std::unique_ptr<MetafileCanvas> (*)(int width, int height);

// Registered once at start-up; null (the default) leaves metafiles undrawn.
void setCanvasFactory(CanvasFactory factory);
CanvasFactory canvasFactory();

} // namespace qm::metafile

namespace qm {
// Shorthand for the application's start-up.
inline void setMetafileCanvasFactory(metafile::CanvasFactory factory) {
    metafile::setCanvasFactory(factory);
}
} // namespace qm
