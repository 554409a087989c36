#pragma once

#include "image/Geometry.h"
#include "image/Picture.h"
#include "image/PictureHistory.h"

#include <QAbstractScrollArea>

namespace qm {

// The picture view: shows the picture at a zoom, centred where it is smaller
// than the view, and lets the user drag one rectangle selection on it.
// It also holds the picture history, as the picture commands work through it.
class PictureView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    ~PictureView() override;

    const Picture& picture() const { return picture_; }
    // Replaces the picture and repaints; zoom kept, a selection trimmed to it.
    void setPicture(Picture picture);
    // For in-place changes of the picture's kind or rows; call pictureChanged() after.
    Picture& mutablePicture() { return picture_; }
    void pictureChanged();

    double zoom() const { return zoom_; }
    // Ignored when <= 0 or unchanged; the picture point under the centre stays there.
    void setZoom(double zoom);
    void fitWhole(); // the whole picture into the view, scroll bars removed first
    void fitWidth(); // the width into the client area beside any vertical scroll bar
    void stepZoom(bool enlarge); // one step along the zoom ladder

    bool hasSelection() const { return hasSelection_; }
    PixelRect selection() const { return selection_; }
    void setSelection(const PixelRect& rect); // clamped to the picture; empty removes
    void removeSelection();

    PictureHistory& history() { return history_; }
    const PictureHistory& history() const { return history_; }

signals:
    void focusEntered();
    void focusLeft();
    void selectionChanged();
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Picture picture_;
    double zoom_ = 100.0;
    bool hasSelection_ = false;
    PixelRect selection_;
    PictureHistory history_;
};

} // namespace qm
