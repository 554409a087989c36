/*
 * Shows a picture document in a scroll area at a zoom and lets the mouse draw, move or resize one
 * selection rectangle. Document changes reach documentChanged through an observer; that call
 * renders afresh or repaints the old and new selection outlines. Zoom and resize go through
 * zoom::layoutFor and applyLayout, which set the scroll bars and layout_. Painting copies from a
 * cache of device-pixel tiles that PictureRenderer fills, dropped when the scale changes and
 * trimmed by last use. Two timers animate the dashed outline and scroll while a drag is outside
 * the viewport.
 */
#include "image/widgets/PictureView.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace qm {

namespace {

constexpr int kDragThreshold = 3;    // screen pixels before a press becomes a drag
constexpr int kHandleHalf = 3;       // handles are 7 x 7 screen pixels
constexpr int kEdgeTolerance = 4;    // how near an edge grabs it
// Phases run 0 to 7, one full dash period of the {4, 4} pattern drawn in paintEvent.
constexpr int kAntsIntervalMs = 100; // marching ants step
constexpr int kAutoScrollMs = 30;
// One wheel notch in Qt's angleDelta units; smaller deltas from fine-grained wheels are summed in
// wheelRemainder_ until they reach it.
constexpr int kWheelNotch = 120;

} // namespace

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("ImageEnVect");
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(tr("Picture"));
    setAccessibleDescription(tr("Select a region to recognize a limited area"));
    // Every pixel is painted here, white around the picture.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    // Tracking is needed so that moves without a pressed button reach mouseMoveEvent and
    // updateCursor can show the resize shapes over edges.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::CrossCursor);
    // Null makes the view create and observe its own document, and the first documentChanged sets
    // the renderer and layout.
    setDocument(nullptr);

    antsTimer_.setInterval(kAntsIntervalMs);
    connect(&antsTimer_, &QTimer::timeout, this, [this] {
        antsPhase_ = (antsPhase_ + 1) % 8;
        // An invalid old outline means only the current outline's band is repainted for the next
        // dash phase.
        updateSelectionOutline(QRect());
    });
    scrollTimer_.setInterval(kAutoScrollMs);
    connect(&scrollTimer_, &QTimer::timeout, this, &PictureView::autoScroll);
}

PictureView::~PictureView() {
    // The view's own document is destroyed with ownDoc_, so its observer is only removed from a
    // document given from outside.
    if (doc_ != ownDoc_.get())
        doc_->removeObserver(observerId_);
}

// --- document --------------------------------------------------------------

void PictureView::setDocument(PictureDoc* doc) {
    if (!doc) {
        if (!ownDoc_)
            ownDoc_ = std::make_unique<PictureDoc>();
        doc = ownDoc_.get();
    }
    if (doc == doc_)
        return;
    if (doc_)
        doc_->removeObserver(observerId_);
    doc_ = doc;
    // The observer runs for every change, whoever makes it, so the view never has to be told
    // separately.
    observerId_ = doc_->addObserver([this](PictureDoc::Changes c) { documentChanged(c); });
    // Both flags force a full render and outline refresh for the newly shown document.
    documentChanged(PictureDoc::PictureChanged | PictureDoc::SelectionChanged);
}

void PictureView::documentChanged(PictureDoc::Changes changes) {
    if (changes & PictureDoc::PictureChanged) {
        renderer_.setPicture(&doc_->picture());
        clearTiles();
        refreshLayout();
        viewport()->update();
    }
    if (changes & PictureDoc::SelectionChanged) {
        const std::optional<PixelRect> now =
            doc_->hasSelection() ? std::optional(doc_->selection()) : std::nullopt;
        // The document can report a selection change that leaves the rectangle as drawn; then
        // nothing is repainted or signalled.
        if (now == shownSelection_)
            return;
        // The old outline is taken before shownSelection_ is replaced, so the stale band can still
        // be repainted away.
        const QRect old = shownSelection_ ? outlineInViewport(*shownSelection_) : QRect();
        shownSelection_ = now;
        updateSelectionOutline(old);
        updateAntsTimer();
        emit selectionChanged();
    }
}

