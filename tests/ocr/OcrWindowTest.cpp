// The OCR command on the main window, with the fake plug-in behind the
// process binding: recognizer life, cursor, pane, and a missing recognizer.
#include "app/ErrorReport.h"
#include "image/widgets/PictureView.h"
#include "ocr/EngineBinding.h"
#include "tests/app/AppFixture.h"
#include "tests/ocr/fakeplugin/FakeState.h"

#include <QGuiApplication>
#include <QPlainTextEdit>

#include <dlfcn.h>

namespace {

class OcrWindowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        engine =
            std::make_unique<qm::ProcessEngineBinding>(std::vector<std::string>{QM_FAKE_PLUGIN});
        ASSERT_TRUE(engine->EngineAvailable());
        keep = dlopen(QM_FAKE_PLUGIN, RTLD_NOW | RTLD_NOLOAD); // the log outlives the binding
        state = reinterpret_cast<fake::StateFn>(dlsym(keep, fake::kStateName))();
        state->calls.clear();
    }
    void TearDown() override {
        AppTest::TearDown();
        engine.reset();
        state->reset();
        dlclose(keep);
    }
    TMainForm& started() {
        TMainForm& f = window();
        f.runFormCreate(); // the start-up picture is not beside the test: one error box
        f.ImageEnVect->setPicture(qm::Picture(50, 20, qm::PixelKind::Gray8));
        return f;
    }

    std::unique_ptr<qm::ProcessEngineBinding> engine;
    void* keep = nullptr;
    fake::State* state = nullptr;
};

TEST_F(OcrWindowTest, RecognizerLivesFromFormCreateUntilTheWindowIsGone) {
    started();
    EXPECT_EQ(state->names(), std::vector<std::string>{"CreateRecognizer"});
    EXPECT_EQ(state->calls[0].text, ":ENG");
    form.reset();
    engine.reset();
    EXPECT_EQ(state->names(), (std::vector<std::string>{"CreateRecognizer", "Release TIEVisionOCR",
                                                        "Release EngineLibrary"}));
}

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

} // namespace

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
