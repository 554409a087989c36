// The window while the engine reads: it stays alive, keeps the user from
// changing what is being read, shows the progress, and stops on request.
#include "app/RecognitionProgress.h"
#include "app/ribbon/ItemNames.h"
#include "app/ribbon/Ribbon.h"
#include "app/ribbon/RibbonItem.h"
#include "tests/ocr/ReadingFixture.h"

#include <QDeadlineTimer>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

namespace names = qm::ribbon::names;

// The click returns only once the reading is over, because the poll timer set up by whileReading
// fires inside it. So every check written after ocr(f) sees the window as the reading left it.
class ReadingWindowTest : public ReadingFixture {
protected:
    // The OCR button, as the user clicks it: errors go to the error report.
    static void ocr(TMainForm& f) { f.item(names::dxBarButtonOCR).click(); }
};

// These items would start another reading, change the picture or change the text. Each must be off
// while Recognize is held, and on again after it: the test checks both directions against this one
// list.
constexpr const char* kOffWhileReading[] = {
    names::dxBarButtonOCR,
    names::dxBarButtonRecognizeAllPages,
    names::dxBarButtonSaveSearchablePdf,
    names::dxBarButtonOpen,
    names::dxBarLargeButtonScan,
    names::dxBarButtonPaste,
    names::dxBarLargeButtonRotateACW,
    names::dxBarLargeButtonRotateCW,
    names::dxBarLargeButtonCrop,
    names::dxBarLargeButtonClearimageselection,
    names::dxBarLargeButtonUndo,
    names::dxBarLargeButtonClearTextWindow,
    names::dxBarLargeButtonRemoveLineBreaks,
};
// These items only look at or copy what is already there, so they must stay usable during the
// reading.
constexpr const char* kOnWhileReading[] = {
    names::dxBarLargeButtonFitImage,
    names::dxBarButtonFitWidth,
    names::dxBarLargeButtonEnlarge,
    names::dxBarLargeButtonReduce,
    names::dxBarLargeButtonCopyimageselection,
    names::dxBarLargeButtonCopyallTextstoClipboard,
    names::dxBarLargeButtonSaveText,
    names::dxBarButtonHelp,
};

// The window is checked from inside the held Recognize and then again after it ends. That shows
// both the locking and the restoring of each item's earlier state.
TEST_F(ReadingWindowTest, WhatWouldChangeThePageOrTheTextIsOffWhileTheEngineReads) {
    TMainForm& f = started();
    f.show();
    f.dxBarLargeButtonRotateCWClick(); // Undo on, Redo off
    // These two preconditions give the later checks their meaning: Undo must come back on, and
    // Redo must stay off rather than being switched on with everything else.
    ASSERT_TRUE(on(f, names::dxBarLargeButtonUndo));
    ASSERT_FALSE(on(f, names::dxBarLargeButtonRedo));
    // This gives the pane a known text, so keystrokes during the reading can be shown to have had
    // no effect.
    f.MemoDoc->setPlainText("before");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("other.png"));
    // This is a real picture file for the drag and drop attempt. The width saved below is what the
    // picture must still have after the drop has been sent.
    ASSERT_TRUE(QImage(7, 3, QImage::Format_RGB32).save(file));
    // The fake engine hands back this text, so finding "read" in the pane afterwards shows the
    // result of this reading was written.
    state->text = u"read";
    const int width = f.ImageEnVect->picture().width();

    // The checks below run only once the fake engine is waiting inside Recognize.
    whileReading([&] {
        for (const char* item : kOffWhileReading)
            EXPECT_FALSE(on(f, item)) << item;
        for (const char* item : kOnWhileReading)
            EXPECT_TRUE(on(f, item)) << item;
        // Its buttons (and so their key tips) and its shortcut Ctrl+S are off too.
        for (QWidget* button : f.ribbon()->buttonsOf(&f.item(names::dxBarButtonOCR)))
            EXPECT_FALSE(button->isEnabled());
        // With the OCR item off, Ctrl+S must resolve to no item at all. After the reading, the
        // same lookup must give the OCR item again.
        EXPECT_EQ(f.ribbon()->shortcutItem(Qt::CTRL | Qt::Key_S), nullptr);
        // A busy cursor is expected while the engine reads; none must be left once it ends.
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        // Reached some other way, the command leaves the busy recognizer alone.
        f.dxBarButtonOCRClick();
        // The command is called directly, past the disabled item. A second PrepareStepA in the
        // fake engine's log would mean it started another reading.
        EXPECT_EQ(count("PrepareStepA"), 1u);

        // The pane takes no typing; the picture takes no drop; zoom still works.
        EXPECT_TRUE(f.MemoDoc->isReadOnly());
        // Focus comes first so the key clicks reach the pane. The read-only flag above is the
        // setting; this checks its effect on the text.
        f.MemoDoc->setFocus();
        QTest::keyClicks(f.MemoDoc, QStringLiteral("typed"));
        EXPECT_EQ(f.MemoDoc->toPlainText(), "before");
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(f.ImageEnVect->viewport(), &enter);
        // A refused drag enter tells the platform that no drop may follow.
        EXPECT_FALSE(enter.isAccepted());
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        // The drop is sent even though the enter was refused, so the width check covers the
        // window's own handling of the drop event.
        QCoreApplication::sendEvent(f.ImageEnVect->viewport(), &dropped);
        EXPECT_EQ(f.ImageEnVect->picture().width(), width);
        const double zoom = f.ImageEnVect->zoom();
        f.item(names::dxBarLargeButtonEnlarge).click();
        // Zoom is in the list of items left on, and the picture must really grow.
        EXPECT_GT(f.ImageEnVect->zoom(), zoom);

        // Opening the gate lets the fake Recognize return. Without this, the fixture's ten-second
        // safety timer would record a failure.
        state->gate.closed = false;
    });
    ocr(f);

    EXPECT_EQ(f.MemoDoc->toPlainText(), "read");
    // The direct OCR call made during the reading must not have shown a message box of its own.
    EXPECT_EQ(boxes.shown.size(), 1u) << "only the start-up picture's box";
    for (const char* item : kOffWhileReading)
        EXPECT_EQ(on(f, item), true) << item;
    // Had restoring simply enabled every item, Redo would now be on.
    EXPECT_FALSE(on(f, names::dxBarLargeButtonRedo)) << "each item gets back its own state";
    EXPECT_EQ(f.ribbon()->shortcutItem(Qt::CTRL | Qt::Key_S), &f.item(names::dxBarButtonOCR));
    EXPECT_FALSE(f.MemoDoc->isReadOnly());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The progress widget is hidden outside a reading. During a reading it follows the engine's
