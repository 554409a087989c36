// What the window lets the user do while the engine reads: look, scroll, zoom,
// copy, save and export; nothing that would change the picture, the selection
// or the text, and no second reading.
#include "app/DropTarget.h"
#include "app/MainWindow.h"
#include "app/RecognitionProgress.h"
#include "app/ribbon/ItemNames.h"
#include "app/ribbon/Ribbon.h"
#include "image/widgets/PictureView.h"
#include "ocr/BackgroundWait.h"

#include <QPlainTextEdit>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>
#include <iterator>

namespace names = qm::ribbon::names;

namespace {

// Every other item is off while the engine reads, so one added later is too
// until it is known to be harmless.
constexpr const char* kUsableWhileReading[] = {
    names::dxBarLargeButtonFitImage,
    names::dxBarButtonFitWidth,
    names::dxBarLargeButtonEnlarge,
    names::dxBarLargeButtonReduce,
    names::dxBarSubItemSelection, // the menu; its entries go by their own rows
    names::dxBarLargeButtonCopyimageselection,
    names::dxBarLargeButtonCopyallTextstoClipboard,
    names::dxBarLargeButtonSaveText,
    names::dxBarLargeButtonExportText,
    names::dxBarSubItemLanguage, // it chooses for the next reading
    names::dxBarButtonHelp,
    names::dxBarButtonTour,
    names::dxBarLargeButtonHomepage,
};

bool usableWhileReading(const QString& item) {
    return std::any_of(std::begin(kUsableWhileReading), std::end(kUsableWhileReading),
                       [&](const char* name) { return item == QLatin1String(name); });
}

} // namespace

void TMainForm::wireReading() {
    reading_ = new qm::ocr::BackgroundWait(this);
    progress_ = new qm::RecognitionProgress(statusBar());
    statusBar()->addPermanentWidget(progress_);
    cancelKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelKey_->setEnabled(false);
    connect(cancelKey_, &QShortcut::activated, this, &TMainForm::CancelRecognition);
    connect(progress_, &qm::RecognitionProgress::cancelRequested, this,
            &TMainForm::CancelRecognition);
    connect(reading_, &qm::ocr::BackgroundWait::started, this, &TMainForm::BeginReading);
    connect(reading_, &qm::ocr::BackgroundWait::progressed, progress_,
            &qm::RecognitionProgress::setPercent);
    connect(reading_, &qm::ocr::BackgroundWait::pageProgressed, progress_,
            &qm::RecognitionProgress::setPage);
    connect(reading_, &qm::ocr::BackgroundWait::finished, this, &TMainForm::EndReading);
}

void TMainForm::BeginReading() {
    heldItems_.clear();
    for (qm::ribbon::RibbonItem* i : Ribbon->items()) {
        if (usableWhileReading(i->name()))
            continue;
        heldItems_.emplace_back(i, i->isEnabled());
        i->setEnabled(false);
    }
    MemoDoc->setReadOnly(true);
    ImageEnVect->setSelectable(false);
    pasteKey_->setEnabled(false);
    for (qm::DropTarget* d : dropTargets_)
        d->setActive(false);
    progress_->start();
    cancelKey_->setEnabled(true);
}

void TMainForm::EndReading() {
    cancelKey_->setEnabled(false);
    progress_->stop();
    for (qm::DropTarget* d : dropTargets_)
        d->setActive(true);
    pasteKey_->setEnabled(true);
    ImageEnVect->setSelectable(true);
    MemoDoc->setReadOnly(false);
    for (auto& [item, enabled] : heldItems_)
        item->setEnabled(enabled);
    heldItems_.clear();
}
