#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <utility>

class QWidget;

namespace qm {

// The application's title: taskbar text and the caption of every message box.
inline constexpr char kApplicationTitle[] = "Quillmoor";

// Message boxes, behind one interface so tests can record them instead of
// running a modal loop.
class MessageBoxes {
public:
    enum class Icon { Information, Critical, Question };
    enum class Answer { Ok, Yes, No, Cancel };
    virtual ~MessageBoxes() = default;
    // OK only.
    virtual void show(QWidget* parent, Icon icon, const QString& caption, const QString& text) = 0;
    // Yes, No and Cancel; closing the box answers Cancel.
    virtual Answer ask(QWidget* parent, const QString& caption, const QString& text) = 0;
};

// The boxes in use; setMessageBoxes(nullptr) restores the real ones.
MessageBoxes& messageBoxes();
void setMessageBoxes(MessageBoxes* boxes);

// An information box captioned with the application title, with an OK button.
void showInformation(const QString& text);

// The text of the default error report: the message with a period appended when
// it is not empty and its last character sorts after ".".
QString errorReportText(const QString& message);

// The default error report for an exception that left a command: one error box
// with the message; an AbortError shows nothing.
void reportException(std::exception_ptr error);

// Runs a command; an exception leaving it goes to the default error report.
template <class F> void runReported(F&& command) {
    try {
        std::forward<F>(command)();
    } catch (...) {
        reportException(std::current_exception());
    }
}

// The application object: an exception that escapes an event handler goes to the
// default error report and the event loop carries on.
class ReportingApplication : public QApplication {
public:
    ReportingApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace qm
