/*
 * Builds the main window and wires it. buildDesign creates the ribbon, the picture and text panes
 * in a splitter, the status bar and the save dialogs, and bindCommands connects ribbon items to
 * handlers through kBindings. Focus moving between the panes shows or hides the ribbon's context
 * tabs. Start-up work runs later in FormCreate, which checks the engine, then opens the file given
 * by setStartFile or else the start-up picture.
 */
#include "app/MainWindow.h"

#include "app/ErrorReport.h"
#include "app/PaneSplitter.h"
#include "app/Shell.h"
#include "app/StartupPicture.h"
#include "app/ribbon/ItemNames.h"
#include "app/ribbon/Ribbon.h"
#include "app/ribbon/RibbonWidgets.h"
#include "image/widgets/PictureView.h"
#include "text/widgets/PageBreakEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include <initializer_list>
#include <stdexcept>

namespace names = qm::ribbon::names;

namespace {

// Items whose command is not wired yet start disabled.
constexpr std::initializer_list<const char*> kPendingCommands = {};

// Pairs a ribbon item name with the member function its click runs.
struct Binding {
    const char* item;
    void (TMainForm::*handler)();
};

// bindCommands walks this table; a name the ribbon lacks makes item() throw while the window is
// being built.
constexpr Binding kBindings[] = {
    {names::dxBarButtonOpen, &TMainForm::dxBarButtonOpenClick},
    {names::dxBarLargeButtonScan, &TMainForm::dxBarLargeButtonScanClick},
    {names::dxBarButtonOCR, &TMainForm::dxBarButtonOCRClick},
    {names::dxBarButtonRecognizeAllPages, &TMainForm::dxBarButtonRecognizeAllPagesClick},
    {names::dxBarButtonSaveSearchablePdf, &TMainForm::dxBarButtonSaveSearchablePdfClick},
    {names::dxBarLargeButtonFitImage, &TMainForm::dxBarLargeButtonFitImageClick},
    {names::dxBarButtonFitWidth, &TMainForm::dxBarButtonFitWidthClick},
    {names::dxBarLargeButtonEnlarge, &TMainForm::dxBarLargeButtonEnlargeClick},
    {names::dxBarLargeButtonReduce, &TMainForm::dxBarLargeButtonReduceClick},
    {names::dxBarLargeButtonRotateACW, &TMainForm::dxBarLargeButtonRotateACWClick},
    {names::dxBarLargeButtonRotateCW, &TMainForm::dxBarLargeButtonRotateCWClick},
    {names::dxBarLargeButtonCrop, &TMainForm::dxBarLargeButtonCropClick},
    {names::dxBarLargeButtonCopyimageselection,
     &TMainForm::dxBarLargeButtonCopyimageselectionClick},
    {names::dxBarButtonPaste, &TMainForm::dxBarButtonPasteClick},
    {names::dxBarLargeButtonClearimageselection,
     &TMainForm::dxBarLargeButtonClearimageselectionClick},
    {names::dxBarLargeButtonUndo, &TMainForm::dxBarLargeButtonUndoClick},
    {names::dxBarLargeButtonRedo, &TMainForm::dxBarLargeButtonRedoClick},
    {names::dxBarLargeButtonClearTextWindow, &TMainForm::dxBarLargeButtonClearTextWindowClick},
    {names::dxBarLargeButtonRemoveLineBreaks, &TMainForm::dxBarLargeButtonRemoveLineBreaksClick},
    {names::dxBarLargeButtonCopyallTextstoClipboard,
     &TMainForm::dxBarLargeButtonCopyallTextstoClipboardClick},
    {names::dxBarLargeButtonSaveText, &TMainForm::dxBarLargeButtonSaveTextClick},
    {names::dxBarLargeButtonExportText, &TMainForm::dxBarLargeButtonExportTextClick},
    {names::dxBarButtonHelp, &TMainForm::dxBarButtonHelpClick},
    {names::dxBarButtonTour, &TMainForm::dxBarButtonTourClick},
    {names::dxBarLargeButtonHomepage, &TMainForm::dxBarLargeButtonHomepageClick},
};

// Context tab indexes passed to the ribbon's showContext and hideContext.
constexpr int kDocumentTools = 0;
constexpr int kImageTools = 1;

constexpr char kPluginMissing[] =
    "This application requires libievision.so plugin. Please download it from our website.";

// A pane that lets the splitter take it down to nothing.
class Panel : public QWidget {
public:
    Panel(const char* name, QWidget* parent) : QWidget(parent) {
        setObjectName(QLatin1String(name));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // A zero minimum size hint lets the splitter shrink the pane fully; otherwise the layout's
    // hint would set a floor.
    QSize minimumSizeHint() const override { return {0, 0}; }
};

// Sizes in pixels, not points, so text keeps the same pixel height whatever the screen's dpi.
QFont tahoma(int pixelHeight) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixelHeight);
    return f;
}

} // namespace

