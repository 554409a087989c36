/*
 * Drives the text commands on a real TMainForm through its ribbon button handlers. Each test reads
 * the result from the MemoDoc pane, the clipboard or the written file. The window is built lazily
 * by the fixture.
 */
#include "app/MainWindow.h"
#include "app/ribbon/ItemNames.h"
#include "app/ribbon/RibbonItem.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace names = qm::ribbon::names;

namespace {

class TextCommands : public ::testing::Test {
protected:
    // The window is built on first use and kept for the rest of the test.
    TMainForm& window() {
        if (!form)
            form = std::make_unique<TMainForm>();
        return *form;
    }
    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(TextCommands, ClearAndRemoveLineBreaksWorkOnThePane) {
    TMainForm& f = window();
    f.MemoDoc->setPlainText(QStringLiteral("one\ntwo\nthree"));
    f.dxBarLargeButtonRemoveLineBreaksClick();
    EXPECT_EQ(f.MemoDoc->toPlainText(), QStringLiteral("one two three"));
    f.dxBarLargeButtonClearTextWindowClick();
    EXPECT_EQ(f.MemoDoc->toPlainText(), QString());
}

TEST_F(TextCommands, CopyAllPutsThePaneOnTheClipboard) {
    TMainForm& f = window();
    QApplication::clipboard()->setText(QStringLiteral("old"));
    f.MemoDoc->setPlainText(QStringLiteral("a\nb"));
    f.dxBarLargeButtonCopyallTextstoClipboardClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a\nb"));
    // Copy All leaves the pane's text selected after copying.
    EXPECT_TRUE(f.MemoDoc->textCursor().hasSelection());
}

TEST_F(TextCommands, SaveTextWritesThePaneToTheChosenFile) {
    TMainForm& f = window();
    QTemporaryDir dir;
    f.MemoDoc->setPlainText(QStringLiteral("saved\ntext"));
    // The non-native dialog is a Qt widget, so the timer below can fill it in and accept it.
    f.SaveDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // The single shot fires once the dialog's modal loop is running, so it picks the file and
    // accepts without user input.
    QTimer::singleShot(0, [&] {
        f.SaveDialog->selectFile(dir.filePath("out"));
        static_cast<QDialog*>(f.SaveDialog)->accept();
    });
    f.dxBarLargeButtonSaveTextClick();
    // The name "out" was given without an extension, so the file is expected as out.txt.
    QFile file(dir.filePath("out.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("saved\ntext"));
}

TEST_F(TextCommands, TextCommandsAreEnabled) {
    TMainForm& f = window();
    // Each of the five text commands must be enabled on a freshly built window.
    for (const char* name :
         {names::dxBarLargeButtonClearTextWindow, names::dxBarLargeButtonRemoveLineBreaks,
          names::dxBarLargeButtonCopyallTextstoClipboard, names::dxBarLargeButtonSaveText,
          names::dxBarLargeButtonExportText})
        EXPECT_TRUE(f.item(name).isEnabled()) << name;
}
