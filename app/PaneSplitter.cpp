/*
 * A custom handle follows a left-button drag with a rubber band line and resizes the panes only on
 * release, so the panes do not resize while the mouse moves. The line during the move and the
 * final drop both go through pictureWidthFor, which keeps the text pane at least kPaneMinimum wide
 * and snaps a narrow picture pane shut.
 */
#include "app/PaneSplitter.h"

#include <QMouseEvent>
#include <QSplitterHandle>

#include <algorithm>

namespace qm {

// With a total of 500, a request of 480 becomes 470 and a request of 20 snaps to 0. A total of 60
// or less always gives 0.
int pictureWidthFor(int requested, int total) {
    int width = std::min(requested, total - kPaneMinimum);
    if (width <= kPaneMinimum)
        width = 0;
    return std::max(width, 0);
}

namespace {

class Handle : public QSplitterHandle {
public:
    Handle(PaneSplitter* parent) : QSplitterHandle(Qt::Horizontal, parent), splitter_(parent) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton)
            return;
        // The press point inside the handle. positionOf subtracts it, so the line tracks the
        // handle's edge rather than the pointer.
        grabOffset_ = e->position().toPoint().x();
        dragging_ = true;
        splitter_->showDragLine(positionOf(e));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!dragging_)
            return;
        const int w = pictureWidthFor(positionOf(e), splitter_->panesWidth());
        splitter_->showDragLine(w);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!dragging_ || e->button() != Qt::LeftButton)
            return;
        dragging_ = false;
        splitter_->showDragLine(-1);
        splitter_->dropAt(positionOf(e));
    }

private:
    int positionOf(QMouseEvent* e) const {
        return mapTo(splitter_, e->position().toPoint()).x() - grabOffset_;
    }
    PaneSplitter* splitter_;
    int grabOffset_ = 0;
    bool dragging_ = false;
};

} // namespace

PaneSplitter::PaneSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("Splitter"));
    setHandleWidth(3);
    setChildrenCollapsible(true);
    setOpaqueResize(false);
}

QSplitterHandle* PaneSplitter::createHandle() {
    return new Handle(this);
}

int PaneSplitter::panesWidth() const {
    // Floored at 0 when the splitter is narrower than its handle.
    return std::max(0, width() - handleWidth());
}

int PaneSplitter::pictureWidth() const {
    return sizes().value(0);
}

void PaneSplitter::dropAt(int position) {
    const int total = panesWidth();
    const int w = pictureWidthFor(position, total);
    setSizes({w, total - w});
}

void PaneSplitter::showDragLine(int position) {
    setRubberBand(position);
}

} // namespace qm