// --- geometry --------------------------------------------------------------

zoom::ViewFrame PictureView::viewFrame() const {
    const QRect inner = contentsRect();
    // Scroll bar sizes from their size hints let the layout decide whether bars are needed even
    // when none is shown yet.
    return {inner.width(), inner.height(), verticalScrollBar()->sizeHint().width(),
            horizontalScrollBar()->sizeHint().height()};
}

zoom::Origin PictureView::origin() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void PictureView::applyLayout(const zoom::Layout& layout, zoom::Origin origin) {
    // While set, resizeEvent and scrollContentsBy do nothing, since the range and value changes
    // below can cause both, and the update at the end repaints everything.
    settingLayout_ = true;
    layout_ = layout;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setPageStep(std::max(1, layout.clientWidth));
    // A single step is a twentieth of the client size, at least 1: a 600-pixel client scrolls 30
    // pixels per arrow step.
    h->setSingleStep(std::max(1, layout.clientWidth / 20));
    h->setRange(0, layout.maxX);
    h->setValue(origin.x);
    v->setPageStep(std::max(1, layout.clientHeight));
    v->setSingleStep(std::max(1, layout.clientHeight / 20));
    v->setRange(0, layout.maxY);
    v->setValue(origin.y);
    settingLayout_ = false;
    viewport()->update();
}

void PictureView::refreshLayout() {
    const zoom::Layout l =
        zoom::layoutFor(viewFrame(), picture().width(), picture().height(), zoom_);
    const zoom::Origin o = origin();
    // The old scroll position is clamped into the new range: maxX falling from 500 to 200 moves x
    // 350 to 200.
    applyLayout(l, {std::clamp(o.x, 0, l.maxX), std::clamp(o.y, 0, l.maxY)});
}

QRect PictureView::pictureRectInViewport() const {
    const zoom::Origin o = origin();
    // The offset centres a picture smaller than the view; subtracting the scroll position gives
    // viewport coordinates, for example offset 40 and scroll 0 place the picture at x 40.
    return {layout_.offsetX - o.x, layout_.offsetY - o.y, layout_.contentWidth,
            layout_.contentHeight};
}

selection::Placement PictureView::placement() const {
    const QRect pic = pictureRectInViewport();
    return {pic.x(), pic.y(), zoom_};
}

QRect PictureView::outlineInViewport(const PixelRect& selection) const {
    const selection::Outline o = selection::outlineOf(selection, placement());
    return QRect(QPoint(o.left, o.top), QPoint(o.right, o.bottom));
}

QRect PictureView::selectionRectInViewport() const {
    return hasSelection() ? outlineInViewport(selection()) : QRect();
}

QPoint PictureView::pictureAt(const QPoint& p) const {
    if (picture().isEmpty())
        return {};
    const selection::Pixel px =
        selection::pixelAt(p.x(), p.y(), placement(), picture().width(), picture().height());
    return {px.x, px.y};
}

// --- zoom ------------------------------------------------------------------

void PictureView::setZoom(double zoom) {
    if (zoom <= 0 || zoom == zoom_)
        return;
    if (!picture().isEmpty())
        zoom = std::min(zoom, zoom::maxZoom(picture().width(), picture().height()));
    if (zoom == zoom_)
        return;
    // An explicit zoom replaces a fit still waiting for the first show.
    fitOnShow_ = false;
    const zoom::Layout after =
        zoom::layoutFor(viewFrame(), picture().width(), picture().height(), zoom);
    // The origin is derived from the old layout and zoom before zoom_ changes, which keeps the
    // same picture point under the centre.
    const zoom::Origin o = zoom::originAfterZoom(layout_, origin(), zoom_, after, zoom);
    zoom_ = zoom;
    applyLayout(after, o);
    emit zoomChanged(zoom_);
}

