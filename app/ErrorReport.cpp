/*
 * Routes messages to the user through one swappable MessageBoxes instance and turns exceptions
 * into error boxes. The real implementation runs modal QMessageBox dialogs owned by the active
 * modal widget or the active window; setMessageBoxes swaps in another implementation, and nullptr
 * goes back to the real one. reportException rethrows the stored exception to pick its message,
 * stays silent for AbortError, and shows the result through messageBoxes().
 * ReportingApplication::notify applies this to exceptions leaving any event handler.
 */
#include "app/ErrorReport.h"

#include "base/Error.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <new>

namespace qm {

namespace {

class RealMessageBoxes final : public MessageBoxes {
public:
    void show(QWidget* parent, Icon icon, const QString& caption, const QString& text) override {
        // Any icon besides Critical and Question shows as Information.
        const QMessageBox::Icon i = icon == Icon::Critical   ? QMessageBox::Critical
                                    : icon == Icon::Question ? QMessageBox::Question
                                                             : QMessageBox::Information;
        QMessageBox box(i, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }
    Answer ask(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
        // Plain text keeps a message with markup-like characters from being rendered as rich text.
        box.setTextFormat(Qt::PlainText);
        // Fixed texts, whatever the desktop theme calls its standard buttons.
        QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == yes)
            return Answer::Yes;
        if (box.clickedButton() == no)
            return Answer::No;
        // Cancel also covers a box closed without clicking Yes or No.
        return Answer::Cancel;
    }
};

RealMessageBoxes realBoxes;
MessageBoxes* current = &realBoxes;

QWidget* ownerWindow() {
    // A modal dialog already open becomes the owner, so the box is parented to the dialog the user
    // is working in.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

} // namespace

MessageBoxes& messageBoxes() {
    return *current;
}

void setMessageBoxes(MessageBoxes* boxes) {
    current = boxes ? boxes : &realBoxes;
}

void showInformation(const QString& text) {
    messageBoxes().show(ownerWindow(), MessageBoxes::Icon::Information,
                        QString::fromLatin1(kApplicationTitle), text);
}

QString errorReportText(const QString& message) {
    // The comparison is by character code: "Out of memory" ends in 'y' and becomes "Out of
    // memory.", while text ending in '.', '!' or ')' is kept as it is.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void reportException(std::exception_ptr error) {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const AbortError&) {
        return;
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unexpected failure");
    }
    messageBoxes().show(ownerWindow(), MessageBoxes::Icon::Critical,
                        QString::fromLatin1(kApplicationTitle), errorReportText(message));
}

ReportingApplication::ReportingApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ReportingApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportException(std::current_exception());
        // Returning false marks the event as not handled; the event loop keeps running.
        return false;
    }
}

} // namespace qm