// percentage and offers Cancel.
TEST_F(ReadingWindowTest, TheStatusBarShowsTheEnginesProgressWithCancelUntilItEnds) {
    TMainForm& f = started();
    f.show();
    qm::RecognitionProgress& progress = *f.recognitionProgress();
    EXPECT_FALSE(progress.isVisible());
    // This height is taken before the reading, so showing the bar and the button can be checked
    // not to resize the status bar.
    const int statusHeight = f.statusBar()->height();
    whileReading([&] {
        EXPECT_TRUE(progress.isVisible());
        QApplication::processEvents(); // the status bar's layout
        EXPECT_EQ(f.statusBar()->height(), statusHeight) << "the panes do not jump";
        EXPECT_TRUE(progress.bar()->isVisible());
        EXPECT_EQ(progress.bar()->value(), 0);
        EXPECT_EQ(progress.cancelButton()->text(), "Cancel");
        EXPECT_EQ(progress.cancelButton()->accessibleName(), "Cancel recognition");
        EXPECT_TRUE(progress.cancelButton()->isVisible());
        EXPECT_TRUE(progress.cancelButton()->isEnabled());
        // The fake engine reports 35 and then 80. The bar must reach each value within five
        // seconds while Recognize is still held.
        for (const int percent : {35, 80}) {
            state->gate.progress = percent;
            EXPECT_TRUE(QTest::qWaitFor([&] { return progress.bar()->value() == percent; }, 5000))
                << percent;
        }
        state->gate.closed = false;
    });
    ocr(f);
    EXPECT_FALSE(progress.isVisible());
    // The pane receives the fake engine's text, since the reading ran to its end.
    EXPECT_EQ(f.MemoDoc->toPlainText(), "recognised");

    // The next reading starts from nothing again.
    state->gate.closed = true;
    // Closing the gate and putting the engine's progress back to 0 means any other value in the
    // next reading would be left over from the previous one.
    state->gate.progress = 0;
    whileReading([&] {
        EXPECT_EQ(progress.bar()->value(), 0);
        state->gate.closed = false;
    });
    ocr(f);
}

