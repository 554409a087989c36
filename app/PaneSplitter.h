#pragma once

#include <QSplitter>

namespace qm {

// Each pane beside the splitter keeps this much, or the picture pane snaps shut.
inline constexpr int kPaneMinimum = 30;

// The picture pane's width for a drag that asks for `requested` pixels out of
// `total` (both panes together): the text pane keeps kPaneMinimum, and a picture
// pane of kPaneMinimum or less snaps shut to 0.
int pictureWidthFor(int requested, int total);

// Two panes side by side; dragging the handle shows a line that follows the
// mouse, and the picture pane (the first) takes its new width on release.
class PaneSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit PaneSplitter(QWidget* parent = nullptr);

    // Drops the handle at this position (splitter coordinates) under the rule above.
    void dropAt(int position);
    int pictureWidth() const;
    int panesWidth() const;
    // The rubber band line while dragging; -1 takes it away.
    void showDragLine(int position);

protected:
    QSplitterHandle* createHandle() override;
};

} // namespace qm