void PictureView::fitWhole() {
    if (picture().width() <= 0 || picture().height() <= 0)
        return;
    const zoom::ViewFrame f = viewFrame();
    // Scroll bars off first: the fit is taken from the whole inner area.
    zoom::Layout bare = layout_;
    bare.hbar = bare.vbar = false;
    bare.clientWidth = f.innerWidth;
    bare.clientHeight = f.innerHeight;
    // layout_ is replaced before setZoom, so the origin that setZoom derives starts from a layout
    // without scroll bars.
    layout_ = bare;
    setZoom(zoom::wholeFitZoom(f.innerWidth, f.innerHeight, picture().width(), picture().height()));
    // setZoom returns early when the zoom is unchanged; this call then still replaces the bare
    // layout with the real one.
    refreshLayout();
    // Before the first show the view has no real size yet; fit again then.
    fitOnShow_ = !isVisible();
}

void PictureView::fitWidth() {
    if (picture().width() <= 0 || picture().height() <= 0)
        return;
    // Painting held off between the two passes; one repaint at the end.
    viewport()->setUpdatesEnabled(false);
    setZoom(100.0 * layout_.clientWidth / picture().width());
    // The first pass may add or remove the vertical scroll bar, changing clientWidth; the second
    // pass fits the new width. A client of 800 and a picture 1600 wide gives 50.
    setZoom(100.0 * layout_.clientWidth / picture().width());
    viewport()->setUpdatesEnabled(true);
    viewport()->update();
}

double PictureView::outerFitZoom() const {
    // Uses the widget's outer size, frame and scroll bars included, not the client area.
    return zoom::wholeFitZoom(width(), height(), picture().width(), picture().height());
}

void PictureView::stepZoom(bool enlarge) {
    setZoom(zoom::ladderStep(zoom_, enlarge, outerFitZoom()));
}

void PictureView::wheelEvent(QWheelEvent* event) {
    // Away from the user zooms out, towards the user zooms in.
    wheelRemainder_ += event->angleDelta().y();
    while (std::abs(wheelRemainder_) >= kWheelNotch) {
        const bool away = wheelRemainder_ > 0;
        wheelRemainder_ += away ? -kWheelNotch : kWheelNotch;
        const int step = zoom::wheelStep(zoom_);
        // Each full notch makes one step; the sign of the remainder is kept, so two deltas of 60
        // make one step and the remainder returns to 0.
        setZoom(away ? zoom_ - step : zoom_ + step);
    }
    event->accept();
}

// --- selection -------------------------------------------------------------

void PictureView::updateSelectionOutline(const QRect& oldOutline) {
    // The margin covers the 7 x 7 handles and the pen around each edge.
    const int m = kHandleHalf + 2;
    auto band = [m](const QRect& r) {
        QRegion outer(r.adjusted(-m, -m, m, m));
        const QRect inner = r.adjusted(m, m, -m, -m);
        // Only a band along the outline is repainted: a 100 x 80 outline dirties 110 x 90 minus
        // the inner 90 x 70, or the whole outer rectangle when the inner one would be empty.
        return inner.isValid() ? outer.subtracted(QRegion(inner)) : outer;
    };
    QRegion dirty;
    if (oldOutline.isValid())
        dirty += band(oldOutline);
    if (hasSelection())
        dirty += band(selectionRectInViewport());
    viewport()->update(dirty);
}

void PictureView::updateAntsTimer() {
    if (hasSelection() && isVisible())
        antsTimer_.start();
    else
        antsTimer_.stop();
}

int PictureView::hitTest(const QPoint& p) const {
    if (!hasSelection())
        return selection::None;
    return selection::edgesAt(selection::outlineOf(selection(), placement()), p.x(), p.y(),
                              kEdgeTolerance);
}

