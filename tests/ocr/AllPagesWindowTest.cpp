// Recognize all pages on the window: every page of the shown picture's file,
// read in order into the pane with a form feed line between pages, while the
// view keeps its picture.
#include "app/RecognitionProgress.h"
#include "app/ribbon/ItemNames.h"
#include "tests/ocr/ReadingFixture.h"

#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <string>
#include <utility>
#include <vector>

namespace {

namespace names = qm::ribbon::names;

// Each test opens a copy of a three-page TIFF that lives in the fixture's temporary directory, so
// a test can delete the file in the middle of a run.
class AllPagesWindowTest : public ReadingFixture {
protected:
    // Goes through the ribbon item. One test instead calls the click handlers directly, to reach
    // the commands while their items are off.
    static void allPages(TMainForm& f) { f.item(names::dxBarButtonRecognizeAllPages).click(); }

    // A copy of the three-page TIFF (5 x 3, 7 x 4, 9 x 5), opened at `page`.
    TMainForm& openedThreePages(int page = 0) {
        TMainForm& f = started();
        // The space in the name is kept on purpose: the PDF test expects the dialog to propose
        // "three pages.pdf" in the same directory.
        file = dir.filePath(QStringLiteral("three pages.tif"));
        // QFile::copy does not overwrite an existing file, so a copy left by an earlier case in
        // the same test is removed first.
        QFile::remove(file);
        EXPECT_TRUE(
            QFile::copy(QStringLiteral(QM_SOURCE_DIR "/tests/fixtures/three-pages.tif"), file));
        f.OpenPictureFile(file, page);
        EXPECT_EQ(f.ImageEnVect->pageIndex(), page);
        // Clears the message boxes and engine calls caused by the open, so each test counts only
        // what its own commands cause.
        boxes.shown.clear();
        state->calls.clear();
        return f;
    }
    // Runs Save as searchable PDF with `name` typed into its dialog (a null
    // name cancels it); `offered` gets the name the dialog proposed.
    void savePdf(TMainForm& f, const QString& name, QString* offered = nullptr) {
        // A non-native dialog is used so the queued lambda below can drive it with selectFile and
        // accept inside this process.
        f.PdfSaveDialog->setOption(QFileDialog::DontUseNativeDialog, true);
        // The zero timeout queues the lambda, so it runs from the event loop that the dialog spins
        // once the click below opens it.
        QTimer::singleShot(0, f.PdfSaveDialog, [&f, name, offered] {
            if (offered)
                *offered = f.PdfSaveDialog->selectedFiles().value(0);
            EXPECT_EQ(f.PdfSaveDialog->selectedNameFilter(), "PDF files (*.pdf)");
            // Only a null QString cancels, as QString() does in the failure cases; an empty but
            // non-null name would be typed in.
            if (name.isNull()) {
                f.PdfSaveDialog->reject();
                return;
            }
            f.PdfSaveDialog->selectFile(name);
            // QFileDialog makes accept protected. Calling it through QDialog, where it is public,
            // still runs the file dialog's override.
            static_cast<QDialog*>(f.PdfSaveDialog)->accept();
        });
        f.item(names::dxBarButtonSaveSearchablePdf).click();
    }
    // A file that cannot be opened gives an empty array, so a PDF that was never written fails the
    // later startsWith check instead of throwing.
    static QByteArray contents(const QString& name) {
        QFile in(name);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // Width and height of each engine image made, in order.
    std::vector<std::pair<std::int64_t, std::int64_t>> engineImages() const {
        // Takes the first two arguments of each CreateEngineImage call as width and height. The
        // log order is the order in which pages reached the engine.
        std::vector<std::pair<std::int64_t, std::int64_t>> sizes;
        for (const fake::Call& c : state->calls)
            if (c.name == "CreateEngineImage")
                sizes.emplace_back(c.args[0], c.args[1]);
        return sizes;
    }

    QTemporaryDir dir;
    QString file;
};

using Sizes = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Each case resets the form and reopens the file, so panes and call logs do not carry over between
// cases. The separator is a form feed on its own line, with a line break added before it only when
// the text so far does not end in one: "one" gives "one\n\f\n", while "one\n" gives "one\n\f\n".
// An empty page then adds just "\f\n", so the result is "one\n\f\n\f\nthree\n".
TEST_F(AllPagesWindowTest, EveryPageIsReadInOrderWithAFormFeedLineBetweenPages) {
    const struct Case {
        const char* name;
        std::vector<std::u16string> texts;
        const char* pane;
    } cases[] = {
        {"texts ending in a line break",
         {u"one\n", u"two\n", u"three\n"},
         "one\n\f\ntwo\n\f\nthree\n"},
        {"texts without a last line break", {u"one", u"two", u"three"}, "one\n\f\ntwo\n\f\nthree"},
        {"an empty page keeps its place", {u"one\n", u"", u"three\n"}, "one\n\f\n\f\nthree\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        TMainForm& f = openedThreePages();
        state->gate.closed = false;
        state->texts = c.texts;
        state->results = 0;
        // "before" must be gone afterwards, showing that the pages replace the pane rather than
        // add to it.
        f.MemoDoc->setPlainText("before");
        allPages(f);
        EXPECT_EQ(f.MemoDoc->toPlainText(), QString::fromUtf8(c.pane));
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(engineImages(), (Sizes{{5, 3}, {7, 4}, {9, 5}}));
        // One PrepareStepA for three Recognize calls: the preparation is shared by all pages of
        // the run.
        EXPECT_EQ(count("PrepareStepA"), 1u);
        EXPECT_EQ(count("Recognize"), 3u);
        EXPECT_EQ(state->liveObjects, 2) << "every page's image and text released";
        EXPECT_EQ(f.ImageEnVect->picture().width(), 5) << "the view keeps its page";
    }
}

// The second page is rotated in the view from 7 x 4 to 4 x 7. The engine gets 4 x 7 for the second
// image, while the first and third keep the file's sizes, so the shown page comes from the view
// and the others from the file.
TEST_F(AllPagesWindowTest, TheShownPageIsReadAsShownTheOthersFromTheFile) {
    TMainForm& f = openedThreePages(1);
    f.dxBarLargeButtonRotateCWClick(); // page 2 turns to 4 x 7
    state->calls.clear();
    state->gate.closed = false;
    state->texts = {u"a", u"b", u"c"};
    allPages(f);
    EXPECT_EQ(engineImages(), (Sizes{{5, 3}, {4, 7}, {9, 5}}));
    EXPECT_EQ(f.MemoDoc->toPlainText(), "a\n\f\nb\n\f\nc");
    // After the run the view is still on the second page, and still rotated.
    EXPECT_EQ(f.ImageEnVect->pageIndex(), 1);
    EXPECT_EQ(f.ImageEnVect->picture().width(), 4);
}

// A picture with no file, and a one-page PNG, each give exactly one engine image of the picture's
// size, and the pane gets that single text with no form feed line.
TEST_F(AllPagesWindowTest, APictureWithoutAFileOrWithOnePageIsReadAsOcrReadsIt) {
    TMainForm& f = started(); // a picture set without a file
    state->gate.closed = false;
    allPages(f);
    EXPECT_EQ(f.MemoDoc->toPlainText(), "recognised");
    EXPECT_EQ(engineImages(), (Sizes{{50, 20}}));

    const QString single = dir.filePath(QStringLiteral("one.png"));
    ASSERT_TRUE(QImage(6, 2, QImage::Format_RGB32).save(single));
    f.OpenPictureFile(single, 0);
    state->calls.clear();
    state->text = u"single";
    allPages(f);
    EXPECT_EQ(f.MemoDoc->toPlainText(), "single");
    EXPECT_EQ(engineImages(), (Sizes{{6, 2}}));
}

// The pages are those of the file the shown picture came from: an open that
// read nothing leaves them so, and a picture that came without a file has none.
TEST_F(AllPagesWindowTest, ThePagesAreThoseOfTheFileTheShownPictureCameFrom) {
    TMainForm& f = openedThreePages();
    state->gate.closed = false;
    const QString notAPicture = dir.filePath(QStringLiteral("notes.tif"));
    {
        QFile out(notAPicture);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The .tif name makes only the content cause the open to fail; the test expects one
        // message box from it.
        out.write("not a picture at all");
    }
    f.OpenPictureFile(notAPicture, 0);
    EXPECT_EQ(boxes.shown.size(), 1u);
    state->calls.clear();
    allPages(f);
    // The failed open did not change the source, so the run still reads the TIFF's three page
    // sizes.
    EXPECT_EQ(engineImages(), (Sizes{{5, 3}, {7, 4}, {9, 5}}));

    // A pasted picture has no file, so the run reads only the 6 x 2 picture itself.
    f.PastePicture(qm::Picture(6, 2, qm::PixelKind::Rgb24));
    state->calls.clear();
    allPages(f);
    EXPECT_EQ(engineImages(), (Sizes{{6, 2}}));
}

// With the first page done (100) and the second at 60, the bar shows the average over three pages
// with integer division: (100 + 60) / 3 = 53. The label gives the page number with that overall
// figure, not the page's 60.
TEST_F(AllPagesWindowTest, WhileThePagesAreReadTheCommandsAreOffAndTheBarCountsPages) {
    TMainForm& f = openedThreePages();
    f.show();
    qm::RecognitionProgress& progress = *f.recognitionProgress();
    state->gate.passes = 1; // the first page goes through, the second waits
    state->texts = {u"one", u"two", u"three"};
    whileReading([&] {
        for (const char* item :
             {names::dxBarButtonRecognizeAllPages, names::dxBarButtonSaveSearchablePdf,
              names::dxBarButtonOCR, names::dxBarButtonOpen, names::dxBarLargeButtonRotateCW})
            EXPECT_FALSE(on(f, item)) << item;
        EXPECT_TRUE(f.MemoDoc->isReadOnly());
        EXPECT_TRUE(progress.isVisible());
        state->gate.progress = 60;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return progress.bar()->value() == (100 + 60) / 3; }, 5000));
        EXPECT_EQ(progress.bar()->text(), "Page 2 of 3: 53%");
        // Reached some other way while it reads, either command does nothing.
        f.dxBarButtonRecognizeAllPagesClick();
        f.dxBarButtonOCRClick();
        // The count is still one, so neither direct call started a new reading.
        EXPECT_EQ(count("PrepareStepA"), 1u);
        // Opening the gate lets the held page and the third page finish, after which the pane and
        // ribbon are checked.
        state->gate.closed = false;
    });
    allPages(f);
    EXPECT_EQ(f.MemoDoc->toPlainText(), "one\n\f\ntwo\n\f\nthree");
    for (const char* item : {names::dxBarButtonRecognizeAllPages, names::dxBarButtonOCR,
                             names::dxBarButtonOpen, names::dxBarLargeButtonRotateCW})
        EXPECT_TRUE(on(f, item)) << item;
    EXPECT_FALSE(progress.isVisible());

