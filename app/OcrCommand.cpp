// Recognition: the OCR command and the recognizer's life on the main window.
#include "app/MainWindow.h"

#include "app/RecognitionProgress.h"
#include "image/formats/LoadOperation.h"
#include "image/widgets/PictureView.h"
#include "ocr/BackgroundWait.h"
#include "ocr/EngineBinding.h"
#include "ocr/OcrCommand.h"
#include "ocr/PageReading.h"
#include "text/Encoding.h"
#include "text/widgets/PlainTextPane.h"

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace {

constexpr char kEngineLanguage[] = ":ENG";

qm::EngineBinding& engine() {
    qm::EngineBinding* binding = qm::processEngineBinding();
    if (!binding)
        throw qm::Error("The recognition engine is not available");
    return *binding;
}

class HourglassCursor final : public qm::ocr::BusyCursor {
public:
    void showBusy() override {
        // The window takes input while the engine reads: the pointer that
        // says so, not the hourglass alone.
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        // The window system gets the cursor before the preparation, which
        // still runs on this thread.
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

// A close asked for while the engine read comes once the command is over,
// however it ends.
TMainForm::CloseAfterReading::~CloseAfterReading() {
    if (!std::exchange(form->closeAfterReading_, false))
        return;
    QTimer::singleShot(0, form, [f = form] { f->close(); });
}

void TMainForm::dxBarButtonOCRClick() {
    // The recognizer is the engine thread's until the reading ends.
    if (isReading())
        return;
    const CloseAfterReading closeAfter{this};
    qm::text::PlainTextPane pane(*MemoDoc);
    HourglassCursor cursor;
    qm::ocr::runOcrCommand(engine(), ChosenRecognizer(), ImageEnVect->document(), pane, cursor, {},
                           reading_);
    settlePaneText();
}

void TMainForm::readAllPages(qm::ocr::PageSource& pages,
                             const std::function<void(const qm::ocr::RecognizedPage&)>& onPage) {
    HourglassCursor cursor;
    qm::ocr::readPages(engine(), ChosenRecognizer(), pages, cursor, reading_, onPage);
}

int TMainForm::sourcePageCount() const {
    // The file the shown picture was read from: not the name of a later open
    // that read nothing, nor of a page scanned since.
    const qm::PictureFile* file = ImageEnVect->document().file();
    return file ? qm::countPictureFilePages(file->path) : 0;
}

void TMainForm::dxBarButtonRecognizeAllPagesClick() {
    if (isReading())
        return;
    const int pages = sourcePageCount();
    // A picture without a file, or with one page, is read as OCR reads it.
    if (pages <= 1) {
        dxBarButtonOCRClick();
        return;
    }
    const CloseAfterReading closeAfter{this};
    // The shown page as it is shown, with the user's edits; the others from
    // the file, so the view never changes while the engine reads.
    const qm::PictureFile& file = *ImageEnVect->document().file();
    qm::ocr::FilePages source(file.path, pages, file.pageIndex, ImageEnVect->picture());
    std::vector<QString> texts;
    readAllPages(source, [&](const qm::ocr::RecognizedPage& page) {
        texts.push_back(qm::text::paneTextFromEngine(page.text));
    });
    qm::text::PlainTextPane pane(*MemoDoc);
    const QString text = qm::ocr::joinPages(texts, qm::text::kPlatformLineBreak);
    if (text != pane.text())
        pane.setText(text);
    pane.markUnsure({});
    settlePaneText();
}

bool TMainForm::isReading() const {
    return reading_ && reading_->isRunning();
}

void TMainForm::CancelRecognition() {
    if (!isReading())
        return;
    reading_->cancel();
    progress_->stopping();
}