// Appends '/' unless already present: "docs" gives "docs/", "docs/" is returned unchanged and an
// empty string gives "/".
QString AddTrailingBackslash(const QString& folder) {
    if (folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

void ShellOpen(const QString& address) {
    qm::shell().open(address);
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    // buildDesign must run first: the later steps that look up items use the ribbon it creates.
    buildDesign();
    bindCommands();
    wireIncoming();
    wireReading();
    bindLanguageChoice();
    connect(qApp, &QApplication::focusChanged, this, &TMainForm::focusChanged);
}

TMainForm::~TMainForm() {
    // Disconnected explicitly so a focus change during the window's teardown no longer calls into
    // it.
    disconnect(qApp, &QApplication::focusChanged, this, &TMainForm::focusChanged);
    ReleaseRecognizer();
}

void TMainForm::buildDesign() {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quillmoor 2.5.1"));
    setWindowIcon(QIcon(QStringLiteral(":/quillmoor.svg")));
    setFont(tahoma(11));

    Ribbon = new qm::ribbon::Ribbon(qm::ribbon::quillmoorRibbon(), this, this);
    // Without this the ribbon would inherit the window font set above.
    Ribbon->setFont(QApplication::font()); // the bars use the system font
    setMenuWidget(Ribbon);

    Splitter = new qm::PaneSplitter(this);
    PanelImage = new Panel("PanelImage", Splitter);
    ImageEnVect = new qm::PictureView(PanelImage);
    ImageEnVect->setAccessibleName(QStringLiteral("Picture"));
    ImageEnVect->setAccessibleDescription(
        QStringLiteral("Select a region to recognize a limited area"));
    PanelImage->layout()->addWidget(ImageEnVect);

    PanelDocument = new Panel("PanelDocument", Splitter);
    MemoDoc = new qm::text::PageBreakEdit(PanelDocument);
    MemoDoc->setObjectName(QStringLiteral("MemoDoc"));
    MemoDoc->setAccessibleName(QStringLiteral("Text"));
    MemoDoc->setFont(tahoma(13));
    MemoDoc->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoDoc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoDoc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoDoc->setTabChangesFocus(true);
    MemoDoc->setMinimumWidth(1);
    PanelDocument->layout()->addWidget(MemoDoc);
    // In the text pane Ctrl+C copies and Ctrl+X cuts, before Tour and Help.
    Ribbon->keepKeys(MemoDoc, {Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_X});

    Splitter->addWidget(PanelImage);
    Splitter->addWidget(PanelDocument);
    // Stretch factors 0 and 1: when the window resizes, the text pane takes the change and the
    // picture pane keeps its width.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    // Only the picture pane may be collapsed by dragging; the text pane keeps some width.
    Splitter->setCollapsible(1, false);
    setCentralWidget(Splitter);
    setTabOrder(ImageEnVect, MemoDoc);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("dxStatusBar"));
    bar->setSizeGripEnabled(true);
    // The status bar takes the ribbon's colours.
    bar->setStyleSheet(
        QStringLiteral("QStatusBar { background: %1; border-top: 1px solid %2; }"
                       "QStatusBar::item { border: none; }")
            .arg(qm::ribbon::colours::background().name(), qm::ribbon::colours::border().name()));
    dxStatusBarPanel = new QLabel(bar);
    dxStatusBarPanel->setObjectName(QStringLiteral("dxStatusBarPanel"));
    // A screen reader reads the label's text as its name: the status line itself.
    dxStatusBarPanel->setAccessibleDescription(QStringLiteral("Status line"));
    // A fixed width keeps the label from resizing as the status text changes length.
    dxStatusBarPanel->setFixedWidth(400);
    dxStatusBarPanel->setFont(tahoma(11));
    bar->addWidget(dxStatusBarPanel);
    setStatusBar(bar);

    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setNameFilter(QStringLiteral("Text Files (*.txt)"));
    SaveDialog->setDefaultSuffix(QStringLiteral("txt"));
    // Overwrite confirmation is turned off for text files only; the PDF dialog keeps the default
    // prompt.
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite);

    PdfSaveDialog = new QFileDialog(this);
    PdfSaveDialog->setObjectName(QStringLiteral("PdfSaveDialog"));
    PdfSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    PdfSaveDialog->setFileMode(QFileDialog::AnyFile);
    PdfSaveDialog->setNameFilter(QStringLiteral("PDF files (*.pdf)"));
    PdfSaveDialog->setDefaultSuffix(QStringLiteral("pdf"));

    resize(1097, 562);
    // The text pane gets what is left of the 1097-pixel width after the 500-pixel picture pane and
    // the handle, so both fit exactly.
    Splitter->setSizes({500, 1097 - 500 - Splitter->handleWidth()});
    // Centred on the primary screen's usable area; with no screen, the window keeps its default
    // position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void TMainForm::bindCommands() {
    for (const Binding& b : kBindings) {
        auto handler = b.handler;
        connect(&item(b.item), &qm::ribbon::RibbonItem::clicked, this,
                [this, handler] { qm::runReported([&] { (this->*handler)(); }); });
    }
    for (const char* name : kPendingCommands)
        item(name).setEnabled(false);
}

