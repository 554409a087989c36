// The Open command and the load routine on the real main window.
#include "app/MainWindow.h"
#include "app/ribbon/ItemNames.h"
#include "app/ribbon/RibbonItem.h"
#include "base/Error.h"
#include "image/Convert.h"
#include "image/formats/LoadOperation.h"
#include "image/widgets/OpenPictureDialog.h"
#include "image/widgets/PictureView.h"
#include "tests/app/AppFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace names = qm::ribbon::names;

using namespace qm;

namespace {

// Exposes FFileName, so a test can read the name the window remembers.
class Window : public TMainForm {
public:
    QString fileName() const { return FFileName; }
};

// Answers the Open dialog with a fixed choice (or a cancel).
class ScriptedPrompt : public PictureOpenPrompt {
public:
    // An empty next answers the Open dialog as a cancel.
    std::optional<Choice> next;
    int asked = 0;
    std::optional<Choice> ask(QWidget*) override {
        ++asked;
        return next;
    }
};

// These fixtures may be absent; the tests that use them skip when the file does not exist.
const QString kMultiPage = QStringLiteral(QM_TESTDATA "/formats/tiff/pillow/multipage.tiff");
const QString kBlackAndWhite =
    QStringLiteral(QM_TESTDATA "/formats/tiff/libtiff/miniswhite-1c-1b.tiff");

class IntakeCommands : public ::testing::Test {
protected:
    // The fakes are installed before the window is shown. The 300 by 200 start picture gives each
    // test a known picture to compare against after a failed open.
    void SetUp() override {
        setMessageBoxes(&boxes);
        setPictureOpenPrompt(&prompt);
        window.show();
        // Events are processed so the window reaches its real size before anything depends on it.
        QApplication::processEvents();
        png640 = dir.filePath("page.png");
        QImage img(640, 480, QImage::Format_RGB32);
        img.fill(qRgb(10, 200, 30));
        ASSERT_TRUE(img.save(png640));
        startPicture = dir.filePath("start.png");
        QImage(300, 200, QImage::Format_RGB32).save(startPicture);
        window.LoadImageFile(startPicture);
    }
    // The window was given pointers to the fixture's own boxes and prompt, so they are unset
    // before those members are destroyed.
    void TearDown() override {
        setPictureOpenPrompt(nullptr);
        setMessageBoxes(nullptr);
    }
    QString write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        // EXPECT_TRUE is used rather than ASSERT_TRUE, because gtest allows ASSERT_ only in
        // functions that return void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    void open(const QString& name, int page = 0) {
        prompt.next = PictureOpenPrompt::Choice{name, page};
        window.dxBarButtonOpenClick();
    }
    PictureView& view() { return *window.ImageEnVect; }
    ribbon::RibbonItem& undo() { return window.item(names::dxBarLargeButtonUndo); }
    ribbon::RibbonItem& redo() { return window.item(names::dxBarLargeButtonRedo); }
    QString status() const { return window.dxStatusBarPanel->text(); }
    // The view's state with a selection and a history, as after some edits.
    void makeEdits() {
        view().history().saveUndo(view().picture(), "Rotate 90.00");
        view().history().saveRedo(view().picture(), "CropSel");
        window.UpdateUndoRedoButtons();
        view().setSelection({5, 5, 50, 50});
        view().setZoom(137);
    }
    // The zoom percent at which the whole picture fits the view's inner area. For 640 by 480 in a
    // 700 by 500 area, min(109.375, 104.17) gives 104.17.
    double innerFit() const {
        const QRect inner = window.ImageEnVect->contentsRect();
        const Picture& p = window.ImageEnVect->picture();
        return std::min(100.0 * inner.width() / p.width(), 100.0 * inner.height() / p.height());
    }

    QTemporaryDir dir;
    QString png640, startPicture;
    RecordingBoxes boxes;
    ScriptedPrompt prompt;
    Window window;
};

} // namespace

