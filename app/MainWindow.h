#pragma once

#include "ocr/LanguageChoice.h"
#include "text/UnsavedText.h"

#include <QMainWindow>
#include <QString>

#include <functional>

#include <utility>
#include <vector>

namespace iev {
struct TIEVisionOCR;
}

class QFileDialog;
class QLabel;
class QMimeData;
class QPlainTextEdit;
class QShortcut;

namespace qm {
class DropTarget;
class Picture;
class PictureView;
class PaneSplitter;
class RecognitionProgress;
namespace ocr {
class BackgroundWait;
class PageSource;
struct RecognizedPage;
} // namespace ocr
namespace ribbon {
class Ribbon;
class RibbonItem;
} // namespace ribbon
} // namespace qm

// The folder with one path delimiter at its end (Qt's "/" on every platform).
QString AddTrailingBackslash(const QString& folder);

// Hands a document or web address to the desktop; the outcome is not examined.
void ShellOpen(const QString& address);

// The one window: ribbon on top, picture pane and text pane side by side, status bar.
// Handlers keep the names of their components and events; each command group
// lives in its own source file (IntakeCommands, PictureCommands, OcrCommand,
// TextCommands, ScanCommand).
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Start-up and focus (MainWindow.cpp). The program entry runs FormCreate through
    // runFormCreate once the window is built; an exception from it is reported and
    // the window still runs.
    void runFormCreate();
    // A file named on the command line: FormCreate opens it (page or frame
    // `pageIndex`) as Open would, in place of the start-up page.
    void setStartFile(const QString& fileName, int pageIndex);
    bool quitRequested() const { return quitRequested_; }
    void FormCreate();
    void FormActivate();
    void MemoDocEnter();
    void MemoDocExit();
    void ImageEnVectEnter();
    void ImageEnVectExit();

    // Picture intake and status line (IntakeCommands.cpp).
    void LoadImageFile(const QString& fileName);
    void UpdateUndoRedoButtons();
    void WriteStatusLine();
    // After a picture came in: fitted, buttons and status line refreshed.
    void ShowTakenInPicture();
    void dxBarButtonOpenClick();
    // Open's second half: the page index, the remembered name, the load.
    void OpenPictureFile(const QString& fileName, int pageIndex);

    // Paste and drop (PasteCommands.cpp): a picture file opens like Open,
    // picture data is taken in like a loaded file, without a name.
    void dxBarButtonPasteClick();
    void TakeIncoming(const QMimeData* data);
    void PastePicture(qm::Picture picture);
    QString fileName() const { return FFileName; }

    // Scanning (ScanCommand.cpp).
    void dxBarLargeButtonScanClick();

    // Recognition (OcrCommand.cpp). The engine reads on a worker thread while
    // the window stays alive; dxBarButtonOCRClick returns once the text is in
    // the pane, or once the reading failed or was cancelled.
    void dxBarButtonOCRClick();
    // Reads every page of the shown picture's file into the pane, a form feed
    // line between pages; a picture without a file or with one page is read
    // as OCR reads it. The view keeps its picture throughout.
    void dxBarButtonRecognizeAllPagesClick();
    // Asks for a PDF name (beside the source file by default), reads every
    // page as Recognize all pages does and writes a searchable PDF, one page
    // per source page, atomically. The pane keeps its text; a cancel writes
    // nothing (SearchablePdfCommand.cpp).
    void dxBarButtonSaveSearchablePdfClick();
    bool isReading() const;
    // Stops the running recognition: the pane keeps its text, nothing is said.
    void CancelRecognition();
    qm::RecognitionProgress* recognitionProgress() const { return progress_; }
    void PrepareRecognizer();
    virtual bool EngineAvailable() const;
    virtual void CreateFormRecognizer();
    void ReleaseRecognizer();

    // The Language choice on the Home tab (LanguageCommand.cpp). The OCR command
    // reads with ChosenRecognizer: FOCR for English alone, else the recognizer
    // for the chosen languages, made on first use (throws when it cannot be).
    void bindLanguageChoice();
    iev::TIEVisionOCR* ChosenRecognizer();
    const qm::ocr::LanguageChoice& languageChoice() const { return languages_; }

    // Picture commands (PictureCommands.cpp).
    void dxBarLargeButtonFitImageClick();
    void dxBarButtonFitWidthClick();
    void dxBarLargeButtonEnlargeClick();
    void dxBarLargeButtonReduceClick();
    void dxBarLargeButtonRotateACWClick();
    void dxBarLargeButtonRotateCWClick();
    void dxBarLargeButtonCropClick();
    void dxBarLargeButtonCopyimageselectionClick();
    void dxBarLargeButtonClearimageselectionClick();
    void dxBarLargeButtonUndoClick();
    void dxBarLargeButtonRedoClick();

    // Text pane commands (TextCommands.cpp).
    void dxBarLargeButtonClearTextWindowClick();
    void dxBarLargeButtonRemoveLineBreaksClick();
    void dxBarLargeButtonCopyallTextstoClipboardClick();
    void dxBarLargeButtonSaveTextClick();
    void dxBarLargeButtonExportTextClick();
    // Closing over text the user changed since it was recognised, cleared or
    // saved asks first; false keeps the window open.
    bool mayCloseWithText();

    // Web pages (MainWindow.cpp).
    void dxBarButtonHelpClick();
    void dxBarButtonTourClick();
    void dxBarLargeButtonHomepageClick();

    // A ribbon item by its component name, e.g. item(names::dxBarLargeButtonUndo).setHint(...).
    // Throws std::out_of_range for a name the ribbon does not have.
    qm::ribbon::RibbonItem& item(const char* name) const;
    qm::ribbon::Ribbon* ribbon() const { return Ribbon; }

    // The folder of the program file, without a trailing delimiter.
    static QString programFolder();

    // Components of the window's design.
    qm::ribbon::Ribbon* Ribbon = nullptr;
    QWidget* PanelImage = nullptr;
    qm::PictureView* ImageEnVect = nullptr;
    qm::PaneSplitter* Splitter = nullptr;
    QWidget* PanelDocument = nullptr;
    QPlainTextEdit* MemoDoc = nullptr;
    QLabel* dxStatusBarPanel = nullptr;   // the status bar's one text panel
    QFileDialog* SaveDialog = nullptr;    // created once, reused by Save Text
    QFileDialog* PdfSaveDialog = nullptr; // Save as searchable PDF's

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    QString FFileName;
    iev::TIEVisionOCR* FOCR = nullptr;

