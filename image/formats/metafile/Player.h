#pragma once

// Graphics state and drawing shared by the WMF and EMF record players: the
// device context (objects, colours, modes, mapping, saved states) and the
// turning of logical shapes into canvas calls in picture pixels.
#include "image/formats/Reader.h"
#include "image/formats/metafile/MetafileCanvas.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qm::metafile {

struct Xform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    PointD apply(PointD p) const {
        return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy};
    }
    // This transform followed by `then`.
    Xform then(const Xform& t) const;
    bool finite() const;
};

struct LogPen {
    int style = 0; // PS_* (low 4 bits)
    double width = 0;
    Rgb color;
};

struct LogBrush {
    bool null = false;
    Rgb color{255, 255, 255};
};

struct LogFont {
    double height = 0; // logical; negative: character height
    int escapement = 0;
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    std::string face;
};

struct GdiObject {
    enum Kind { Pen, Brush, Font, Other } kind = Other;
    LogPen pen;
    LogBrush brush;
    LogFont font;
};

enum MapMode {
    kMmText = 1,
    kMmLoMetric,
    kMmHiMetric,
    kMmLoEnglish,
    kMmHiEnglish,
    kMmTwips,
    kMmIsotropic,
    kMmAnisotropic
};

struct DcState {
    LogPen pen{0, 0, {0, 0, 0}};
    LogBrush brush{false, {255, 255, 255}};
    LogFont font;
    Rgb textColor{0, 0, 0};
    Rgb bkColor{255, 255, 255};
    bool bkOpaque = true;
    int textAlign = 0;
    bool winding = false;
    int mapMode = kMmText;
    PointD winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
    Xform world;
    PointD current{0, 0};
    std::optional<RectD> clip; // picture pixels
};

class Player {
public:
    // `canvas` may be null: records are still walked, nothing is drawn.
    Player(MetafileCanvas* canvas, Xform deviceToPicture, double pixelsPerMmX, double pixelsPerMmY,
           std::int64_t maxPixels);

    DcState dc;

    // Object table: indices chosen by the caller (EMF) or the lowest free (WMF).
    void putObject(std::uint32_t index, GdiObject object);
    int addObjectLowestFree(GdiObject object, int tableSize); // -1 when full
    void selectObject(std::uint32_t index);
    void selectStockObject(std::uint32_t stock);
    void deleteObject(std::uint32_t index);

    void saveDc();
    void restoreDc(int which);

    // Logical to picture pixels through world, page and device mappings.
    PointD map(PointD logical) const;
    Xform logicalToPicture() const;
    double scaleX() const; // picture pixels per logical unit, horizontal
    double scaleY() const;

    // Drawing in logical coordinates.
    void polygon(std::span<const PointD> points);
    void polyPolygon(std::span<const std::vector<PointD>> polys);
    void polyline(std::span<const PointD> points);
    void rectangle(RectD box);
    void roundRect(RectD box, double cornerW, double cornerH);
    void ellipse(RectD box);
    enum class ArcKind { Arc, Chord, Pie };
    void arc(RectD box, PointD start, PointD end, ArcKind kind);
    void moveTo(PointD p);
    void lineTo(PointD p);
    void setPixel(PointD p, Rgb color);
    void fillRect(RectD box, Rgb color); // no outline
    void text(PointD reference, std::u16string text, std::span<const double> dxLogical,
              const RectD* opaqueBox);
    void bitmap(RectD destLogical, const Picture& source, RectD sourceRect, std::uint32_t rop);
    void intersectClip(RectD box);
    void setClipPicture(std::optional<RectD> box);

    // Path bracket (EMF).
    bool inPath = false;
    void beginPath();
    void closeFigure();
    void fillPath(bool fill, bool stroke);
    void bezier(std::span<const PointD> points, bool fromCurrent);
    // The path as clip: its bounding box, never hiding what the real clip shows.
    void clipToPath(bool intersect);

    // Points in a shape made of a box: the ellipse or arc through it.
    static std::vector<PointD> ellipsePoints(RectD box, double startAngle, double sweep, int steps);

    // Clip to a rectangle in device units (EMF regions); intersect or replace.
    void clipDevice(RectD box, bool intersect);

    std::int64_t maxPixels() const { return maxPixels_; }
    bool drawing() const { return canvas_ != nullptr; }

private:
    PenDef penDef() const;
    BrushDef brushDef() const;
    std::vector<PointD> mapAll(std::span<const PointD> points) const;
    void applyClip();
    int stepsFor(RectD box) const;

    MetafileCanvas* canvas_;
    Xform deviceToPicture_;
    double pxPerMmX_, pxPerMmY_;
    std::int64_t maxPixels_;
    std::map<std::uint32_t, GdiObject> objects_;
    std::vector<DcState> saved_;
    std::vector<std::vector<PointD>> path_; // picture pixels
};

// Metafiles are drawn at the screen's customary 96 dpi.
inline constexpr double kDpi = 96;

// A canvas of width x height when that size is allowed and a canvas is
// registered; null otherwise (the records are then only walked).
std::unique_ptr<MetafileCanvas> openCanvas(const ReadSource& source, int width, int height);

// What a walk of the records gives: the drawn picture, aborted when the file
// was damaged; nothing without a canvas.
ReadResult finishPlay(MetafileCanvas* canvas, bool damaged);

// The two readers' record walks.
ReadResult playWmf(const ReadSource& source);
ReadResult playEmf(const ReadSource& source);

} // namespace qm::metafile