TEST_F(IntakeCommands, OpenReadsFitsAndResetsHistoryButtonsAndStatus) {
    makeEdits();
    EXPECT_TRUE(undo().isEnabled());
    EXPECT_EQ(undo().hint(), "Undo Rotate 90.00");
    EXPECT_EQ(redo().hint(), "Redo CropSel");
    open(png640);
    EXPECT_EQ(view().picture().width(), 640);
    EXPECT_FALSE(view().hasSelection());
    EXPECT_DOUBLE_EQ(view().zoom(), innerFit());
    EXPECT_EQ(view().history().undoCount() + view().history().redoCount(), 0);
    EXPECT_FALSE(undo().isEnabled());
    EXPECT_FALSE(redo().isEnabled());
    // With an empty history, the hints keep their prefix and a trailing blank but no action name.
    EXPECT_EQ(undo().hint(), "Undo ");
    EXPECT_EQ(redo().hint(), "Redo ");
    EXPECT_EQ(status(), " Height: 480 pixels  Width: 640 pixels ");
    EXPECT_EQ(window.fileName(), png640);
}

TEST_F(IntakeCommands, AFileThatYieldsNoPictureChangesNothingAndSaysSo) {
    QFile whole(png640);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray png = whole.readAll();
    // The three cases are an unknown extension, content that is not PNG, and a PNG cut off after
    // 20 bytes.
    struct Case {
        QString name;
        QString box;
    } cases[] = {
        {dir.filePath("page.xyz"), "Quillmoor cannot read \"" + dir.filePath("page.xyz") +
                                       "\" as a picture. \".xyz\" is not the extension of a "
                                       "picture format."},
        {write("notes.png", "Shopping: bread, milk"), "Quillmoor cannot read \"" +
                                                          dir.filePath("notes.png") +
                                                          "\" as a picture. Not a PNG file."},
        {write("cut.png", png.left(20)), "Quillmoor cannot read \"" + dir.filePath("cut.png") +
                                             "\" as a picture. Unexpected end of file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        boxes.shown.clear();
        makeEdits();
        // Picture shares its pixels here, so sharesPixelsWith can later show that the same picture
        // is still in the view.
        const Picture before = view().picture();
        const QString statusBefore = status();
        // These failures are reported in one information box and never reach the caller as an
        // exception.
        EXPECT_NO_THROW(open(c.name));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].icon, MessageBoxes::Icon::Information);
        EXPECT_EQ(boxes.shown[0].caption, "Quillmoor");
        EXPECT_EQ(boxes.shown[0].text, c.box);
        EXPECT_TRUE(view().picture().sharesPixelsWith(before));
        EXPECT_EQ(view().selection(), (PixelRect{5, 5, 50, 50}));
        EXPECT_TRUE(view().hasSelection());
        EXPECT_EQ(view().zoom(), 137);
        EXPECT_EQ(view().history().undoCount(), 1);
        EXPECT_EQ(view().history().redoCount(), 1);
        EXPECT_EQ(undo().hint(), "Undo Rotate 90.00");
        EXPECT_EQ(redo().hint(), "Redo CropSel");
        EXPECT_EQ(status(), statusBefore);
        // The history is emptied at the end of each case, so the next makeEdits again leaves
        // exactly one undo and one redo entry.
        view().history().clearUndo();
        view().history().clearRedo();
    }
}

TEST_F(IntakeCommands, ADamagedFileThatYieldsPartOfAPictureLoadsThePart) {
    // Noise does not compress, so half the file holds the upper rows only
    // (and more than libpng's first read of the picture data).
    QImage noise(256, 256, QImage::Format_RGB32);
    // Random pixels barely compress, so the first half of the file holds image data for the upper
    // rows only.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, QRandomGenerator::global()->generate());
    const QString full = dir.filePath("noise.png");
    ASSERT_TRUE(noise.save(full));
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString half = write("half.png", f.readAll().left(int(f.size() / 2)));
    // This precondition holds only if the loader marks the truncated file as aborted; the test
    // then checks that Open still uses the part it got.
    ASSERT_TRUE(loadPictureFile(half.toStdString(), 0).aborted);

    makeEdits();
    open(half);
    // A partial picture is loaded silently, and the view is reset just as for a whole one.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(view().picture().width(), 256);
    EXPECT_FALSE(view().hasSelection());
    EXPECT_EQ(view().history().undoCount() + view().history().redoCount(), 0);
    EXPECT_EQ(status(), " Height: 256 pixels  Width: 256 pixels ");
}