TEST_F(ReadingWindowTest, CancelAndEscStopTheEngineLeaveThePaneAsItWasAndSayNothing) {
    // Each way of stopping runs in turn on the same window, so each pass also shows the window can
    // read again after a stop.
    const struct Way {
        const char* name;
        std::function<void(TMainForm&)> stop;
    } ways[] = {
        {"the Cancel button",
         [](TMainForm& f) {
             QTest::mouseClick(f.recognitionProgress()->cancelButton(), Qt::LeftButton);
         }},
        {"Esc on the picture",
         [](TMainForm& f) {
             f.ImageEnVect->setFocus();
             QTest::keyClick(f.ImageEnVect, Qt::Key_Escape);
         }},
        {"Esc in the text pane",
         [](TMainForm& f) {
             f.MemoDoc->setFocus();
             QTest::keyClick(f.MemoDoc, Qt::Key_Escape);
         }},
    };
    TMainForm& f = started();
    activeWindow();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        boxes.shown.clear();
        state->calls.clear();
        // The call log and the list of boxes are cleared so the counts below belong to this pass
        // alone. The gate is closed so Recognize waits for the stop.
        state->gate.closed = true;
        f.MemoDoc->setPlainText("kept\nas it was");
        state->text = u"new text";
        // The action opens no gate. The reading can end only through the stop request, or through
        // the fixture's safety timer, which records a failure.
        whileReading([&] {
            way.stop(f);
            // Straight after the request, before the engine has answered, the button is disabled
            // and the bar says "Stopping…".
            EXPECT_FALSE(f.recognitionProgress()->cancelButton()->isEnabled());
            EXPECT_EQ(f.recognitionProgress()->bar()->format(), "Stopping…");
        });
        ocr(f);
        EXPECT_EQ(f.MemoDoc->toPlainText(), "kept\nas it was");
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(count("RequestCancel"), 1u);
        // No GetText call means nothing of the cancelled reading was fetched, which is why the
        // pane keeps its text.
        EXPECT_EQ(count("GetText"), 0u);
        // The reading's image is released exactly once. The two objects still alive are those the
        // next pass needs.
        EXPECT_EQ(count("Release EngineImage"), 1u);
        EXPECT_EQ(state->liveObjects, 2) << "the library and the recognizer alone";
        EXPECT_FALSE(f.recognitionProgress()->isVisible());
        EXPECT_TRUE(on(f, names::dxBarButtonOCR));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // Esc with nothing being read asks the engine for nothing; the next reading works.
    state->calls.clear();
    // The gate stays open from here, so the next OCR click reads straight through. Esc is pressed
    // while nothing is being read, and must not reach RequestCancel.
    state->gate.closed = false;
    QTest::keyClick(f.MemoDoc, Qt::Key_Escape);
    ocr(f);
    // The text set in the last pass is now delivered, since this reading is not stopped.
    EXPECT_EQ(f.MemoDoc->toPlainText(), "new text");
    EXPECT_EQ(count("RequestCancel"), 0u);
}

TEST_F(ReadingWindowTest, ClosingWhileTheEngineReadsStopsItFirstAndThenCloses) {
    const struct Case {
        const char* name;
        bool edited; // the pane's text was changed by hand before
        bool closes; // with the question answered Cancel
    } cases[] = {
        {"untouched text", false, true},
        {"edited text", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh window, created with the gate already closed so its first reading
        // will be held.
        form.reset();
        state->gate.closed = true;
        TMainForm& f = started();
        f.show();
        boxes.shown.clear();
        if (c.edited) {
            f.MemoDoc->setFocus();
            // Typing by hand marks the pane as edited, which is what makes closing ask the
            // question.
            QTest::keyClicks(f.MemoDoc, QStringLiteral("typed"));
        }
        state->calls.clear();
        whileReading([&] {
            // Closing during the reading is refused for now; instead it asks the engine to stop.
            EXPECT_FALSE(f.close());
            EXPECT_TRUE(f.isVisible());
        });
        ocr(f);
        EXPECT_EQ(count("RequestCancel"), 1u);
        EXPECT_TRUE(boxes.shown.empty()) << "no question before the engine has stopped";
        EXPECT_TRUE(f.isVisible());
        // After ocr returns, the close carries on by itself. The wait ends once the window is
        // hidden or a question has been shown.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible() || !boxes.shown.empty(); }, 5000));
        EXPECT_EQ(f.isVisible(), !c.closes);
        ASSERT_EQ(boxes.shown.size(), c.edited ? 1u : 0u);
        if (c.edited) {
            EXPECT_EQ(boxes.shown[0].caption, "Confirm");
        }
        // In neither case does the stopped reading's text reach the pane.
        EXPECT_EQ(f.MemoDoc->toPlainText(), c.edited ? "typed" : "");
    }
}

TEST_F(ReadingWindowTest, AFailingRecognizeIsReportedAsBeforeOnceTheWaitEnds) {
    TMainForm& f = started();
    f.show();
    f.MemoDoc->setPlainText("kept");
    boxes.shown.clear();
    // The fake Recognize fails with kBadPicture and this description. The gate opens at once, so
    // the failure arrives as soon as the wait ends.
    state->failCall = "Recognize";
    state->failStatus = iev::kBadPicture;
    state->failDescription = u"The engine could not read the picture.";
    whileReading([&] { state->gate.closed = false; });
    ocr(f);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, qm::MessageBoxes::Icon::Critical);
    // The message shown is the engine's own description.
    EXPECT_EQ(boxes.shown[0].text, "The engine could not read the picture.");
    EXPECT_EQ(f.MemoDoc->toPlainText(), "kept");
    EXPECT_EQ(count("RequestCancel"), 0u);
    // Even on failure, the image handed to the engine is released once, and no cancel is asked
    // for.
    EXPECT_EQ(count("Release EngineImage"), 1u);
    EXPECT_FALSE(f.recognitionProgress()->isVisible());
    EXPECT_TRUE(on(f, names::dxBarButtonOCR));
    // Every part of the busy state is undone after the error: the bar is hidden, OCR is on and the
    // pane is editable.
    EXPECT_FALSE(f.MemoDoc->isReadOnly());
}

} // namespace
