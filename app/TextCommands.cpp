#include "app/MainWindow.h"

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
    qm::text::saveText(pane.text(), dialog, prompt, files);
}

void TMainForm::dxBarLargeButtonExportTextClick() {
    const qm::text::PlainTextPane pane(*MemoDoc);
    qm::text::exportText(qm::text::platformAutomationServer(), pane);
}