void PictureView::updateCursor(const QPoint& p) {
    Qt::CursorShape shape = Qt::CrossCursor;
    using namespace selection;
    // The edge flags from hitTest pick the cursor; no hit or any other combination keeps the
    // cross.
    switch (hitTest(p)) {
    case Left | Top:
    case Right | Bottom:
        shape = Qt::SizeFDiagCursor;
        break;
    case Right | Top:
    case Left | Bottom:
        shape = Qt::SizeBDiagCursor;
        break;
    case Left:
    case Right:
        shape = Qt::SizeHorCursor;
        break;
    case Top:
    case Bottom:
        shape = Qt::SizeVerCursor;
        break;
    case All:
        shape = Qt::SizeAllCursor;
        break;
    default:
        break;
    }
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
}

void PictureView::setSelectable(bool on) {
    selectable_ = on;
    // Turning it on, or off while idle, needs no more; turning it off mid-drag ends the drag and
    // leaves the selection as it stands.
    if (on || drag_ == Drag::None)
        return;
    drag_ = Drag::None;
    scrollTimer_.stop();
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || picture().isEmpty() || !selectable_) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    pressPos_ = lastMousePos_ = pos;
    // The edges under the press decide, once the drag starts, whether it adjusts the selection or
    // draws a new one.
    dragEdges_ = hitTest(pos);
    dragStart_ = selection();
    anchor_ = pictureAt(pos);
    const QRect pic = pictureRectInViewport();
    const double s = zoom_ / 100.0;
    // The grab offset is in picture pixels: at zoom 200, with the press at x 150, the picture at x
    // 50 and the selection's left at 20, it is 100 / 2 - 20 = 30.
    grabOffset_ = QPointF((pos.x() - pic.x()) / s - dragStart_.left,
                          (pos.y() - pic.y()) / s - dragStart_.top);
    drag_ = Drag::Pending;
    event->accept();
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    lastMousePos_ = pos;
    if (drag_ == Drag::None) {
        updateCursor(pos);
        return;
    }
    if (drag_ == Drag::Pending) {
        // Movement under 3 screen pixels, counted as |dx| + |dy|, stays a click: (1, 1) is 2 and
        // not a drag, (2, 1) is 3 and starts one.
        if ((pos - pressPos_).manhattanLength() < kDragThreshold)
            return;
        drag_ = dragEdges_ == selection::None ? Drag::Create : Drag::Adjust;
    }
    dragTo(pos);
    // Outside the viewport the timer keeps scrolling and dragging even without further mouse
    // moves.
    if (viewport()->rect().contains(pos))
        scrollTimer_.stop();
    else if (!scrollTimer_.isActive())
        scrollTimer_.start();
    event->accept();
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || drag_ == Drag::None) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // A click without a drag changes nothing: the click that only gives the
    // picture the focus must not widen the next recognition to the whole page.
    drag_ = Drag::None;
    scrollTimer_.stop();
    updateCursor(event->position().toPoint());
    event->accept();
}

void PictureView::dragTo(const QPoint& pos) {
    const QPoint c = pictureAt(pos);
    const selection::Pixel at{c.x(), c.y()};
    if (drag_ == Drag::Create) {
        setSelection(selection::spanned({anchor_.x(), anchor_.y()}, at));
    } else if (dragEdges_ == selection::All) {
        const QRect pic = pictureRectInViewport();
        const double s = zoom_ / 100.0;
        // The fractional position minus the grab offset keeps the grabbed picture point under the
        // mouse; moved is given the picture size.
        setSelection(selection::moved(dragStart_, (pos.x() - pic.x()) / s - grabOffset_.x(),
                                      (pos.y() - pic.y()) / s - grabOffset_.y(), picture().width(),
                                      picture().height()));
    } else {
        setSelection(selection::adjusted(dragStart_, dragEdges_, at));
    }
}

