/*
 * Tests the question the main window asks on close when the text pane changed. Each test starts
 * from a freshly built, shown window. boxes.answer decides how the Confirm question is answered.
 * saveNextTo queues a zero-delay timer that fills in or cancels the save dialog once it runs its
 * own event loop. It must therefore be called before the step that opens the dialog. questions()
 * counts only boxes captioned "Confirm", so error boxes from a failed save are not counted.
 */
#include "AppFixture.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

using Answer = qm::MessageBoxes::Answer;

namespace {

class CloseTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        freshWindow();
    }
    void freshWindow() {
        form.reset();
        activeWindow();
        // The Qt dialog is used instead of the native one so selectFile, accept and reject can
        // drive it within the process.
        window().SaveDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    }
    QPlainTextEdit& pane() { return *window().MemoDoc; }
    void type(const QString& text) {
        pane().setFocus();
        QTest::keyClicks(&pane(), text);
    }
    // Save Text through its dialog: into `file`, or cancelled when empty.
    void saveNextTo(const QString& file) {
        // The timer fires only when an event loop runs, which is inside the modal dialog opened by
        // the next Save Text or close. If no dialog opens, it fires later on the destroyed or idle
        // window.
        QTimer::singleShot(0, [this, file] {
            if (file.isEmpty()) {
                static_cast<QDialog*>(window().SaveDialog)->reject();
                return;
            }
            window().SaveDialog->selectFile(file);
            static_cast<QDialog*>(window().SaveDialog)->accept();
        });
    }
    // Counts by caption, so the Critical box from a failed save is left out.
    int questions() const {
        int n = 0;
        for (const auto& b : boxes.shown)
            if (b.caption == "Confirm")
                ++n;
        return n;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(CloseTest, TheQuestionIsTheConfirmBox) {
    type(QStringLiteral("edited"));
    boxes.answer = Answer::Cancel;
    EXPECT_FALSE(window().close());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, qm::MessageBoxes::Icon::Question);
    EXPECT_EQ(boxes.shown[0].caption, "Confirm");
    EXPECT_EQ(boxes.shown[0].text, "Save the changes to the text before closing?");
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(pane().toPlainText(), "edited");
}

TEST_F(CloseTest, AsksOnlyAboutTextChangedSinceClearedOrSaved) {
    struct Case {
        const char* what;
        std::function<void()> before;
        bool asks;
    } cases[] = {
        {"empty pane", [] {}, false},
        {"typed", [this] { type("typed"); }, true},
        {"pasted",
         [this] {
             QApplication::clipboard()->setText("pasted");
             pane().paste();
         },
         true},
        {"typed, then cleared",
         [this] {
             type("typed");
             // Clearing counts as a fresh start, so closing afterwards expects no question.
             window().dxBarLargeButtonClearTextWindowClick();
         },
         false},
        {"typed, then deleted again",
         [this] {
             type("ab");
             // Two backspaces bring the pane back to its empty start; the case expects no
             // question.
             QTest::keyClick(&pane(), Qt::Key_Backspace);
             QTest::keyClick(&pane(), Qt::Key_Backspace);
         },
         false},
        {"saved",
         [this] {
             pane().setPlainText("one\ntwo");
             saveNextTo(dir.filePath("saved.txt"));
             window().dxBarLargeButtonSaveTextClick();
         },
         false},
        {"saved, then a line break removed",
         [this] {
             pane().setPlainText("one\ntwo");
             saveNextTo(dir.filePath("joined.txt"));
             window().dxBarLargeButtonSaveTextClick();
             // A change after saving makes the text differ from what was saved, so a question is
             // expected.
             window().dxBarLargeButtonRemoveLineBreaksClick();
         },
         true},
        {"saved, then a character deleted",
         [this] {
             type("abc");
             saveNextTo(dir.filePath("deleted.txt"));
             window().dxBarLargeButtonSaveTextClick();
             QTest::keyClick(&pane(), Qt::Key_Backspace);
         },
         true},
        {"Save Text cancelled",
         [this] {
             type("typed");
             saveNextTo(QString());
             // A cancelled save leaves the text unsaved, so the question still comes.
             window().dxBarLargeButtonSaveTextClick();
         },
         true},
    };
    boxes.answer = Answer::Cancel;
    for (const Case& c : cases) {
        freshWindow();
        c.before();
        // Cleared after the case's setup, so only boxes from close itself are counted.
        boxes.shown.clear();
        // With every question answered Cancel, close returns false exactly when it asked, so the
        // close result and the question count agree.
        EXPECT_EQ(window().close(), !c.asks) << c.what;
        EXPECT_EQ(questions(), c.asks ? 1 : 0) << c.what;
    }
}

TEST_F(CloseTest, NoClosesAndCancelStays) {
    type(QStringLiteral("edited"));
    boxes.answer = Answer::Cancel;
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(window().isVisible());
    // No closes without saving; the earlier Cancel made the first question of the two.
    boxes.answer = Answer::No;
    EXPECT_TRUE(window().close());
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(questions(), 2);
}

TEST_F(CloseTest, YesSavesAndClosesOnlyWhenTheTextWasSaved) {
    boxes.answer = Answer::Yes;

    // The save dialog cancelled: nothing saved, the window stays.
    type(QStringLiteral("keep me"));
    // With Yes, closing opens Save Text; this armed cancel answers that dialog, so the window
    // stays.
    saveNextTo(QString());
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(questions(), 1);

    // A failing save is reported and the window stays.
    freshWindow();
    boxes.shown.clear();
    type(QStringLiteral("keep me"));
    // The directory does not exist, so writing fails. The boxes are the Confirm question first and
    // then the Critical report.
    saveNextTo(dir.filePath("missing/out.txt"));
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(window().isVisible());
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].icon, qm::MessageBoxes::Icon::Critical);

    // Saved: the window closes with the text in the file.
    freshWindow();
    boxes.shown.clear();
    type(QStringLiteral("keep me"));
    saveNextTo(dir.filePath("out.txt"));
    EXPECT_TRUE(window().close());
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(questions(), 1);
    QFile file(dir.filePath("out.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds exactly the typed text, with no line break added.
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
}
