// The OCR command on the main window, with the fake plug-in behind the
// process binding: recognizer life, cursor, pane, and a missing recognizer.
#include "app/ErrorReport.h"
#include "app/ribbon/ItemNames.h"
#include "app/ribbon/Ribbon.h"
#include "app/ribbon/RibbonItem.h"
#include "image/widgets/PictureView.h"
#include "ocr/EngineBinding.h"
#include "tests/ocr/FakeEngineWindow.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// Helpers for the Language button on the ribbon. They find the button, list its menu entries
// (optionally only the checked ones) and trigger an entry by its text. They also pull the
// CreateRecognizer and Recognize calls, with their language text, out of the fake's log.
class OcrWindowTest : public FakeEngineWindowTest {
protected:
    // The Language choice's button on the Home tab and its entries by name.
    QToolButton* languageButton(TMainForm& f) {
        const auto buttons =
            f.ribbon()->buttonsOf(&f.item(qm::ribbon::names::dxBarSubItemLanguage));
        // Returns null unless exactly one button shows the Language item.
        return buttons.size() == 1 ? qobject_cast<QToolButton*>(buttons.front()) : nullptr;
    }
    QStringList entries(TMainForm& f, bool checkedOnly = false) {
        QStringList out;
        for (QAction* a : languageButton(f)->menu()->actions())
            if (!checkedOnly || a->isChecked())
                out << a->text();
        return out;
    }
    // An unknown name records a failure instead of silently doing nothing.
    void toggle(TMainForm& f, const QString& name) {
        for (QAction* a : languageButton(f)->menu()->actions())
            if (a->text() == name)
                return a->trigger();
        ADD_FAILURE() << name.toStdString();
    }
    std::vector<std::string> recognizedWith() const {
        std::vector<std::string> out;
        for (const fake::Call& c : state->calls)
            if (c.name == "CreateRecognizer" || c.name == "Recognize")
                out.push_back(c.name + " " + c.text);
        return out;
    }
};

// Starting the form creates one recognizer for ":ENG". Destroying the form releases it, and the
// library is released only when the binding goes.
TEST_F(OcrWindowTest, RecognizerLivesFromFormCreateUntilTheWindowIsGone) {
    started();
    EXPECT_EQ(state->names(), std::vector<std::string>{"CreateRecognizer"});
    EXPECT_EQ(state->calls[0].text, ":ENG");
    form.reset();
    engine.reset();
    EXPECT_EQ(state->names(), (std::vector<std::string>{"CreateRecognizer", "Release TIEVisionOCR",
                                                        "Release EngineLibrary"}));
}

// The window's cursor is the application override cursor, which is not logged. After the log is
// cleared, Recognize is therefore the fourth call, after the two prepare steps and the engine
// image. The inclusive selection 10..19 by 5..8 reaches it as 10, 5, 10, 4.
TEST_F(OcrWindowTest, OcrPutsTheTextIntoThePaneUnderTheHourglass) {
    TMainForm& f = started();
    f.ImageEnVect->setSelection({10, 5, 19, 8});
    state->text = u"first\nsecond";
    state->calls.clear();
    f.dxBarButtonOCRClick();
    EXPECT_EQ(f.MemoDoc->toPlainText(), "first\nsecond");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const auto& recognize = state->calls[3];
    ASSERT_EQ(recognize.name, "Recognize");
    EXPECT_EQ(std::vector<std::int64_t>(recognize.args.begin() + 1, recognize.args.begin() + 5),
              (std::vector<std::int64_t>{10, 5, 10, 4}));
}

// After a failed Recognize the error propagates out of the click handler, the pane keeps its text
// and the override cursor is removed. The next click works with the same recognizer.
TEST_F(OcrWindowTest, FailingCallLeavesPaneAndCursor) {
    TMainForm& f = started();
    f.MemoDoc->setPlainText("kept");
    state->failCall = "Recognize";
    state->failDescription = u"Engine gave up.";
    try {
        f.dxBarButtonOCRClick();
        ADD_FAILURE() << "no error";
    } catch (const qm::EngineError& e) {
        EXPECT_STREQ(e.what(), "Engine gave up");
    }
    EXPECT_EQ(f.MemoDoc->toPlainText(), "kept");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    state->failCall.clear();
    state->text = u"again";
    f.dxBarButtonOCRClick();
    EXPECT_EQ(f.MemoDoc->toPlainText(), "again");
}