void PictureView::autoScroll() {
    if (drag_ != Drag::Create && drag_ != Drag::Adjust) {
        scrollTimer_.stop();
        return;
    }
    const QRect vp = viewport()->rect();
    const QPoint p = lastMousePos_;
    // The distance past an edge is the scroll per tick: the mouse at x -12 scrolls 12 pixels left
    // every 30 ms.
    const int dx = p.x() < vp.left()    ? p.x() - vp.left()
                   : p.x() > vp.right() ? p.x() - vp.right()
                                        : 0;
    const int dy = p.y() < vp.top()      ? p.y() - vp.top()
                   : p.y() > vp.bottom() ? p.y() - vp.bottom()
                                         : 0;
    if (dx == 0 && dy == 0) {
        scrollTimer_.stop();
        return;
    }
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
    // The same mouse point now lies over other picture pixels, so the selection follows the
    // scrolled content.
    dragTo(p);
}

// --- painting and events ---------------------------------------------------

namespace {
// A length in screen pixels as device pixels, rounded out (or down), kept
// within int: the zoomed picture may already be near the limit.
int devicePixels(int logical, double ratio, bool roundUp = true) {
    const double d = roundUp ? std::ceil(logical * ratio) : std::floor(logical * ratio);
    // ceil(101 x 1.5) gives 152; the clamp to half the int range leaves room for the later
    // arithmetic.
    return int(std::clamp(d, double(INT_MIN / 2), double(INT_MAX / 2)));
}
} // namespace

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect pic = pictureRectInViewport();
    const double ratio = std::max(1.0, viewport()->devicePixelRatioF());
    for (const QRect& dirty : event->region()) {
        const QRect draw = dirty & pic;
        const QRegion background = QRegion(dirty).subtracted(QRegion(draw));
        for (const QRect& r : background)
            painter.fillRect(r, Qt::white);
        if (draw.isEmpty())
            continue;
        // The dirty part of the zoomed picture in device pixels.
        const QRect content = draw.translated(-pic.topLeft());
        // Left and top round down, and right and bottom come from the exclusive edge rounded up:
        // content 10 to 19 at ratio 1.5 gives device 15 to 29.
        const QRect device(QPoint(devicePixels(content.left(), ratio, false),
                                  devicePixels(content.top(), ratio, false)),
                           QPoint(devicePixels(content.right() + 1, ratio) - 1,
                                  devicePixels(content.bottom() + 1, ratio) - 1));
        for (int ty = device.top() / kTileSize; ty <= device.bottom() / kTileSize; ++ty) {
            for (int tx = device.left() / kTileSize; tx <= device.right() / kTileSize; ++tx) {
                const QImage& tile = tileAt(tx, ty, ratio);
                const QRect tileRect(tx * kTileSize, ty * kTileSize, tile.width(), tile.height());
                const QRect part = device & tileRect;
                if (part.isEmpty())
                    continue;
                // Device pixels are divided by the ratio back into viewport coordinates, so a
                // denser screen gets one device pixel per tile pixel.
                const QRectF target(QPointF(pic.topLeft()) + QPointF(part.topLeft()) / ratio,
                                    QSizeF(part.size()) / ratio);
                painter.drawImage(target, tile, QRectF(part.translated(-tileRect.topLeft())));
            }
        }
    }
    // Trimming after drawing means the tiles just used are the newest and are kept.
    trimTiles();
    if (!hasSelection())
        return;
    const QRect s = selectionRectInViewport();
    const QRect outline = s.adjusted(0, 0, -1, -1);
    painter.setPen(QPen(Qt::white, 0));
    // The white line under the black dashes keeps the outline visible on dark and light pictures
    // alike.
    painter.drawRect(outline);
    QPen ants(Qt::black, 0);
    ants.setDashPattern({4, 4});
    ants.setDashOffset(antsPhase_);
    painter.setPen(ants);
    painter.drawRect(outline);
    // Handles, where the rectangle is large enough on screen to hold them apart.
    if (s.width() >= 4 * kHandleHalf + 4 && s.height() >= 4 * kHandleHalf + 4) {
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::white);
        const int xs[] = {s.left(), (s.left() + s.right()) / 2, s.right()};
        const int ys[] = {s.top(), (s.top() + s.bottom()) / 2, s.bottom()};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (i != 1 || j != 1)
                    painter.drawRect(xs[i] - kHandleHalf, ys[j] - kHandleHalf, 2 * kHandleHalf,
                                     2 * kHandleHalf);
    }
}

