#include "app/MainWindow.h"

#include "app/ribbon/ItemNames.h"
#include "app/ribbon/RibbonItem.h"
#include "image/HistoryButtons.h"
#include "image/Intake.h"
#include "image/StatusLine.h"
#include "image/widgets/OpenPictureDialog.h"
#include "image/widgets/PictureView.h"
#include "text/Encoding.h"

#include <QFile>
#include <QLabel>

#include <utility>

namespace names = qm::ribbon::names;

namespace {

// The load routine's view of the window: its picture view, buttons and status line.
class WindowIntake final : public qm::IntakeTarget {
public:
    explicit WindowIntake(TMainForm& form) : form_(form) {}
    void removeSelection() override { form_.ImageEnVect->removeSelection(); }
    const qm::Picture& picture() const override { return form_.ImageEnVect->picture(); }
    void setPicture(qm::Picture picture) override {
        form_.ImageEnVect->setPicture(std::move(picture));
    }
    qm::PictureHistory& history() override { return form_.ImageEnVect->history(); }
    int pageIndex() const override { return form_.ImageEnVect->pageIndex(); }
    void fitWhole() override { form_.ImageEnVect->fitWhole(); }
    void updateUndoRedoButtons() override { form_.UpdateUndoRedoButtons(); }
    void setStatusLine(const std::string& text) override {
        form_.dxStatusBarPanel->setText(QString::fromStdString(text));
    }

private:
    TMainForm& form_;
};

} // namespace

void TMainForm::LoadImageFile(const QString& fileName) {
    WindowIntake target(*this);
    qm::loadImageFileInto(target, QFile::encodeName(fileName).toStdString());
}

void TMainForm::PastePicture(qm::Picture picture) {
    WindowIntake target(*this);
    qm::takeInPicture(target, std::move(picture));
    FFileName.clear(); // a pasted picture has no file name
}

void TMainForm::UpdateUndoRedoButtons() {
    const qm::PictureHistory& history = ImageEnVect->history();
    auto apply = [this](const char* name, const qm::HistoryButtonState& state) {
        qm::ribbon::RibbonItem& button = item(name);
        button.setHint(QString::fromStdString(state.hint));
        button.setEnabled(state.enabled);
    };
    apply(names::dxBarLargeButtonUndo, qm::undoButtonState(history));
    apply(names::dxBarLargeButtonRedo, qm::redoButtonState(history));
}

void TMainForm::WriteStatusLine() {
    const qm::Picture& p = ImageEnVect->picture();
    if (p.isEmpty())
        return; // nothing shown yet: the line stays empty until the first intake
    dxStatusBarPanel->setText(QString::fromStdString(qm::statusLineText(p.width(), p.height())));
}

void TMainForm::dxBarButtonOpenClick() {
    const auto choice = qm::pictureOpenPrompt().ask(this);
    if (!choice)
        return; // cancelled: the page index stays as it was
    OpenPictureFile(choice->fileName, choice->pageIndex);
}

void TMainForm::OpenPictureFile(const QString& fileName, int pageIndex) {
    ImageEnVect->setPageIndex(pageIndex);
    // The name goes through the system's 8-bit text, as every file name does.
    const qm::text::TextCodec8& codec = qm::text::systemCodec();
    const QString name = codec.decode(codec.encode(fileName));
    if (name.isEmpty())
        return;
    FFileName = name;
    LoadImageFile(FFileName);
}
