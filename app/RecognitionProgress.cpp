/*
 * A status bar widget with a 0–100 bar and a Cancel button that only emits cancelRequested; it
 * starts hidden. Callers run start, then setPercent or setPage updates, optionally stopping, and
 * finally stop; start resets what stopping changed.
 */
#include "app/RecognitionProgress.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

namespace qm {

namespace {
constexpr int kBarWidth = 200;
} // namespace

RecognitionProgress::RecognitionProgress(QWidget* parent)
    : QWidget(parent), bar_(new QProgressBar(this)), cancel_(new QPushButton(this)) {
    setObjectName(QStringLiteral("RecognitionProgress"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(6);

    bar_->setObjectName(QStringLiteral("RecognitionProgressBar"));
    bar_->setAccessibleName(QStringLiteral("Recognition progress"));
    bar_->setRange(0, 100);
    bar_->setFixedWidth(kBarWidth);
    bar_->setTextVisible(true);
    layout->addWidget(bar_);

    cancel_->setObjectName(QStringLiteral("RecognitionCancel"));
    cancel_->setText(QStringLiteral("Cancel"));
    cancel_->setAccessibleName(QStringLiteral("Cancel recognition"));
    cancel_->setToolTip(QStringLiteral("Stop the recognition (Esc)"));
    // A click must not take the focus from the pane the user works in.
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->setAutoDefault(false);
    layout->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &RecognitionProgress::cancelRequested);

    hide();
}

void RecognitionProgress::start() {
    // Clears an earlier cancel so page updates show again.
    stopping_ = false;
    bar_->setFormat(QStringLiteral("%p%"));
    bar_->setValue(0);
    cancel_->setEnabled(true);
    show();
}

void RecognitionProgress::setPercent(int percent) {
    bar_->setValue(percent);
}

void RecognitionProgress::setPage(int index, int count, int percent) {
    // A zero count would divide by zero, and after stopping the label keeps saying so.
    if (count <= 0 || stopping_)
        return;
    bar_->setFormat(QStringLiteral("Page %1 of %2: %p%").arg(index + 1).arg(count));
    // Page index 1 of 4 at 50 % gives (100 + 50) / 4 = 37.
    bar_->setValue((index * 100 + percent) / count);
}

void RecognitionProgress::stopping() {
    stopping_ = true;
    bar_->setFormat(QStringLiteral("Stopping…"));
    // The button stays off until start enables it again.
    cancel_->setEnabled(false);
}

void RecognitionProgress::stop() {
    // Leaves the bar and the button as they are; start resets both.
    hide();
}

} // namespace qm