const QImage& PictureView::tileAt(int tx, int ty, double ratio) {
    const double scale = zoom_ * ratio;
    // Tiles hold one scale, zoom times device ratio; any change of either makes all of them stale.
    if (tileZoom_ != scale) {
        clearTiles();
        tileZoom_ = scale;
    }
    // tx goes in the high 32 bits and ty in the low ones, one key per tile; used records the
    // access order for trimTiles.
    Tile& t = tiles_[(quint64(quint32(tx)) << 32) | quint32(ty)];
    t.used = ++tileClock_;
    if (t.image.isNull()) {
        const int x = tx * kTileSize, y = ty * kTileSize;
        // Edge tiles are cut to the content: with 300 device pixels, tile 2 starts at 256 and is
        // 44 wide.
        const int w = std::min(kTileSize, devicePixels(layout_.contentWidth, ratio) - x);
        const int h = std::min(kTileSize, devicePixels(layout_.contentHeight, ratio) - y);
        // Only full-size tiles come from the pool, since pooled images are all 128 x 128.
        if (w == kTileSize && h == kTileSize && !tilePool_.empty()) {
            t.image = std::move(tilePool_.back());
            tilePool_.pop_back();
        } else {
            t.image = QImage(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
        }
        renderer_.render(scale, x, y, t.image.width(), t.image.height(),
                         reinterpret_cast<std::uint32_t*>(t.image.bits()),
                         t.image.bytesPerLine() / 4);
    }
    return t.image;
}

void PictureView::clearTiles() {
    for (auto& [key, tile] : tiles_)
        if (tile.image.width() == kTileSize && tile.image.height() == kTileSize &&
            tilePool_.size() < 256)
            tilePool_.push_back(std::move(tile.image));
    tiles_.clear();
}

void PictureView::trimTiles() {
    // Room for twice the tiles a full view shows, so scrolling back finds them.
    const QSize vp = viewport()->size();
    const double ratio = std::max(1.0, viewport()->devicePixelRatioF());
    const std::size_t visible = std::size_t((int(vp.width() * ratio) / kTileSize + 2) *
                                            (int(vp.height() * ratio) / kTileSize + 2));
    // An 800 x 600 viewport at ratio 1 shows up to (6 + 2) x (4 + 2) = 48 tiles, so the floor of
    // 256 applies.
    const std::size_t budget = std::max<std::size_t>(256, 2 * visible);
    if (tiles_.size() <= budget)
        return;
    std::vector<quint64> ages;
    ages.reserve(tiles_.size());
    for (const auto& [key, tile] : tiles_)
        ages.push_back(tile.used);
    std::nth_element(ages.begin(), ages.begin() + std::ptrdiff_t(tiles_.size() - budget),
                     ages.end());
    // Each access gives a distinct used value, so erasing everything below the cut leaves exactly
    // budget tiles: with 300 tiles and budget 256, the 44 oldest go.
    const quint64 cut = ages[tiles_.size() - budget];
    std::erase_if(tiles_, [cut](const auto& kv) { return kv.second.used < cut; });
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (!settingLayout_)
        refreshLayout();
}

void PictureView::scrollContentsBy(int dx, int dy) {
    if (settingLayout_)
        return; // the caller repaints everything
    // Moves the pixels already drawn and repaints only the exposed strip, which the tile cache
    // then fills.
    viewport()->scroll(dx, dy);
}

void PictureView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (fitOnShow_) {
        fitOnShow_ = false;
        fitWhole();
    }
    // The ants only run while the view is visible and a selection exists.
    updateAntsTimer();
}

void PictureView::hideEvent(QHideEvent* event) {
    QAbstractScrollArea::hideEvent(event);
    updateAntsTimer();
}

void PictureView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    emit focusEntered();
}

void PictureView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    emit focusLeft();
}

} // namespace qm