// When the start-up recognizer cannot be made, the form shows the description in a box with a
// period added. Later OCR clicks throw an Error naming the recognizer and call nothing in the
// engine.
TEST_F(OcrWindowTest, WithoutARecognizerOcrSaysSoAndCallsNothing) {
    state->failCall = "CreateRecognizer";
    state->failDescription = u"No language data";
    TMainForm& f = started();
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown[0].text, "No language data.");
    state->calls.clear();
    f.MemoDoc->setPlainText("kept");
    try {
        f.dxBarButtonOCRClick();
        ADD_FAILURE() << "no error";
    } catch (const qm::Error& e) {
        EXPECT_NE(std::string(e.what()).find("recognizer"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(state->calls.empty());
    EXPECT_EQ(f.MemoDoc->toPlainText(), "kept");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The menu lists the plug-in's languages in its order, by name, with unknown codes shown as
// themselves. It starts with English alone checked.
TEST_F(OcrWindowTest, LanguageOnTheHomeTabListsThePluginsLanguagesEnglishChosen) {
    state->languages = {"deu", "eng", "fra", "xyz"};
    TMainForm& f = started();
    f.show();
    f.ribbon()->setActiveTab(f.ribbon()->tabIndex(qm::ribbon::names::tabHome));
    QToolButton* button = languageButton(f);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->accessibleName(), "Language");
    EXPECT_EQ(entries(f), QStringList({"German", "English", "French", "xyz"}));
    EXPECT_EQ(entries(f, true), QStringList({"English"}));
    // The last chosen language cannot be dropped.
    toggle(f, "English");
    EXPECT_EQ(entries(f, true), QStringList({"English"}));
    EXPECT_EQ(f.languageChoice().code(), "eng");
}

TEST_F(OcrWindowTest, WithoutTheLanguageListOnlyEnglishIsOffered) {
    TMainForm& f = started();
    EXPECT_EQ(entries(f), QStringList({"English"}));
    EXPECT_EQ(entries(f, true), QStringList({"English"}));
}

// The first click uses the start-up ":ENG" recognizer. Choosing German makes a "deu+eng"
// recognizer once, and both later clicks reuse it; dropping English then makes a "deu" one. No box
// appears beyond the start-up picture's, so no click failed.
TEST_F(OcrWindowTest, ChoosingGermanMakesTheNextOcrReadWithAGermanRecognizerKeptForLater) {
    state->languages = {"deu", "eng", "fra"};
    TMainForm& f = started();
    state->calls.clear();
    f.item(qm::ribbon::names::dxBarButtonOCR).click();
    EXPECT_EQ(recognizedWith(), std::vector<std::string>{"Recognize :ENG"});

    toggle(f, "German");
    EXPECT_EQ(entries(f, true), QStringList({"German", "English"}));
    state->calls.clear();
    state->text = u"Grüße";
    f.item(qm::ribbon::names::dxBarButtonOCR).click();
    f.item(qm::ribbon::names::dxBarButtonOCR).click();
    EXPECT_EQ(recognizedWith(),
              (std::vector<std::string>{"CreateRecognizer deu+eng", "Recognize deu+eng",
                                        "Recognize deu+eng"}));
    EXPECT_EQ(f.MemoDoc->toPlainText(), QStringLiteral("Grüße"));

    toggle(f, "English");
    state->calls.clear();
    f.item(qm::ribbon::names::dxBarButtonOCR).click();
    EXPECT_EQ(recognizedWith(),
              (std::vector<std::string>{"CreateRecognizer deu", "Recognize deu"}));
    EXPECT_EQ(boxes.shown.size(), 1u); // the start-up picture's alone

    // Recognizers go before the binding releases the library.
    state->calls.clear();
    form.reset();
    engine.reset();
    // Three recognizers are released, the start-up one, "deu+eng" and "deu", all before the
    // library.
    EXPECT_EQ(state->names(),
              (std::vector<std::string>{"Release TIEVisionOCR", "Release TIEVisionOCR",
                                        "Release TIEVisionOCR", "Release EngineLibrary"}));
}

// Clicking through the ribbon item reports a failed recognizer creation in a message box, with a
// period added, instead of throwing. The pane and cursor stay as they were.
TEST_F(OcrWindowTest, ARecognizerThatCannotBeMadeIsReportedAndThePaneKept) {
    state->languages = {"eng", "fra"};
    TMainForm& f = started();
    f.MemoDoc->setPlainText("kept");
    toggle(f, "French");
    boxes.shown.clear();
    state->failCall = "CreateRecognizer";
    state->failStatus = iev::kLanguageMissing;
    state->failDescription = u"The recognition language \"fra\" is not installed";
    f.item(qm::ribbon::names::dxBarButtonOCR).click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The recognition language \"fra\" is not installed.");
    EXPECT_EQ(f.MemoDoc->toPlainText(), "kept");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The next try asks again.
    state->failCall.clear();
    state->calls.clear();
    f.item(qm::ribbon::names::dxBarButtonOCR).click();
    // The failed "eng+fra" recognizer was not kept, so the retry creates it anew and reads with
    // it.
    EXPECT_EQ(recognizedWith(),
              (std::vector<std::string>{"CreateRecognizer eng+fra", "Recognize eng+fra"}));
}

} // namespace

// Text that came from recognition does not count as an edit, so closing asks nothing. One typed
// character marks the pane as edited, and a failing recognition afterwards leaves it so. With the
// answer set to Cancel, the close is refused after one "Confirm" box.
TEST_F(OcrWindowTest, RecognisedTextClosesWithoutAQuestionUntilEdited) {
    TMainForm& f = started();
    f.show();
    state->text = u"page text";
    f.dxBarButtonOCRClick();
    boxes.shown.clear();
    boxes.answer = qm::MessageBoxes::Answer::Cancel;
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(boxes.shown.empty());

    f.show();
    f.MemoDoc->setFocus();
    QTest::keyClick(f.MemoDoc, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(f.MemoDoc, QStringLiteral("!"));
    // A failing recognition keeps the edited text, and the question with it.
    state->failCall = "Recognize";
    EXPECT_THROW(f.dxBarButtonOCRClick(), qm::EngineError);
    EXPECT_EQ(f.MemoDoc->toPlainText(), "page text!");
    EXPECT_FALSE(f.close());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Confirm");
}
