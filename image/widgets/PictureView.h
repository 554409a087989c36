#pragma once

#include "image/Geometry.h"
#include "image/Picture.h"
#include "image/PictureDoc.h"
#include "image/PictureHistory.h"
#include "image/PictureRenderer.h"
#include "image/SelectionMath.h"
#include "image/ZoomMath.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>

#include <memory>
#include <optional>
#include <unordered_map>

namespace qm {

// The picture view: shows a picture document at a zoom, centred where it is
// smaller than the view, and lets the user drag one rectangle selection on it.
// It repaints whenever the document changes, whoever changed it.
class PictureView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    ~PictureView() override;

    // The document shown: the view's own until it is given another (which
    // must outlive it or be replaced first); null goes back to its own.
    PictureDoc& document() { return *doc_; }
    const PictureDoc& document() const { return *doc_; }
    void setDocument(PictureDoc* doc);

    const Picture& picture() const { return doc_->picture(); }
    // Replaces the picture; zoom kept, a selection trimmed to it.
    void setPicture(Picture picture) { doc_->setPicture(std::move(picture)); }
    // For in-place changes of the picture's kind or rows; call pictureChanged() after.
    Picture& mutablePicture() { return doc_->pictureForEdit(); }
    void pictureChanged() { doc_->pictureEdited(); }

    double zoom() const { return zoom_; }
    // Ignored when <= 0 or unchanged; the picture point under the centre stays there.
    void setZoom(double zoom);
    void fitWhole();             // the whole picture into the view, scroll bars removed first
    void fitWidth();             // the width into the client area beside any vertical scroll bar
    void stepZoom(bool enlarge); // one step along the zoom ladder
    // The whole-picture zoom from the view's full outer size (the ladder's snap point).
    double outerFitZoom() const;

    bool hasSelection() const { return doc_->hasSelection(); }
    PixelRect selection() const { return doc_->selection(); }
    // Clamped to the picture; empty removes.
    void setSelection(const PixelRect& rect) { doc_->setSelection(rect); }
    void removeSelection() { doc_->removeSelection(); }
    // Whether the mouse draws a selection (off for previews, and while the
    // picture is being read). Turning it off ends a drag on the way.
    void setSelectable(bool on);

    PictureHistory& history() { return doc_->historyForEdit(); }
    const PictureHistory& history() const { return doc_->history(); }

    // The page or frame the next load reads from a file of several (0 = first).
    int pageIndex() const { return pageIndex_; }
    void setPageIndex(int index) { pageIndex_ = index < 0 ? 0 : index; }

    // Geometry, for the commands and for tests: scroll position in screen
    // pixels, the current layout, and where the picture sits in the viewport.
    zoom::Origin origin() const;
    const zoom::Layout& layout() const { return layout_; }
    QRect pictureRectInViewport() const;
    QRect selectionRectInViewport() const; // outline's pixels, inclusive edges as a QRect
    // Picture pixel under a viewport point, clamped into the picture.
    QPoint pictureAt(const QPoint& viewportPoint) const;

signals:
    void focusEntered();
    void focusLeft();
    void selectionChanged();
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Drag { None, Pending, Create, Adjust };

    zoom::ViewFrame viewFrame() const;
    void applyLayout(const zoom::Layout& layout, zoom::Origin origin);
    void refreshLayout(); // same zoom, origin kept within the range
    void documentChanged(PictureDoc::Changes changes);
    selection::Placement placement() const;
    QRect outlineInViewport(const PixelRect& selection) const;
    int hitTest(const QPoint& viewportPoint) const; // selection::Edge flags
    void updateCursor(const QPoint& viewportPoint);
    void dragTo(const QPoint& viewportPoint);
    void updateSelectionOutline(const QRect& oldOutline);
    void updateAntsTimer();
    void autoScroll();

    std::unique_ptr<PictureDoc> ownDoc_;
    PictureDoc* doc_ = nullptr;
    int observerId_ = 0;
    // The selection as last drawn, so its old outline can be repainted away.
    std::optional<PixelRect> shownSelection_;
    double zoom_ = 100.0;
    int pageIndex_ = 0;

    zoom::Layout layout_;
    bool settingLayout_ = false;
    bool fitOnShow_ = false;
    bool selectable_ = true;
    PictureRenderer renderer_;
    // Rendered tiles of the zoomed picture, so repaints and scrolling back
    // blit. Tiles are in device pixels, so a screen of twice the density
    // shows the picture at its own resolution rather than enlarged.
    struct Tile {
        QImage image;
        quint64 used = 0;
    };
    static constexpr int kTileSize = 128;
    const QImage& tileAt(int tx, int ty, double ratio);
    void clearTiles();
    void trimTiles();
    std::unordered_map<quint64, Tile> tiles_;
    std::vector<QImage> tilePool_; // full-size tiles kept for reuse, sparing fresh memory
    quint64 tileClock_ = 0;
    double tileZoom_ = -1; // zoom x device pixel ratio the tiles were drawn at

    Drag drag_ = Drag::None;
    int dragEdges_ = selection::None;
    QPoint pressPos_;
    QPoint anchor_;      // picture pixel where a new rectangle started
    QPointF grabOffset_; // for moves: picture point under the mouse minus rectangle origin
    PixelRect dragStart_;
    QPoint lastMousePos_;
    QTimer antsTimer_;
    QTimer scrollTimer_;
    int antsPhase_ = 0;
    int wheelRemainder_ = 0;
};

} // namespace qm
