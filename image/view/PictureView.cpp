/*
 * Holds a picture, its history, a zoom factor in percent and at most one rectangle selection kept
 * inside the picture's bounds, repainting the viewport and emitting signals when any of them
 * changes.
 */
#include "image/view/PictureView.h"

#include <QFocusEvent>
#include <QPainter>

namespace qm {

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("ImageEnVect");
    setFocusPolicy(Qt::StrongFocus);
    // The viewport paints its own white background.
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
}

PictureView::~PictureView() = default;

// The current selection is applied again so it is clamped to the new picture's size, and removed
// if nothing of it is left.
void PictureView::setPicture(Picture picture) {
    picture_ = std::move(picture);
    if (hasSelection_)
        setSelection(selection_);
    pictureChanged();
}

void PictureView::pictureChanged() { viewport()->update(); }

// Equal or non-positive values return early, so zoomChanged is only emitted on a real change.
void PictureView::setZoom(double zoom) {
    if (zoom <= 0 || zoom == zoom_)
        return;
    zoom_ = zoom;
    viewport()->update();
    emit zoomChanged(zoom_);
}

void PictureView::fitWhole() {}
void PictureView::fitWidth() {}
void PictureView::stepZoom(bool) {}

// A rectangle that is empty once clamped removes the selection; selectionChanged is emitted even
// when nothing changed.
void PictureView::setSelection(const PixelRect& rect) {
    const PixelRect r = rect.clampedTo(picture_.width(), picture_.height());
    hasSelection_ = !r.isEmpty();
    selection_ = hasSelection_ ? r : PixelRect{};
    viewport()->update();
    emit selectionChanged();
}

void PictureView::removeSelection() {
    hasSelection_ = false;
    selection_ = PixelRect{};
    viewport()->update();
    emit selectionChanged();
}

void PictureView::paintEvent(QPaintEvent*) {}

// The focus signals are emitted after the base class has handled the event.
void PictureView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    emit focusEntered();
}

void PictureView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    emit focusLeft();
}

} // namespace qm