private:
    void buildDesign();
    void bindCommands();
    void wireIncoming();
    // While the engine reads (ReadingLock.cpp): the commands that would change
    // the picture, the selection or the text are off, the pane is read-only,
    // and the status bar shows the progress with Cancel.
    void wireReading();
    void BeginReading();
    void EndReading();
    void focusChanged(QWidget* old, QWidget* now);
    void settlePaneText();
    // Pages of the file the shown picture came from; 0 without one.
    int sourcePageCount() const;
    // The PDF's name from its save dialog; empty when cancelled.
    QString askPdfFileName();
    // The recognizer and cursor the reading commands share (OcrCommand.cpp).
    void readAllPages(qm::ocr::PageSource& pages,
                      const std::function<void(const qm::ocr::RecognizedPage&)>& onPage);
    struct CloseAfterReading {
        TMainForm* form;
        ~CloseAfterReading();
    };

    enum class Pane { None, Picture, Text };
    Pane paneOf(const QWidget* widget) const;
    Pane focusedPane_ = Pane::None;
    bool activated_ = false;
    bool quitRequested_ = false;
    QString startFile_;
    int startPage_ = 0;
    qm::text::UnsavedText unsavedText_;
    qm::ocr::LanguageChoice languages_;

    QShortcut* pasteKey_ = nullptr;
    std::vector<qm::DropTarget*> dropTargets_;
    qm::ocr::BackgroundWait* reading_ = nullptr;
    qm::RecognitionProgress* progress_ = nullptr;
    QShortcut* cancelKey_ = nullptr;
    // Items switched off for the reading, with the state each had before.
    std::vector<std::pair<qm::ribbon::RibbonItem*, bool>> heldItems_;
    bool closeAfterReading_ = false; // a close came while the engine read
};
