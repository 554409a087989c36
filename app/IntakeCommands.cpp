#include "app/MainWindow.h"

#include "app/ErrorReport.h"
#include "app/ribbon/ItemNames.h"
#include "app/ribbon/RibbonItem.h"
#include "image/HistoryButtons.h"
#include "image/Intake.h"
#include "image/StatusLine.h"
#include "image/formats/LoadOperation.h"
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

// The reason as a sentence of its own; libraries give theirs in lower case
// and without a full stop.
QString reasonSentence(const std::string& reason) {
    QString text = QString::fromUtf8(reason).trimmed();
    if (text.isEmpty())
        return text;
    text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('!')) &&
        !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('.');
    return text;
}

// The box's text for a file that yields no picture: its full path, then the
// reason as a second sentence when there is one.
QString unreadablePictureText(const QString& fullPath, const std::string& reason) {
    QString text = QStringLiteral("%1 cannot read \"%2\" as a picture.")
                       .arg(QLatin1String(qm::kApplicationTitle), fullPath);
    if (const QString why = reasonSentence(reason); !why.isEmpty())
        text += QLatin1Char(' ') + why;
    return text;
}

} // namespace

void TMainForm::LoadImageFile(const QString& fileName) {
    WindowIntake target(*this);
    const std::string name = QFile::encodeName(fileName).toStdString();
    const qm::FileIntake intake = qm::loadImageFileInto(target, name);
    // Said here rather than in the load, so every way in (start-up, Open,
    // command line, drop, paste of a file) tells the user alike.
    if (!intake.read)
        qm::showInformation(
            unreadablePictureText(QFile::decodeName(qm::fullPath(name).c_str()), intake.reason));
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