    // A single reading after it shows the plain percent again.
    state->gate.closed = true;
    state->gate.progress = 0;
    whileReading([&] {
        EXPECT_EQ(progress.bar()->text(), "0%");
        state->gate.closed = false;
    });
    f.item(names::dxBarButtonOCR).click();
}

// Cancel is clicked while the second page is held. The first page finished and the second started,
// so Recognize ran twice. The pane keeps "kept", no box is shown, and RequestCancel is sent
// exactly once.
TEST_F(AllPagesWindowTest, ACancelHalfwayLeavesThePaneAsItWasAndSaysNothing) {
    TMainForm& f = openedThreePages();
    f.show();
    f.MemoDoc->setPlainText("kept");
    state->gate.passes = 1;
    state->texts = {u"one", u"two", u"three"};
    whileReading([&] {
        QTest::mouseClick(f.recognitionProgress()->cancelButton(), Qt::LeftButton);
        // The page's progress, still coming in, does not take the word back.
        f.recognitionProgress()->setPage(1, 3, 50);
        EXPECT_EQ(f.recognitionProgress()->bar()->format(), "Stopping…");
    });
    allPages(f);
    EXPECT_EQ(f.MemoDoc->toPlainText(), "kept");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(count("RequestCancel"), 1u);
    EXPECT_EQ(count("Recognize"), 2u) << "the third page is never started";
    EXPECT_EQ(state->liveObjects, 2);
    EXPECT_TRUE(on(f, names::dxBarButtonRecognizeAllPages));
    EXPECT_FALSE(f.recognitionProgress()->isVisible());
}

