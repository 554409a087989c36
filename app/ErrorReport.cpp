#include "app/ErrorReport.h"

#include "image/Error.h"

#include <QMessageBox>
#include <QWidget>

#include <new>

namespace qm {

namespace {

class RealMessageBoxes final : public MessageBoxes {
public:
    void show(QWidget* parent, Icon icon, const QString& caption, const QString& text) override {
        const QMessageBox::Icon i = icon == Icon::Critical   ? QMessageBox::Critical
                                    : icon == Icon::Question ? QMessageBox::Question
                                                             : QMessageBox::Information;
        QMessageBox box(i, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }
    Answer ask(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::Question, caption, text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
        }
    }
};

RealMessageBoxes realBoxes;
MessageBoxes* current = &realBoxes;

QWidget* ownerWindow() {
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
        return false;
    }
}

} // namespace qm
