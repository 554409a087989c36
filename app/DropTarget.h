#pragma once

#include <QObject>

#include <functional>

class QMimeData;
class QWidget;

namespace qm {

// Lets a widget take pictures dropped on it: picture files or picture data
// are accepted (always as a copy, so a file manager never moves the file) and
// handed to `take`; any other drop goes on to the widget as before, so a text
// pane still inserts dropped text.
class DropTarget : public QObject {
public:
    DropTarget(QWidget* widget, std::function<void(const QMimeData*)> take);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // While inactive, pictures are not taken: the drop goes to the widget as
    // any other would.
    void setActive(bool active);
    bool isActive() const { return active_; }

private:
    std::function<void(const QMimeData*)> take_;
    bool active_ = true;
    bool current_ = false; // the drag now over the widget brings a picture
};

} // namespace qm
