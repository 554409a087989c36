/*
 * Turns a metafile's drawing calls into canvas calls in picture pixels. A Player keeps the
 * device-context state in `dc`, a table of GDI objects, a stack of saved states and a path being
 * recorded. Each drawing call maps logical coordinates through `logicalToPicture`: the world
 * transform, then the page mapping (map mode, window and viewport), then the device-to-picture
 * transform given at construction. While `inPath` is set, shapes collect in `path_` until
 * `fillPath` or `clipToPath` uses them. With a null canvas the state is still tracked but nothing
 * is drawn; `openCanvas` and `finishPlay` bracket a whole playback.
 */
#include "image/formats/metafile/Player.h"

#include "base/Error.h"
#include "image/Convert.h"
#include "image/formats/Readers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

namespace qm::metafile {

namespace {

// Atomic, so registering at start-up and reading it from reader threads do not race.
std::atomic<CanvasFactory> gFactory{nullptr};

RectD boundsOf(std::span<const PointD> pts) {
    // Needs at least one point; each caller passes two or more, or checks for emptiness first.
    RectD r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const PointD& p : pts) {
        r.left = std::min(r.left, p.x), r.right = std::max(r.right, p.x);
        r.top = std::min(r.top, p.y), r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

// Copies the w×h block at (x0, y0), reversing columns or rows when asked, and the alpha plane when
// present. The caller keeps the block inside src.
Picture cropAndMirror(const Picture& src, int x0, int y0, int w, int h, bool mirrorX,
                      bool mirrorY) {
    Picture out(w, h, PixelKind::Rgb24);
    if (src.hasAlpha())
        out.addAlpha();
    for (int y = 0; y < h; ++y) {
        const int sy = y0 + (mirrorY ? h - 1 - y : y);
        const std::uint8_t* s = src.row(sy);
        std::uint8_t* d = out.mutableRow(y);
        for (int x = 0; x < w; ++x) {
            const int sx = x0 + (mirrorX ? w - 1 - x : x);
            std::memcpy(d + x * 3, s + sx * 3, 3);
            if (src.hasAlpha())
                out.mutableAlphaRow(y)[x] = src.alphaRow(sy)[sx];
        }
    }
    return out;
}

} // namespace

void setCanvasFactory(CanvasFactory factory) {
    gFactory.store(factory);
}
CanvasFactory canvasFactory() {
    return gFactory.load();
}

// `a.then(b)` applies a first and b second, with points as row vectors: x' = x·m11 + y·m21 + dx
// and y' = x·m12 + y·m22 + dy.
Xform Xform::then(const Xform& t) const {
    Xform r;
    r.m11 = m11 * t.m11 + m12 * t.m21;
    r.m12 = m11 * t.m12 + m12 * t.m22;
    r.m21 = m21 * t.m11 + m22 * t.m21;
    r.m22 = m21 * t.m12 + m22 * t.m22;
    r.dx = dx * t.m11 + dy * t.m21 + t.dx;
    r.dy = dx * t.m12 + dy * t.m22 + t.dy;
    return r;
}

bool Xform::finite() const {
    return std::isfinite(m11) && std::isfinite(m12) && std::isfinite(m21) && std::isfinite(m22) &&
           std::isfinite(dx) && std::isfinite(dy);
}

Player::Player(MetafileCanvas* canvas, Xform deviceToPicture, double pixelsPerMmX,
               double pixelsPerMmY, std::int64_t maxPixels)
    : canvas_(canvas), deviceToPicture_(deviceToPicture), pxPerMmX_(pixelsPerMmX),
      pxPerMmY_(pixelsPerMmY), maxPixels_(maxPixels) {}

void Player::putObject(std::uint32_t index, GdiObject object) {
    // A damaged file may name any index; keep the table no larger than its records.
    if (objects_.size() < 65536 || objects_.count(index))
        objects_[index] = std::move(object);
}

// Stores at the lowest index below tableSize that is not taken, and returns it, or -1 when all are
// taken.
int Player::addObjectLowestFree(GdiObject object, int tableSize) {
    for (int i = 0; i < tableSize; ++i)
        if (!objects_.count(std::uint32_t(i))) {
            objects_[std::uint32_t(i)] = std::move(object);
            return i;
        }
    return -1;
}

void Player::selectObject(std::uint32_t index) {
    // The high bit marks a stock object, numbered by the remaining bits.
    if (index & 0x80000000u) {
        selectStockObject(index & 0x7fffffffu);
        return;
    }
    const auto it = objects_.find(index);
    if (it == objects_.end())
        return;
    switch (it->second.kind) {
    case GdiObject::Pen:
        dc.pen = it->second.pen;
        break;
    case GdiObject::Brush:
        dc.brush = it->second.brush;
        break;
    case GdiObject::Font:
        dc.font = it->second.font;
        break;
    case GdiObject::Other:
        break;
    }
}

void Player::selectStockObject(std::uint32_t stock) {
    // Stock 0 to 4 are solid brushes from white to black, 5 is the null brush, 6 and 7 are white
    // and black pens, 8 is an invisible pen (style 5), and 10 to 17 reset the font. Other numbers
    // change nothing.
    static const std::uint8_t grays[] = {255, 192, 128, 64, 0};
    if (stock <= 4)
        dc.brush = {false, {grays[stock], grays[stock], grays[stock]}};
    else if (stock == 5)
        dc.brush = {true, {}};
    else if (stock == 6)
        dc.pen = {0, 0, {255, 255, 255}};
    else if (stock == 7)
        dc.pen = {0, 0, {0, 0, 0}};
    else if (stock == 8)
        dc.pen = {5, 0, {}};
    else if (stock >= 10 && stock <= 17)
        dc.font = LogFont{};
}

void Player::deleteObject(std::uint32_t index) {
    objects_.erase(index);
}

void Player::saveDc() {
    // Saves beyond 4096 are ignored.
    if (saved_.size() < 4096)
        saved_.push_back(dc);
}

// With three saved states, -1 restores the newest and pops it (keep 2), while 1 restores the
// oldest and empties the stack (keep 0). Zero or out-of-range values do nothing. The clip is
// re-sent because the restored state may hold a different one.
void Player::restoreDc(int which) {
    // Negative: relative to the newest; positive: the n-th saved state.
    std::size_t keep;
    if (which < 0) {
        if (std::size_t(-std::int64_t(which)) > saved_.size())
            return;
        keep = saved_.size() - std::size_t(-std::int64_t(which));
    } else {
        if (which == 0 || std::size_t(which) > saved_.size())
            return;
        keep = std::size_t(which) - 1;
    }
    dc = saved_[keep];
    saved_.resize(keep);
    applyClip();
}

// Metric and English modes flip y because their logical y grows upward. In high-metric mode at
// 3.78 pixels per mm, 100 units are 1 mm, or about 3.78 device pixels. Isotropic mode uses the
// smaller scale magnitude on both axes but keeps each sign. A zero window extent falls back to
// scale 1, and other modes map one unit to one device unit.
Xform Player::logicalToPicture() const {
    double sx = 1, sy = 1;
    switch (dc.mapMode) {
    case kMmLoMetric:
        sx = pxPerMmX_ * 0.1, sy = -pxPerMmY_ * 0.1;
        break;
    case kMmHiMetric:
        sx = pxPerMmX_ * 0.01, sy = -pxPerMmY_ * 0.01;
        break;
    case kMmLoEnglish:
        sx = pxPerMmX_ * 0.254, sy = -pxPerMmY_ * 0.254;
        break;
    case kMmHiEnglish:
        sx = pxPerMmX_ * 0.0254, sy = -pxPerMmY_ * 0.0254;
        break;
    case kMmTwips:
        sx = pxPerMmX_ * 25.4 / 1440, sy = -pxPerMmY_ * 25.4 / 1440;
        break;
    case kMmIsotropic:
    case kMmAnisotropic:
        sx = dc.winExt.x != 0 ? dc.vpExt.x / dc.winExt.x : 1;
        sy = dc.winExt.y != 0 ? dc.vpExt.y / dc.winExt.y : 1;
        if (dc.mapMode == kMmIsotropic) {
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx), sy = std::copysign(s, sy);
        }
        break;
    default:
        break;
    }
    Xform page{sx, 0, 0, sy, dc.vpOrg.x - dc.winOrg.x * sx, dc.vpOrg.y - dc.winOrg.y * sy};
    // Order matters: world, then page, then device-to-picture.
    return dc.world.then(page).then(deviceToPicture_);
}

PointD Player::map(PointD logical) const {
    return logicalToPicture().apply(logical);
}

double Player::scaleX() const {
    const Xform t = logicalToPicture();
    // The length of the image of a unit x step, which gives pen widths, ellipse steps and text
    // advances their pixel size.
    return std::hypot(t.m11, t.m12);
}

double Player::scaleY() const {
    const Xform t = logicalToPicture();
    return std::hypot(t.m21, t.m22);
}

std::vector<PointD> Player::mapAll(std::span<const PointD> points) const {
    const Xform t = logicalToPicture();
    std::vector<PointD> out;
    out.reserve(points.size());
    for (const PointD& p : points) {
        const PointD q = t.apply(p);
        // Far outside any picture: clamp so rasterisers stay in range.
        out.push_back({std::clamp(q.x, -1e6, 1e6), std::clamp(q.y, -1e6, 1e6)});
    }
    return out;
}

PenDef Player::penDef() const {
    PenDef p;
    const int style = dc.pen.style & 15;
    p.visible = style != 5;
    p.color = dc.pen.color;
    // Pen width in logical units times the mean of both scales: width 10 at scales 0.5 and 0.5
    // gives 5 pixels. The result is clamped to 1 to 1e4, with a non-finite width becoming 1.
    const double w = dc.pen.width * (scaleX() + scaleY()) / 2;
    p.width = std::isfinite(w) ? std::clamp(w, 1.0, 1e4) : 1.0;
    static const PenDash dashes[] = {PenDash::Solid, PenDash::Dash, PenDash::Dot, PenDash::DashDot,
                                     PenDash::DashDotDot};
    // Styles 1 to 4 choose dashes, 5 hides the pen, and any other style draws solid.
    p.dash = style >= 1 && style <= 4 ? dashes[style] : PenDash::Solid;
    return p;
}

BrushDef Player::brushDef() const {
    return {!dc.brush.null, dc.brush.color};
}

void Player::applyClip() {
    if (canvas_)
        canvas_->setClip(dc.clip ? &*dc.clip : nullptr);
}

void Player::setClipPicture(std::optional<RectD> box) {
    dc.clip = box;
    applyClip();
}

// The clip becomes the pixel bounding box of the two mapped corners, intersected with any existing
// clip. A disjoint intersection collapses to a zero-size rectangle, which clips everything away.
void Player::intersectClip(RectD box) {
    const std::vector<PointD> corners =
        mapAll(std::vector<PointD>{{box.left, box.top}, {box.right, box.bottom}});
    RectD r = boundsOf(corners);
    if (dc.clip) {
        r.left = std::max(r.left, dc.clip->left), r.top = std::max(r.top, dc.clip->top);
        r.right = std::min(r.right, dc.clip->right), r.bottom = std::min(r.bottom, dc.clip->bottom);
        r.right = std::max(r.right, r.left), r.bottom = std::max(r.bottom, r.top);
    }
    setClipPicture(r);
}

// Maps through the device transform only, ignoring the world and page mappings. With `intersect`
// false, the rectangle replaces any clip.
void Player::clipDevice(RectD box, bool intersect) {
    const PointD a = deviceToPicture_.apply({box.left, box.top});
    const PointD b = deviceToPicture_.apply({box.right, box.bottom});
    const PointD ab[] = {a, b};
    RectD r = boundsOf(ab);
    if (intersect && dc.clip) {
        r.left = std::max(r.left, dc.clip->left), r.top = std::max(r.top, dc.clip->top);
        r.right = std::min(r.right, dc.clip->right), r.bottom = std::min(r.bottom, dc.clip->bottom);
        r.right = std::max(r.right, r.left), r.bottom = std::max(r.bottom, r.top);
    }
    setClipPicture(r);
}

void Player::polygon(std::span<const PointD> points) {
    if (points.size() < 2)
        return;
    std::vector<PointD> one(points.begin(), points.end());
    polyPolygon(std::span<const std::vector<PointD>>(&one, 1));
}

void Player::polyPolygon(std::span<const std::vector<PointD>> polys) {
    std::vector<std::vector<PointD>> mapped;
    for (const auto& poly : polys)
        if (!poly.empty())
            mapped.push_back(mapAll(poly));
    // While recording, each polygon becomes a closed figure by repeating its first point, and
    // nothing is drawn.
    if (inPath) {
        for (auto& m : mapped) {
            m.push_back(m.front());
            path_.push_back(std::move(m));
        }
        return;
    }
    // Outside a path, all polygons are filled and outlined as one shape with the current winding
    // rule, brush and pen.
    if (canvas_ && !mapped.empty())
        canvas_->polygons(mapped, dc.winding, brushDef(), penDef());
}

void Player::polyline(std::span<const PointD> points) {
    if (points.size() < 2)
        return;
    std::vector<PointD> mapped = mapAll(points);
    if (inPath) {
        path_.push_back(std::move(mapped));
        return;
    }
    const PenDef pen = penDef();
    if (canvas_ && pen.visible)
        canvas_->polyline(mapped, pen);
}

void Player::rectangle(RectD box) {
    const PointD pts[] = {
        {box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
    polygon(pts);
}

// The box's mean diameter in pixels, used as the segment count: a 100×60-pixel box gives 80. The
// count is clamped to 16 to 360.
int Player::stepsFor(RectD box) const {
    const double r =
        (std::abs(box.right - box.left) * scaleX() + std::abs(box.bottom - box.top) * scaleY()) / 2;
    if (!std::isfinite(r))
        return 16;
    // Clamp as a double first: a huge radius does not fit an int.
    return int(std::clamp(r, 16.0, 360.0));
}

// Angles run counter-clockwise on a y-down page, hence the minus on sine. The result has steps + 1
// points, so a full turn repeats its first point; ellipse drops that copy.
std::vector<PointD> Player::ellipsePoints(RectD box, double startAngle, double sweep, int steps) {
    const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const double rx = std::abs(box.right - box.left) / 2, ry = std::abs(box.bottom - box.top) / 2;
    std::vector<PointD> pts;
    pts.reserve(std::size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double a = startAngle + sweep * i / steps;
        pts.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
    return pts;
}

void Player::ellipse(RectD box) {
    auto pts = ellipsePoints(box, 0, 2 * std::numbers::pi, stepsFor(box));
    pts.pop_back();
    polygon(pts);
}

// The box is normalised, and each corner radius is half the corner size, capped at half the box.
// Four quarter arcs of nine points each run counter-clockwise from the top-right, and the polygon
// joins them with straight sides.
void Player::roundRect(RectD box, double cornerW, double cornerH) {
    if (box.left > box.right)
        std::swap(box.left, box.right);
    if (box.top > box.bottom)
        std::swap(box.top, box.bottom);
    const double rw = std::min(std::abs(cornerW), box.right - box.left) / 2;
    const double rh = std::min(std::abs(cornerH), box.bottom - box.top) / 2;
    const int steps = 8;
    const double q = std::numbers::pi / 2;
    std::vector<PointD> pts;
    auto corner = [&](double cx, double cy, double start) {
        const auto arc = ellipsePoints({cx - rw, cy - rh, cx + rw, cy + rh}, start, q, steps);
        pts.insert(pts.end(), arc.begin(), arc.end());
    };
    corner(box.right - rw, box.top + rh, 0);
    corner(box.left + rw, box.top + rh, q);
    corner(box.left + rw, box.bottom - rh, 2 * q);
    corner(box.right - rw, box.bottom - rh, 3 * q);
    polygon(pts);
}

void Player::arc(RectD box, PointD start, PointD end, ArcKind kind) {
    const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // Angles as seen on the page (y down), counter-clockwise as GDI draws arcs.
    double a0 = std::atan2(-(start.y - cy), start.x - cx);
    double a1 = std::atan2(-(end.y - cy), end.x - cx);
    // Sweep is in (0, 2π], so equal start and end points draw a full ellipse. A start to the right
    // (0) and an end straight above (π/2) sweep π/2.
    double sweep = a1 - a0;
    if (sweep <= 0)
        sweep += 2 * std::numbers::pi;
    auto pts = ellipsePoints(box, a0, sweep, stepsFor(box));
    if (kind == ArcKind::Arc) {
        polyline(pts);
        return;
    }
    if (kind == ArcKind::Pie)
        pts.push_back({cx, cy});
    polygon(pts);
}

void Player::moveTo(PointD p) {
    dc.current = p;
    // In a path, a move starts a new figure with that single point.
    if (inPath)
        path_.push_back({map(p)});
}

void Player::lineTo(PointD p) {
    if (inPath) {
        // A line with no open figure starts one at the current position.
        if (path_.empty())
            path_.push_back({map(dc.current)});
        path_.back().push_back(map(p));
    } else {
        const PointD pts[] = {dc.current, p};
        polyline(pts);
    }
    dc.current = p;
}

// Each group of three points after the start is one cubic segment, flattened into 12 points. With
// the current position plus 3 points that gives 13 points. Fewer than four control points do
// nothing and leave the current position unchanged, and points left over after the last full group
// are ignored.
void Player::bezier(std::span<const PointD> points, bool fromCurrent) {
    std::vector<PointD> ctrl;
    if (fromCurrent)
        ctrl.push_back(dc.current);
    ctrl.insert(ctrl.end(), points.begin(), points.end());
    if (ctrl.size() < 4)
        return;
    std::vector<PointD> flat{ctrl[0]};
    for (std::size_t i = 0; i + 3 < ctrl.size(); i += 3) {
        const PointD p0 = ctrl[i], p1 = ctrl[i + 1], p2 = ctrl[i + 2], p3 = ctrl[i + 3];
        for (int s = 1; s <= 12; ++s) {
            const double t = s / 12.0, u = 1 - t;
            flat.push_back(
                {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                 u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y +
                     t * t * t * p3.y});
        }
    }
    dc.current = flat.back();
    // A bezier that continues from the current point extends the open figure, skipping its start
    // point, which is already there. Otherwise the curve becomes a new polyline or a new path
    // figure.
    if (inPath && fromCurrent && !path_.empty()) {
        const auto mapped = mapAll(std::span<const PointD>(flat).subspan(1));
        path_.back().insert(path_.back().end(), mapped.begin(), mapped.end());
        return;
    }
    polyline(flat);
}

// Starts recording and discards any earlier path.
void Player::beginPath() {
    path_.clear();
    inPath = true;
}

void Player::closeFigure() {
    if (!path_.empty() && path_.back().size() > 1)
        path_.back().push_back(path_.back().front());
}

// Ends recording. Without a canvas, the path is still discarded.
void Player::fillPath(bool fill, bool stroke) {
    inPath = false;
    if (!canvas_ || path_.empty())
        return path_.clear();
    PenDef pen = penDef();
    if (!stroke)
        pen.visible = false;
    if (fill) {
        BrushDef brush = brushDef();
        // Outline each figure separately so open figures are not closed by the pen.
        canvas_->polygons(path_, dc.winding, brush, PenDef{false});
    }
    // Stroking figure by figure as polylines keeps open figures open; closed ones already repeat
    // their first point.
    if (pen.visible)
        for (const auto& figure : path_)
            if (figure.size() > 1)
                canvas_->polyline(figure, pen);
    path_.clear();
}

// Clips to the bounding box of every path point. An empty path leaves the clip unchanged but still
// ends recording and discards the path.
void Player::clipToPath(bool intersect) {
    inPath = false;
    std::vector<PointD> all;
    for (const auto& figure : path_)
        all.insert(all.end(), figure.begin(), figure.end());
    path_.clear();
    if (all.empty())
        return;
    RectD r = boundsOf(all);
    if (intersect && dc.clip) {
        r.left = std::max(r.left, dc.clip->left), r.top = std::max(r.top, dc.clip->top);
        r.right = std::min(r.right, dc.clip->right), r.bottom = std::min(r.bottom, dc.clip->bottom);
        r.right = std::max(r.right, r.left), r.bottom = std::max(r.bottom, r.top);
    }
    setClipPicture(r);
}

void Player::setPixel(PointD p, Rgb color) {
    if (!canvas_)
        return;
    const PointD q = map(p);
    // A one-pixel square at the mapped point, filled with no outline.
    const std::vector<PointD> px{{q.x, q.y}, {q.x + 1, q.y}, {q.x + 1, q.y + 1}, {q.x, q.y + 1}};
    canvas_->polygons(std::span<const std::vector<PointD>>(&px, 1), false, {true, color},
                      PenDef{false});
}

// Fills with the given colour instead of the current brush, with no outline; the canvas clip still
// applies.
void Player::fillRect(RectD box, Rgb color) {
    if (!canvas_)
        return;
    const std::vector<PointD> pts = mapAll(std::vector<PointD>{{box.left, box.top},
                                                               {box.right, box.top},
                                                               {box.right, box.bottom},
                                                               {box.left, box.bottom}});
    canvas_->polygons(std::span<const std::vector<PointD>>(&pts, 1), false, {true, color},
                      PenDef{false});
}

void Player::text(PointD reference, std::u16string str, std::span<const double> dxLogical,
                  const RectD* opaqueBox) {
    // The opaque box is filled before the early returns, so it appears even for empty text or
    // while a path is being recorded.
    if (opaqueBox)
        fillRect(*opaqueBox, dc.bkColor);
    if (!canvas_ || inPath || str.empty())
        return;
    const Xform t = logicalToPicture();
    TextDef def;
    def.reference = t.apply(reference);
    def.text = std::move(str);
    const double sy = scaleY(), sx = scaleX();
    // A positive font height marks a cell height and a negative one a character height; only the
    // magnitude is scaled. Height 0 gets 16 pixels, and text under half a pixel is skipped.
    double h = std::abs(dc.font.height) * sy;
    if (dc.font.height == 0)
        h = 16;
    if (!std::isfinite(h) || h < 0.5)
        return;
    def.font.face = dc.font.face;
    def.font.height = std::min(h, 4096.0); // larger text cannot show on any picture we make
    def.font.cellHeight = dc.font.height > 0;
    def.font.weight = dc.font.weight;
    def.font.italic = dc.font.italic;
    def.font.underline = dc.font.underline;
    def.font.strikeOut = dc.font.strikeOut;
    // The page's own rotation (world transform) plus the font's escapement;
    // a mirrored mapping does not mirror text.
    const double worldAngle =
        std::atan2(-t.m12 * (t.m22 < 0 ? -1 : 1), std::abs(t.m11)) * 180 / std::numbers::pi;
    // Escapement is in tenths of a degree, so 900 gives 90°. World rotation is added only when m12
    // is not near zero.
    def.font.angle = dc.font.escapement / 10.0 + (std::abs(t.m12) > 1e-9 ? worldAngle : 0);
    def.color = dc.textColor;
    def.opaque = dc.bkOpaque;
    def.background = dc.bkColor;
    def.align = dc.textAlign;
    if (!dxLogical.empty()) {
        def.advances.reserve(dxLogical.size());
        for (double d : dxLogical)
            def.advances.push_back(d * sx);
    }
    canvas_->text(def);
}

void Player::bitmap(RectD dest, const Picture& source, RectD src, std::uint32_t rop) {
    if (!canvas_ || source.isEmpty())
        return;
    BlitMode mode = BlitMode::Copy;
    // Three raster operations map to And, Or and Xor; any other operation is drawn as a copy.
    switch (rop) {
    case 0x008800C6:
        mode = BlitMode::And;
        break;
    case 0x00EE0086:
        mode = BlitMode::Or;
        break;
    case 0x00660046:
        mode = BlitMode::Xor;
        break;
    default:
        break;
    }
    // Source area, clamped to the bitmap.
    int x0 = int(std::clamp(std::min(src.left, src.right), 0.0, double(source.width())));
    int y0 = int(std::clamp(std::min(src.top, src.bottom), 0.0, double(source.height())));
    int x1 = int(std::clamp(std::max(src.left, src.right), 0.0, double(source.width())));
    int y1 = int(std::clamp(std::max(src.top, src.bottom), 0.0, double(source.height())));
    if (x1 <= x0 || y1 <= y0)
        return;
    const PointD a = map({dest.left, dest.top}), b = map({dest.right, dest.bottom});
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return;
    // A destination that maps right-to-left or bottom-to-top mirrors the pixels. The copy is
    // skipped when the whole bitmap is drawn unmirrored.
    const bool mirrorX = b.x < a.x, mirrorY = b.y < a.y;
    Picture part = source;
    if (mirrorX || mirrorY || x0 != 0 || y0 != 0 || x1 != source.width() || y1 != source.height())
        part = cropAndMirror(source, x0, y0, x1 - x0, y1 - y0, mirrorX, mirrorY);
    const RectD r{
        std::clamp(std::min(a.x, b.x), -1e6, 1e6), std::clamp(std::min(a.y, b.y), -1e6, 1e6),
        std::clamp(std::max(a.x, b.x), -1e6, 1e6), std::clamp(std::max(a.y, b.y), -1e6, 1e6)};
    canvas_->image(r, part, mode);
}

// Null when the size is not allowed or no canvas factory is registered.
std::unique_ptr<MetafileCanvas> openCanvas(const ReadSource& source, int width, int height) {
    if (!pictureSizeAllowed(source, width, height, PixelKind::Rgb24))
        return nullptr;
    const CanvasFactory factory = canvasFactory();
    return factory ? factory(width, height) : nullptr;
}

ReadResult finishPlay(MetafileCanvas* canvas, bool damaged) {
    ReadResult result;
    result.aborted = true;
    if (!canvas)
        return result;
    result.picture = canvas->finish();
    result.picture.dpiX = result.picture.dpiY = kDpi;
    // A damaged file still returns what was drawn, but is flagged as aborted; a null canvas
    // returns an empty aborted result.
    result.aborted = damaged;
    return result;
}

} // namespace qm::metafile
