/*
 * Checks the save-flow widgets: the overwrite message box built by makeOverwriteBox,
 * MessageBoxOverwritePrompt, which shows it and maps the user's action to an OverwriteAnswer, and
 * the file dialog set up by configureTextSaveDialog and run by FileDialogSave. The dialogs block
 * while they are open, so each test first arms whenModalShown, which acts on the modal widget from
 * inside its event loop.
 */
#include "text/widgets/SaveDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace qm::text;

namespace {

// Runs `act` on the modal widget once it is shown.
void whenModalShown(std::function<void(QWidget*)> act) {
    // A zero-delay timer runs inside the modal loop. If no modal widget is active yet, it arms
    // itself again until one appears. act is captured by value so it outlives the caller's frame.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal)
            act(modal);
        else
            whenModalShown(act);
    });
}

} // namespace

TEST(OverwriteBox, HasTheConfirmTextsAndButtons) {
    const auto box = makeOverwriteBox(nullptr, QStringLiteral("/home/u/a.txt"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirm"));
    EXPECT_EQ(box->text(), QStringLiteral("OK to overwrite /home/u/a.txt"));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    QStringList captions;
    for (QAbstractButton* b : box->buttons())
        captions << b->text();
    // The captions are sorted so the check does not depend on the order in which the box lays out
    // its buttons.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"&No", "&Yes", "Cancel"}));
    // Return picks the default button, Yes; Escape and closing the box map to Cancel.
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("&Yes"));
    EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("Cancel"));
}

TEST(OverwriteBox, KeysAndClosingGiveTheAnswers) {
    struct Case {
        std::function<void(QWidget*)> act;
        OverwriteAnswer expected;
    };
    const Case cases[] = {
        {[](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, OverwriteAnswer::Yes},
        {[](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, OverwriteAnswer::Cancel},
        {[](QWidget* w) { w->close(); }, OverwriteAnswer::Cancel},
        {[](QWidget* w) {
             for (QAbstractButton* b : static_cast<QMessageBox*>(w)->buttons())
                 if (b->text() == "&No")
                     b->click();
         },
         OverwriteAnswer::No},
    };
    for (const Case& c : cases) {
        MessageBoxOverwritePrompt prompt(nullptr);
        // The action is armed before ask, because ask does not return until the box is closed.
        whenModalShown(c.act);
        EXPECT_EQ(prompt.ask(QStringLiteral("/tmp/x.txt")), c.expected);
    }
}

TEST(OverwriteBox, IsCentredOnTheScreenNotOnItsParent) {
    QWidget parent;
    parent.setGeometry(0, 0, 300, 200);
    parent.show();
    MessageBoxOverwritePrompt prompt(&parent);
    QPoint centre;
    QPoint screenCentre;
    whenModalShown([&](QWidget* w) {
        centre = w->frameGeometry().center();
        screenCentre = w->screen()->availableGeometry().center();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    prompt.ask(QStringLiteral("/tmp/x.txt"));
    // The box's centre must lie within 2 pixels of the screen's available area, even though its
    // parent sits in the top-left corner.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2);
}

TEST(SaveDialog, AddsTheExtensionAndOffersTheLastNameAgain) {
    QTemporaryDir dir;
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    configureTextSaveDialog(dialog);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.nameFilters(), QStringList{"Text Files (*.txt)"});
    // The file dialog does not confirm overwrites itself.
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));

    FileDialogSave save(dialog);
    whenModalShown([&](QWidget*) {
        dialog.selectFile(dir.filePath("first"));
        static_cast<QDialog&>(dialog).accept();
    });
    const std::optional<QString> first = save.run();
    ASSERT_TRUE(first);
    // The name was typed without an extension, and run() returns it with .txt added.
    EXPECT_EQ(*first, dir.filePath("first.txt"));

    QStringList offered;
    whenModalShown([&](QWidget*) {
        // The second run offers the name accepted in the first run.
        offered = dialog.selectedFiles();
        dialog.reject();
    });
    // A rejected dialog gives std::nullopt.
    EXPECT_FALSE(save.run());
    EXPECT_EQ(offered, QStringList{dir.filePath("first.txt")});
    // A cancelled dialog keeps the remembered name.
    EXPECT_EQ(FileDialogSave::rememberedName(dialog), dir.filePath("first.txt"));
}