// The gate opens only after the copy is deleted during the first page, so page 2 must be read from
// a file that no longer exists. Only one Recognize runs. The box names page 2 and the copy's path,
// while the pane, the view's 5-wide page and a writable pane are all left as before.
TEST_F(AllPagesWindowTest, APageThatCannotBeReadIsReportedWithItsFileAndNumber) {
    TMainForm& f = openedThreePages();
    f.show();
    f.MemoDoc->setPlainText("kept");
    state->texts = {u"one", u"two", u"three"};
    // The file goes while the first page is read.
    whileReading([&] {
        EXPECT_TRUE(QFile::remove(file));
        state->gate.closed = false;
    });
    allPages(f);
    EXPECT_EQ(f.MemoDoc->toPlainText(), "kept");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, qm::MessageBoxes::Icon::Critical);
    EXPECT_TRUE(boxes.shown[0].text.startsWith("Page 2 of \"" + file + "\" could not be read"))
        << boxes.shown[0].text.toStdString();
    EXPECT_EQ(count("Recognize"), 1u);
    EXPECT_EQ(state->liveObjects, 2);
    EXPECT_TRUE(on(f, names::dxBarButtonRecognizeAllPages));
    EXPECT_FALSE(f.MemoDoc->isReadOnly());
    EXPECT_EQ(f.ImageEnVect->picture().width(), 5);
}

