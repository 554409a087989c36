/*
 * Tests paste, Ctrl+V and drops in the main window against a fixed start. SetUp opens a 40 x 30
 * white picture, turns it to 30 x 40, sets a selection and so leaves one undo step. Each test
 * brings data by the Paste button, a key press or a drop. expectTakenIn then checks that the
 * picture replaced the old one the way a load does: new size in the status line, no selection,
 * empty history, no box. expectUnchanged checks that the turned start picture, its selection and
 * its undo step are all still there.
 */
#include "AppFixture.h"

#include "app/ribbon/ItemNames.h"
#include "app/ribbon/RibbonItem.h"
#include "image/Dib.h"
#include "image/widgets/PictureView.h"

#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>

namespace names = qm::ribbon::names;

namespace {

// A solid PNG of the given size; the size is what the tests check.
QByteArray png(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Mirrors the status panel: height before width, a blank at each end and two blanks between, so
// status(7, 5) gives " Height: 5 pixels  Width: 7 pixels ".
QString status(int w, int h) {
    return QStringLiteral(" Height: %1 pixels  Width: %2 pixels ").arg(h).arg(w);
}

// Declared here and defined after the tests, so the lambdas in the earlier tests can already call
// it.
void drop(QWidget* target, const QMimeData* data);

} // namespace

class PasteTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        activeWindow();
        // Something to replace: a 40 x 30 picture with a selection and a history entry.
        QImage start(40, 30, QImage::Format_RGB32);
        start.fill(Qt::white);
        ASSERT_TRUE(start.save(dir.filePath(QStringLiteral("start.png"))));
        window().OpenPictureFile(dir.filePath(QStringLiteral("start.png")), 0);
        // Turning the picture both adds the history entry and swaps 40 x 30 to 30 x 40, which
        // expectUnchanged relies on.
        window().dxBarLargeButtonRotateACWClick();
        window().ImageEnVect->setSelection({2, 2, 10, 10});
        ASSERT_TRUE(window().item(names::dxBarLargeButtonUndo).isEnabled());
    }
    void TearDown() override {
        // Clears the clipboard so one test's data never reaches the next.
        QGuiApplication::clipboard()->clear();
        AppTest::TearDown();
    }
    // QClipboard takes ownership of the data, which is why the tests allocate it with new and
    // never delete it.
    void putOnClipboard(QMimeData* data) { QGuiApplication::clipboard()->setMimeData(data); }
    QString statusLine() { return window().dxStatusBarPanel->text(); }
    // The picture as a paste or a load leaves it: fitted, nothing to undo.
    void expectTakenIn(int w, int h) {
        TMainForm& f = window();
        EXPECT_EQ(f.ImageEnVect->picture().width(), w);
        EXPECT_EQ(f.ImageEnVect->picture().height(), h);
        EXPECT_EQ(statusLine(), status(w, h));
        EXPECT_FALSE(f.ImageEnVect->hasSelection());
        EXPECT_FALSE(f.item(names::dxBarLargeButtonUndo).isEnabled());
        EXPECT_FALSE(f.item(names::dxBarLargeButtonRedo).isEnabled());
        // The trailing blank stands for an empty action name once the history is cleared.
        EXPECT_EQ(f.item(names::dxBarLargeButtonUndo).hint(), QStringLiteral("Undo "));
        EXPECT_TRUE(boxes.shown.empty());
    }
    void expectUnchanged() {
        EXPECT_EQ(window().ImageEnVect->picture().width(), 30) << "the turned start picture";
        EXPECT_EQ(statusLine(), status(30, 40));
        EXPECT_TRUE(window().ImageEnVect->hasSelection());
        EXPECT_TRUE(window().item(names::dxBarLargeButtonUndo).isEnabled());
        EXPECT_TRUE(boxes.shown.empty());
    }
    void clickPaste() { window().item(names::dxBarButtonPaste).click(); }
    QTemporaryDir dir;
};

// Data without a file name clears the window's file name, as well as replacing the picture.
TEST_F(PasteTest, PastedPictureDataIsTakenInLikeALoadedFileWithoutAName) {
    ASSERT_EQ(window().fileName(), dir.filePath(QStringLiteral("start.png")));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png(7, 5));
    putOnClipboard(data);
    clickPaste();
    expectTakenIn(7, 5);
    EXPECT_EQ(window().fileName(), QString());
}

// A one-bit picture is encoded as a BMP file at 96 x 96 dpi. After the paste it must come out as
// Rgb24, the same as loading that file.
TEST_F(PasteTest, AOneBitPictureBecomes24BitAsOnLoading) {
    qm::Picture bw(9, 4, qm::PixelKind::Bw1);
    const std::vector<std::uint8_t> bmp = qm::encodeBmpFile(bw, std::nullopt, 96, 96);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/bmp"),
                  QByteArray(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())));
    putOnClipboard(data);
    clickPaste();
    expectTakenIn(9, 4);
    EXPECT_EQ(window().ImageEnVect->picture().kind(), qm::PixelKind::Rgb24);
}

TEST_F(PasteTest, ACopiedFileOpensLikeOpen) {
    QImage page(12, 8, QImage::Format_RGB32);
    page.fill(Qt::gray);
    const QString name = dir.filePath(QStringLiteral("copied page.png"));
    ASSERT_TRUE(page.save(name));
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(name)});
    putOnClipboard(data);
    clickPaste();
    expectTakenIn(12, 8);
    EXPECT_EQ(window().fileName(), name);
}

