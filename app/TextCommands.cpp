/*
 * Main-form handlers for the text pane's commands. Each wraps the plain-text editor in a
 * PlainTextPane and hands it to a text routine. settlePaneText passes the pane's current text to
 * unsavedText_.settle, which happens after a clear and after a save that succeeds.
 * mayCloseWithText gives that record, a reader of the current text, a three-way prompt and the
 * save command to mayClose.
 */
#include "app/MainWindow.h"

#include "app/ErrorReport.h"
#include "text/ExportText.h"
#include "text/LocalFileSystem.h"
#include "text/PaneCommands.h"
#include "text/SaveText.h"
#include "text/export/PlatformServer.h"
#include "text/widgets/PlainTextPane.h"
#include "text/widgets/SaveDialogs.h"

#include <QPlainTextEdit>

void TMainForm::dxBarLargeButtonClearTextWindowClick() {
    qm::text::PlainTextPane pane(*MemoDoc);
    qm::text::clearTextWindow(pane);
    // The emptied text is settled as a save would settle it.
    settlePaneText();
}

void TMainForm::dxBarLargeButtonRemoveLineBreaksClick() {
    qm::text::PlainTextPane pane(*MemoDoc);
    qm::text::removeLineBreaks(pane);
}

void TMainForm::dxBarLargeButtonCopyallTextstoClipboardClick() {
    qm::text::PlainTextPane pane(*MemoDoc);
    qm::text::copyAllTexts(pane);
}

void TMainForm::dxBarLargeButtonSaveTextClick() {
    const qm::text::PlainTextPane pane(*MemoDoc);
    qm::text::FileDialogSave dialog(*SaveDialog);
    qm::text::MessageBoxOverwritePrompt prompt(this);
    qm::text::LocalFileSystem files;
    // When saveText returns false, such as after a cancelled dialog, the settled text is left as
    // it was.
    if (qm::text::saveText(pane.text(), dialog, prompt, files))
        settlePaneText();
}

void TMainForm::dxBarLargeButtonExportTextClick() {
    const qm::text::PlainTextPane pane(*MemoDoc);
    qm::text::exportText(qm::text::platformAutomationServer(), pane);
}

void TMainForm::settlePaneText() {
    unsavedText_.settle(qm::text::PlainTextPane(*MemoDoc).text());
}

bool TMainForm::mayCloseWithText() {
    using qm::text::CloseAnswer;
    // The text is read through a lambda each time mayClose asks, not captured once, and the save
    // runs inside runReported.
    return qm::text::mayClose(
        unsavedText_, [this] { return qm::text::PlainTextPane(*MemoDoc).text(); },
        [this] {
            // Yes maps to saving and No to discarding; any other answer from the box cancels the
            // close.
            switch (qm::messageBoxes().ask(this, QStringLiteral("Confirm"),
                                           QStringLiteral("Save the changes to the text before "
                                                          "closing?"))) {
            case qm::MessageBoxes::Answer::Yes:
                return CloseAnswer::Save;
            case qm::MessageBoxes::Answer::No:
                return CloseAnswer::Discard;
            default:
                return CloseAnswer::Cancel;
            }
        },
        [this] { qm::runReported([this] { dxBarLargeButtonSaveTextClick(); }); });
}
