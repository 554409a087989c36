#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

namespace qm {

// The status bar's sign of a running recognition: how far the engine is, and
// a button to stop it. Hidden while nothing is read.
class RecognitionProgress : public QWidget {
    Q_OBJECT
public:
    explicit RecognitionProgress(QWidget* parent = nullptr);

    void start(); // shows it at 0 %
    void setPercent(int percent);
    // A reading over several pages: page `index` (from 0) of `count`, the
    // engine at `percent` of it; the bar goes over all pages.
    void setPage(int index, int count, int percent);
    // A cancel was asked for: the engine stops at its next check, which on a
    // large page may be a moment away; the bar says so and the button is off.
    void stopping();
    void stop(); // hides it

    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    void cancelRequested();

private:
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool stopping_ = false;
};

} // namespace qm
