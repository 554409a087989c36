/*
 * Builds the save-file dialog and the overwrite confirmation for saving text. FileDialogSave::run
 * configures the shared dialog on every run and preselects the name stored on the dialog by the
 * previous accepted run. After a new accepted run it stores the chosen name, once passed through
 * withTextExtension. The overwrite box is built by makeOverwriteBox, run modally by
 * MessageBoxOverwritePrompt::ask, and read back into an OverwriteAnswer by overwriteAnswerOf.
 */
#include "text/widgets/SaveDialogs.h"

#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVariant>

namespace qm::text {

namespace {

// A dynamic property on the QFileDialog, so the remembered name outlives each FileDialogSave and
// is shared by all that wrap the same dialog.
constexpr char kRememberedName[] = "qmRememberedFileName";

// Puts a box in the middle of its screen once it has its final size; a
// dialog with a parent would otherwise centre over the parent.
class CentreOnScreen final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* widget = static_cast<QWidget*>(watched);
            if (const QScreen* screen = widget->screen()) {
                const QRect area = screen->availableGeometry();
                const QSize size = widget->frameGeometry().size();
                widget->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
            }
        }
        // Never consumes the event: the box still shows normally, only moved.
        return false;
    }
};

} // namespace

void configureTextSaveDialog(QFileDialog& dialog) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Text Files (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setSizeGripEnabled(true);
}

FileDialogSave::FileDialogSave(QFileDialog& dialog) : dialog_(dialog) {}

QString FileDialogSave::rememberedName(const QFileDialog& dialog) {
    return dialog.property(kRememberedName).toString();
}

std::optional<QString> FileDialogSave::run() {
    configureTextSaveDialog(dialog_);
    dialog_.selectNameFilter(QStringLiteral("Text Files (*.txt)"));
    const QString remembered = rememberedName(dialog_);
    if (!remembered.isEmpty())
        dialog_.selectFile(remembered);
    // Cancelling or closing the dialog yields no name.
    if (dialog_.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog_.selectedFiles();
    // An accepted dialog with no chosen file is treated like a cancel.
    if (files.isEmpty() || files.front().isEmpty())
        return std::nullopt;
    const QString name = withTextExtension(files.front());
    dialog_.setProperty(kRememberedName, name);
    return name;
}

std::unique_ptr<QMessageBox> makeOverwriteBox(QWidget* parent, const QString& fileName) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QStringLiteral("Confirm"));
    box->setIcon(QMessageBox::Question);
    box->setText(QStringLiteral("OK to overwrite %1").arg(fileName));
    box->setTextFormat(Qt::PlainText);
    QPushButton* yes = box->addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    box->addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(yes);
    box->setEscapeButton(cancel);
    // The filter is parented to the box, so it is destroyed with it.
    box->installEventFilter(new CentreOnScreen(box.get()));
    return box;
}

OverwriteAnswer overwriteAnswerOf(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    // A box never answered has no clicked button, and that counts as Cancel.
    if (!clicked)
        return OverwriteAnswer::Cancel;
    // Any role other than Yes or No, including RejectRole, maps to Cancel.
    switch (box.buttonRole(const_cast<QAbstractButton*>(clicked))) {
    case QMessageBox::YesRole:
        return OverwriteAnswer::Yes;
    case QMessageBox::NoRole:
        return OverwriteAnswer::No;
    default:
        return OverwriteAnswer::Cancel;
    }
}

OverwriteAnswer MessageBoxOverwritePrompt::ask(const QString& fileName) {
    const auto box = makeOverwriteBox(parent_, fileName);
    // Modal; the box is freed when ask returns.
    box->exec();
    return overwriteAnswerOf(*box);
}

} // namespace qm::text