qm::ribbon::RibbonItem& TMainForm::item(const char* name) const {
    qm::ribbon::RibbonItem* i = Ribbon->item(QString::fromLatin1(name));
    // An unknown name throws out_of_range, naming the item.
    if (!i)
        throw std::out_of_range(std::string("no ribbon item ") + name);
    return *i;
}

QString TMainForm::programFolder() {
    return QCoreApplication::applicationDirPath();
}

void TMainForm::runFormCreate() {
    qm::runReported([this] { FormCreate(); });
}

void TMainForm::FormCreate() {
    if (!EngineAvailable()) {
        // Without the engine the window tells the user and quits; quitRequested_ records that the
        // quit came from here.
        qm::showInformation(QString::fromLatin1(kPluginMissing));
        quitRequested_ = true;
        // Queued, so the quit happens from the event loop once it runs; a direct quit() before the
        // loop starts would do nothing.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    CreateFormRecognizer();
    ImageEnVect->history().setLimit(5);
    // setStartFile must have been called before this for a given file to open; otherwise the
    // start-up picture in the program folder is shown.
    if (startFile_.isEmpty())
        LoadImageFile(qm::startupPicturePath(programFolder()));
    else
        OpenPictureFile(startFile_, startPage_);
}

void TMainForm::setStartFile(const QString& fileName, int pageIndex) {
    startFile_ = fileName;
    startPage_ = pageIndex;
}

bool TMainForm::event(QEvent* e) {
    // The base class handles the event first, so the window is already active when FormActivate
    // moves the focus.
    const bool result = QMainWindow::event(e);
    // Only the first activation counts; later activations leave the focus where the user put it.
    if (e->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        FormActivate();
    }
    return result;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (isReading()) {
        // The engine stops first; the window closes once the command is over.
        closeAfterReading_ = true;
        CancelRecognition();
        event->ignore();
        return;
    }
    // With no reading under way, mayCloseWithText decides whether the close goes ahead; ignoring
    // the event keeps the window open.
    if (mayCloseWithText())
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}

void TMainForm::FormActivate() {
    ImageEnVect->setFocus(Qt::OtherFocusReason);
}

TMainForm::Pane TMainForm::paneOf(const QWidget* widget) const {
    if (!widget)
        return Pane::None;
    // isAncestorOf also covers child widgets inside each pane; focus anywhere else, such as the
    // ribbon, gives Pane::None.
    if (widget == ImageEnVect || ImageEnVect->isAncestorOf(widget))
        return Pane::Picture;
    if (widget == MemoDoc || MemoDoc->isAncestorOf(widget))
        return Pane::Text;
    return Pane::None;
}

void TMainForm::focusChanged(QWidget*, QWidget* now) {
    // Only moves inside this window count: a dialog or another program taking
    // the focus, and the focus coming back from them, change nothing.
    if (!now || now->window() != this)
        return;
    const Pane pane = paneOf(now);
    // Focus moving within the same pane changes nothing.
    if (pane == focusedPane_)
        return;
    const Pane before = focusedPane_;
    focusedPane_ = pane;
    // The old pane's tab is hidden before the new one's is shown: going from picture to text hides
    // context 1, then shows context 0; moving to None only hides.
    if (before == Pane::Picture)
        ImageEnVectExit();
    else if (before == Pane::Text)
        MemoDocExit();
    if (pane == Pane::Picture)
        ImageEnVectEnter();
    else if (pane == Pane::Text)
        MemoDocEnter();
}

void TMainForm::MemoDocEnter() {
    Ribbon->showContext(kDocumentTools);
}
void TMainForm::MemoDocExit() {
    Ribbon->hideContext(kDocumentTools);
}
void TMainForm::ImageEnVectEnter() {
    Ribbon->showContext(kImageTools);
}
void TMainForm::ImageEnVectExit() {
    Ribbon->hideContext(kImageTools);
}

void TMainForm::dxBarButtonHelpClick() {
    // Each address comes from qm::webPage with the given path and is opened through the desktop
    // shell.
    ShellOpen(qm::webPage("/help.html"));
}
void TMainForm::dxBarButtonTourClick() {
    ShellOpen(qm::webPage("/tour.html"));
}
void TMainForm::dxBarLargeButtonHomepageClick() {
    ShellOpen(qm::webPage("/"));
}