// Each case is pasted onto the start state and must leave no trace, not even a box. This covers a
// web URL, a .txt file and undecodable PNG bytes. The final paste after clear() covers a clipboard
// holding no data at all.
TEST_F(PasteTest, NothingUsableChangesNothingAndSaysNothing) {
    struct Case {
        const char* what;
        std::function<void(QMimeData&)> fill;
    } cases[] = {
        {"an empty clipboard", [](QMimeData&) {}},
        {"text", [](QMimeData& d) { d.setText(QStringLiteral("words")); }},
        {"a broken picture",
         [](QMimeData& d) { d.setData(QStringLiteral("image/png"), QByteArray("no picture")); }},
        {"a file that is no picture",
         [](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt"))}); }},
        {"a web address",
         [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("https://example.org/a.png"))}); }},
    };
    for (const Case& c : cases) {
        auto* data = new QMimeData;
        c.fill(*data);
        putOnClipboard(data);
        clickPaste();
        // Set after the paste, so it only labels failures from expectUnchanged.
        SCOPED_TRACE(c.what);
        expectUnchanged();
    }
    QGuiApplication::clipboard()->clear();
    clickPaste();
    expectUnchanged();
}

// A file named .png that holds text is refused on every route, with one information box naming the
// file and the reader's reason. The selection, the single undo step and the text pane must all
// stay as they were.
TEST_F(PasteTest, ACopiedOrDroppedFileThatIsNoPictureIsSaidSoAndChangesNothing) {
    const QString name = dir.filePath(QStringLiteral("notes.png"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Shopping: bread, milk");
    file.close();
    const QString expected = "Quillmoor cannot read \"" + name + "\" as a picture. Not a PNG file.";
    struct Way {
        const char* what;
        std::function<void(QMimeData*)> bring;
    } ways[] = {
        {"paste",
         [this](QMimeData* d) {
             putOnClipboard(d);
             clickPaste();
         }},
        {"drop on the picture",
         [this](QMimeData* d) {
             drop(window().ImageEnVect->viewport(), d);
             // A drop does not take ownership, so this route deletes the data itself, while the
             // paste route hands it to the clipboard.
             delete d;
         }},
        {"drop on the text",
         [this](QMimeData* d) {
             drop(window().MemoDoc->viewport(), d);
             delete d;
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        boxes.shown.clear();
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(name)});
        way.bring(data);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].icon, qm::MessageBoxes::Icon::Information);
        EXPECT_EQ(boxes.shown[0].text, expected);
        // Cleared before expectUnchanged, which requires an empty box list.
        boxes.shown.clear();
        expectUnchanged();
        EXPECT_EQ(window().ImageEnVect->selection(), (qm::PixelRect{2, 2, 10, 10}));
        EXPECT_EQ(window().ImageEnVect->history().undoCount(), 1);
        // The dropped URL must not fall through as text into the pane either.
        EXPECT_EQ(window().MemoDoc->toPlainText(), QString());
    }
}

// Ctrl+V acts by focus: in the pane it pastes the text and leaves the picture alone; on the
// picture view it takes the picture and leaves the pane alone.
TEST_F(PasteTest, CtrlVPastesAPictureOnThePictureAndTextInThePane) {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png(6, 6));
    data->setText(QStringLiteral("pasted words"));
    putOnClipboard(data);

    window().MemoDoc->setFocus(Qt::MouseFocusReason);
    // Lets the focus change take effect before focusWidget() is read.
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window().MemoDoc->toPlainText(), QStringLiteral("pasted words"));
    expectUnchanged();

    window().ImageEnVect->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    expectTakenIn(6, 6);
    // The pane still holds the words just once: the second Ctrl+V did not paste them again.
    EXPECT_EQ(window().MemoDoc->toPlainText(), QStringLiteral("pasted words"));
}

namespace {

// Sends enter and drop only, with no move event, and ignores whether either was accepted; the data
// stays owned by the caller.
void drop(QWidget* target, const QMimeData* data) {
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

} // namespace

// Dropping on the text pane still opens a picture. readme.txt is passed over, first.png opens at
// 15 x 11, second.png is ignored, and the pane stays empty.
TEST_F(PasteTest, DroppedFilesOpenOnEitherPaneAndDroppedTextGoesIntoTheText) {
    QImage page(15, 11, QImage::Format_RGB32);
    page.fill(Qt::gray);
    const QString first = dir.filePath(QStringLiteral("first.png"));
    const QString second = dir.filePath(QStringLiteral("second.png"));
    ASSERT_TRUE(page.save(first));
    ASSERT_TRUE(page.scaled(4, 4).save(second));

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("readme.txt"))),
                   QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    drop(window().MemoDoc->viewport(), &files);
    expectTakenIn(15, 11);
    EXPECT_EQ(window().fileName(), first);
    EXPECT_EQ(window().MemoDoc->toPlainText(), QString());

    QMimeData fromBrowser;
    fromBrowser.setData(QStringLiteral("image/png"), png(3, 9));
    // A browser drag carries picture bytes plus a web URL. The URL is not a local file, so the
    // bytes are taken and the file name is cleared.
    fromBrowser.setUrls({QUrl(QStringLiteral("https://example.org/picture.png"))});
    drop(window().ImageEnVect->viewport(), &fromBrowser);
    expectTakenIn(3, 9);
    EXPECT_EQ(window().fileName(), QString());

    QMimeData text;
    text.setText(QStringLiteral("dropped words"));
    // Text dropped on the picture view is ignored. Dropped on the pane, it is inserted, and the 3
    // x 9 picture stays untouched.
    drop(window().ImageEnVect->viewport(), &text);
    EXPECT_EQ(window().MemoDoc->toPlainText(), QString()) << "text is not dropped on the picture";
    drop(window().MemoDoc->viewport(), &text);
    EXPECT_EQ(window().MemoDoc->toPlainText(), QStringLiteral("dropped words"));
    expectTakenIn(3, 9);
}