TEST_F(IntakeCommands, MissingFileNamesItsPathAndTouchesNothing) {
    makeEdits();
    const QString before = status();
    const QString missing = dir.filePath("missing.png");
    // A missing file throws Error to the caller instead of showing a box.
    try {
        open(missing);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "Cannot open file \"" + missing + "\". No such file or directory");
    }
    EXPECT_TRUE(view().hasSelection());
    EXPECT_EQ(view().picture().width(), 300);
    EXPECT_EQ(view().zoom(), 137);
    EXPECT_EQ(view().history().undoCount(), 1);
    EXPECT_EQ(view().history().redoCount(), 1);
    EXPECT_TRUE(undo().isEnabled());
    EXPECT_EQ(undo().hint(), "Undo Rotate 90.00");
    EXPECT_EQ(status(), before);
    // The remembered name is updated to the missing path even though nothing was loaded.
    EXPECT_EQ(window.fileName(), missing);
    EXPECT_TRUE(boxes.shown.empty()); // the error goes to the caller's report
}

TEST_F(IntakeCommands, CancelChangesNothing) {
    makeEdits();
    view().setPageIndex(2);
    open(png640); // a confirmed dialog first, so FFileName is set
    makeEdits();
    view().setPageIndex(2);
    // An empty choice makes the second Open a cancel.
    prompt.next.reset();
    window.dxBarButtonOpenClick();
    // Both Open clicks reached the prompt, but the cancelled one left selection, zoom, history,
    // page and name as they were.
    EXPECT_EQ(prompt.asked, 2);
    EXPECT_TRUE(view().hasSelection());
    EXPECT_EQ(view().zoom(), 137);
    EXPECT_EQ(view().history().undoCount(), 1);
    EXPECT_EQ(view().pageIndex(), 2);
    EXPECT_EQ(window.fileName(), png640);
}

TEST_F(IntakeCommands, PickedPageIsLoadedAndTheNextOpenStartsAtTheFirst) {
    if (!QFile::exists(kMultiPage))
        GTEST_SKIP() << "no multi-page fixture";
    // Page 2 is picked, and the test compares the view with what loadPictureFile returns for pages
    // 2 and 0.
    open(kMultiPage, 2);
    const LoadOutcome third = loadPictureFile(kMultiPage.toStdString(), 2);
    const LoadOutcome first = loadPictureFile(kMultiPage.toStdString(), 0);
    ASSERT_TRUE(third.picture && first.picture);
    EXPECT_EQ(view().pageIndex(), 2);
    EXPECT_TRUE(toRgb24(view().picture()) == toRgb24(*third.picture));
    open(kMultiPage, 0);
    EXPECT_EQ(view().pageIndex(), 0);
    EXPECT_TRUE(toRgb24(view().picture()) == toRgb24(*first.picture));
    // The two pages must give different pictures; otherwise the page checks above would prove
    // nothing.
    EXPECT_FALSE(first.picture == third.picture);
}

TEST_F(IntakeCommands, BlackAndWhiteBecomesRgbWithAnEmptyHistory) {
    if (!QFile::exists(kBlackAndWhite))
        GTEST_SKIP() << "no 1-bit fixture";
    open(kBlackAndWhite);
    // A one-bit picture is converted to 24-bit RGB on load, and the conversion leaves no undo
    // entry.
    EXPECT_EQ(view().picture().kind(), PixelKind::Rgb24);
    EXPECT_EQ(view().picture().width(), 157);
    EXPECT_EQ(view().history().undoCount(), 0);
    EXPECT_EQ(undo().hint(), "Undo ");
}

TEST_F(IntakeCommands, StartupPictureIsFittedOnceTheWindowShows) {
    // Loaded before the window is shown: the fit follows the real size.
    Window fresh;
    // The picture is loaded while the window is still hidden, so a fit computed at that point
    // would use the wrong size.
    fresh.LoadImageFile(png640);
    fresh.show();
    QApplication::processEvents();
    const QRect inner = fresh.ImageEnVect->contentsRect();
    // The zoom must equal the fit for the inner area measured after showing.
    EXPECT_DOUBLE_EQ(fresh.ImageEnVect->zoom(),
                     std::min(100.0 * inner.width() / 640, 100.0 * inner.height() / 480));
    EXPECT_EQ(fresh.dxStatusBarPanel->text(), " Height: 480 pixels  Width: 640 pixels ");
}
