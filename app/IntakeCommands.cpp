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
    const std::string name = QFile::encodeName(fileName).toStdString();
    const qm::FileIntake intake =
        qm::loadImageFileInto(ImageEnVect->document(), name, ImageEnVect->pageIndex());
    if (intake.read) {
        ShowTakenInPicture();
        return;
    }
    // Said here rather than in the load, so every way in (start-up, Open,
    // command line, drop, paste of a file) tells the user alike.
    qm::showInformation(
        unreadablePictureText(QFile::decodeName(qm::fullPath(name).c_str()), intake.reason));
}

void TMainForm::PastePicture(qm::Picture picture) {
    qm::takeInPicture(ImageEnVect->document(), std::move(picture));
    ShowTakenInPicture();
    FFileName.clear(); // a pasted picture has no file name
}

void TMainForm::ShowTakenInPicture() {
    ImageEnVect->fitWhole();
    UpdateUndoRedoButtons();
    WriteStatusLine();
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
