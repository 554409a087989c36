/*
 * Hooks picture drops on one widget through an event filter. The constructor installs it, and
 * eventFilter claims a drag on DragEnter when copying is offered and bringsPicture approves its
 * data. That claim, held in current_, decides the later DragMove, DragLeave and Drop events until
 * the drop hands the data to take_.
 */
#include "app/DropTarget.h"

#include "app/IncomingPicture.h"

#include <QDropEvent>
#include <QWidget>

namespace qm {

DropTarget::DropTarget(QWidget* widget, std::function<void(const QMimeData*)> take)
    : QObject(widget), take_(std::move(take)) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

void DropTarget::setActive(bool active) {
    active_ = active;
    // Forgetting the current drag means a drag already under way is judged again on Drop.
    current_ = false;
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (!active_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        // Decided once per drag: the data may come from another program.
        current_ = (e->possibleActions() & Qt::CopyAction) && bringsPicture(e->mimeData());
        if (!current_)
            return false;
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return true;
    }
    case QEvent::DragMove: {
        if (!current_)
            return false;
        auto* e = static_cast<QDragMoveEvent*>(event);
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return true;
    }
    case QEvent::DragLeave:
        if (!current_)
            return false;
        current_ = false;
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // A drop whose drag was not claimed, for instance one begun before setActive(true), still
        // counts if its data brings a picture.
        if (!current_ && !bringsPicture(e->mimeData()))
            return false;
        current_ = false;
        e->setDropAction(Qt::CopyAction);
        e->accept();
        take_(e->mimeData());
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace qm