// The PDF is checked by content. The trailing space in "/Type /Page " keeps "/Type /Pages" from
// being counted, so three matches means three pages, and one /Width for each size shows each page
// kept its own size.
TEST_F(AllPagesWindowTest, SaveAsSearchablePdfWritesOnePageForEachPageAndKeepsThePane) {
    TMainForm& f = openedThreePages();
    f.MemoDoc->setPlainText("kept");
    state->gate.closed = false;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    QString offered;
    savePdf(f, pdf, &offered);
    EXPECT_EQ(offered, dir.filePath(QStringLiteral("three pages.pdf")));
    EXPECT_TRUE(boxes.shown.empty());
    const QByteArray written = contents(pdf);
    EXPECT_TRUE(written.startsWith("%PDF-"));
    EXPECT_EQ(written.count("/Type /Page "), 3);
    EXPECT_TRUE(written.contains("/Width 5 ") && written.contains("/Width 7 ") &&
                written.contains("/Width 9 "))
        << "each page at its own size";
    EXPECT_EQ(engineImages(), (Sizes{{5, 3}, {7, 4}, {9, 5}}));
    EXPECT_EQ(f.MemoDoc->toPlainText(), "kept");
    EXPECT_EQ(f.ImageEnVect->picture().width(), 5);
}

// In every case no out.pdf may exist afterwards, so no partial PDF is left behind. A cancelled
// dialog starts no reading at all. Cancel on page two shows no box, and a deleted file shows
// exactly one.
TEST_F(AllPagesWindowTest, SaveAsSearchablePdfWritesNothingWhenCancelledOrWhenAPageFails) {
    const struct Case {
        const char* name;
        bool dialogCancelled;
        int passes;                                   // pages read before the engine waits
        std::function<void(TMainForm&)> whileReading; // null: never reached
        std::size_t boxes;
    } cases[] = {
        {"the dialog cancelled", true, 0, nullptr, 0},
        {"Cancel on the second page", false, 1,
         [](TMainForm& f) {
             QTest::mouseClick(f.recognitionProgress()->cancelButton(), Qt::LeftButton);
         },
         0},
        {"the file gone before the second page", false, 0,
         [this](TMainForm&) {
             EXPECT_TRUE(QFile::remove(file));
             state->gate.closed = false;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        TMainForm& f = openedThreePages();
        f.show();
        state->gate.closed = true;
        state->gate.passes = c.passes;
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        if (c.whileReading)
            whileReading([&f, &c] { c.whileReading(f); });
        savePdf(f, c.dialogCancelled ? QString() : pdf);
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_EQ(boxes.shown.size(), c.boxes);
        EXPECT_EQ(count("Recognize") > 0, !c.dialogCancelled);
        EXPECT_EQ(state->liveObjects, 2);
        EXPECT_TRUE(on(f, names::dxBarButtonSaveSearchablePdf));
        safety.reset();
    }
}

} // namespace
