// Recognition: the OCR command and the recognizer's life on the main window.
#include "app/MainWindow.h"

#include "image/widgets/PictureView.h"
#include "ocr/EngineBinding.h"
#include "ocr/OcrCommand.h"
#include "text/widgets/PlainTextPane.h"

#include <QApplication>
#include <QCursor>

namespace {

constexpr char kEngineLanguage[] = ":ENG";

qm::EngineBinding& engine() {
    qm::EngineBinding* binding = qm::processEngineBinding();
    if (!binding)
        throw qm::Error("The recognition engine is not available");
    return *binding;
}

class ViewSource final : public qm::ocr::PictureSource {
public:
    explicit ViewSource(qm::PictureView& view) : view_(view) {}
    bool hasSelection() const override { return view_.hasSelection(); }
    qm::PixelRect selection() const override { return view_.selection(); }
    qm::Picture& picture() override { return view_.mutablePicture(); }
    void pictureChanged() override { view_.pictureChanged(); }

private:
    qm::PictureView& view_;
};

class HourglassCursor final : public qm::ocr::BusyCursor {
public:
    void showBusy() override {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        // The window system gets the cursor before the work blocks the loop.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        shown_ = true;
    }
    void showDefault() override {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
        shown_ = false;
    }

private:
    bool shown_ = false;
};

} // namespace

bool TMainForm::EngineAvailable() const {
    const qm::EngineBinding* binding = qm::processEngineBinding();
    return binding && binding->EngineAvailable();
}

void TMainForm::CreateFormRecognizer() {
    FOCR = engine().CreateRecognizer(kEngineLanguage, 0).detach();
}

void TMainForm::ReleaseRecognizer() {
    languages_.releaseRecognizers();
    if (iev::TIEVisionOCR* recognizer = FOCR) {
        FOCR = nullptr;
        recognizer->Release();
    }
}

void TMainForm::PrepareRecognizer() {
    if (!FOCR)
        throw qm::Error("Recognition is not available: the recognizer could not be created when "
                        "Quillmoor started");
    qm::ocr::PrepareRecognizer(engine(), *FOCR);
}

void TMainForm::dxBarButtonOCRClick() {
    ViewSource view(*ImageEnVect);
    qm::text::PlainTextPane pane(*MemoDoc);
    HourglassCursor cursor;
    qm::ocr::runOcrCommand(engine(), ChosenRecognizer(), view, pane, cursor);
    settlePaneText();
}
