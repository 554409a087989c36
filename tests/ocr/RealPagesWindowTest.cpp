// The real engine behind the window: a two-page TIFF made at test time read
// by Recognize all pages and written by Save as searchable PDF; the PDF's
// text layer gives back the pane's words in the pane's order.
#include "app/ribbon/ItemNames.h"
#include "app/ribbon/RibbonItem.h"
#include "ocr/EngineBinding.h"
#include "tests/app/AppFixture.h"

#include <QFileDialog>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace names = qm::ribbon::names;

// Folder prefix to which page file names are appended directly, so it has to end with a slash.
const QString kPages = QStringLiteral(QM_TESTDATA "/ocr/tesseract-ocr-test/");

// Comparing word lists makes the check ignore how each side spaces and breaks its lines. Skipping
// empty parts means leading or trailing whitespace adds no empty word.
QStringList wordsOf(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Runs `program` to its end; its standard output, or nothing on failure.
std::optional<QString> run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // Failure means not done within 120 seconds, a crash, or a nonzero exit code. It adds a
    // non-fatal test failure that carries the tool's stderr and hands back nullopt, so the caller
    // decides whether to stop.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

class RealPagesWindowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // A GTEST_SKIP here skips the test body when any of the three external tools is missing.
        for (const char* tool : {"convert", "pdftotext", "qpdf"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        engine =
            std::make_unique<qm::ProcessEngineBinding>(std::vector<std::string>{QM_REAL_PLUGIN});
        ASSERT_TRUE(engine->EngineAvailable());
    }
    void TearDown() override {
        // The window is torn down first, while the engine binding still exists; only then is the
        // binding dropped.
        AppTest::TearDown();
        engine.reset();
    }
    std::unique_ptr<qm::ProcessEngineBinding> engine;
};

TEST_F(RealPagesWindowTest, TheSearchablePdfHoldsThePanesWordsPageByPage) {
    QTemporaryDir dir;
    const QString tiff = dir.filePath(QStringLiteral("two pages.tif"));
    ASSERT_TRUE(run(QStringLiteral("convert"),
                    {kPages + "HelloGoogle.tif", kPages + "phototest.tif", tiff}));

    TMainForm& f = window();
    f.runFormCreate();
    f.OpenPictureFile(tiff, 0);
    // Clearing here means the later empty check covers message boxes from both recognition and
    // saving.
    boxes.shown.clear();
    f.item(names::dxBarButtonRecognizeAllPages).click();
    const QString pane = f.MemoDoc->toPlainText();
    // The pane joins pages with a line holding a form feed, so two pages split into exactly two
    // parts.
    const QStringList pages = pane.split(QStringLiteral("\n\f\n"));
    ASSERT_EQ(pages.size(), 2) << pane.toStdString();
    EXPECT_TRUE(pages[0].contains("Hello Google")) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains("quick brown dog")) << pages[1].toStdString();

    const QString pdf = dir.filePath(QStringLiteral("two pages.pdf"));
    // Qt's own dialog is used, whose selection the timer below can read and accept from inside the
    // dialog's loop.
    f.PdfSaveDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    QString offered;
    // A zero-delay timer fires once the modal dialog opened by the click is running its event
    // loop. It takes the proposed file name and accepts it, so the PDF is written to that path.
    QTimer::singleShot(0, f.PdfSaveDialog, [&] {
        offered = f.PdfSaveDialog->selectedFiles().value(0);
        static_cast<QDialog*>(f.PdfSaveDialog)->accept();
    });
    f.item(names::dxBarButtonSaveSearchablePdf).click();
    EXPECT_EQ(offered, pdf) << "beside the source, named after it";
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(f.MemoDoc->toPlainText(), pane) << "the pane is not changed";

    // EXPECT rather than ASSERT, so the text layer is still checked when the structure check
    // fails.
    EXPECT_TRUE(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}));
    const std::optional<QString> layer =
        run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(layer);
    // pdftotext writes to stdout when given "-" and ends each page with a form feed. Skipping
    // empty parts drops the piece after the last one, so "A\fB\f" gives two pages.
    const QStringList pdfPages = layer->split(QChar(u'\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pdfPages.size(), 2);
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(wordsOf(pdfPages[p]), wordsOf(pages[p])) << "page " << p + 1;
}

} // namespace
