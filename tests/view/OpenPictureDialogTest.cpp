/*
 * Checks the open-picture dialog and the helpers around it. It covers turning semicolon-separated
 * filter entries into the space-separated patterns Qt's file dialog reads, the dialog's starting
 * options and layout, and the preview with its info text and page strip. It also covers accessible
 * names, quiet handling of unreadable or missing files, the info lines built for a picture, and
 * replacing the prompt through setPictureOpenPrompt. The local helpers patternsOf and listed match
 * a file name against a filter the way the file dialog does, so a test can ask whether a name
 * would be shown.
 */
#include "image/widgets/OpenPictureDialog.h"
#include "image/formats/LoadOperation.h"
#include "image/widgets/PictureView.h"
#include "tests/support/Accessibility.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace qm;

namespace {

// The patterns Qt's file dialog reads from a filter entry.
QStringList patternsOf(const QString& filter) {
    // Captures what lies inside the last parenthesised group, which must end the string; "Mpeg
    // (*.mpeg *.mpg)" gives "*.mpeg *.mpg", and an entry with no trailing group gives no patterns.
    const auto m = QRegularExpression(QStringLiteral("^.*\\(([^()]*)\\)$")).match(filter);
    // Splits on single spaces and drops empty pieces; a semicolon-joined list such as
    // "*.tif;*.jpg" would stay one pattern.
    return m.hasMatch() ? m.captured(1).split(u' ', Qt::SkipEmptyParts) : QStringList();
}

// True when any pattern of the filter matches the file name without regard to case, so "PAGE.TIF"
// is listed by "*.tif"; a filter with no patterns lists nothing.
bool listed(const QString& filter, const QString& file) {
    for (const QString& p : patternsOf(filter))
        if (QRegularExpression::fromWildcard(p, Qt::CaseInsensitive).match(file).hasMatch())
            return true;
    return false;
}

// Three-page TIFF that the preview tests expect to be 10 x 10 pixels; tests that need it skip when
// it is absent.
const QString kMultiPage = QStringLiteral(QM_TESTDATA "/formats/tiff/pillow/multipage.tiff");

} // namespace

// Only the parenthesised pattern list changes: each ';' becomes a space, and a lone pattern such
// as "*.*" passes through unchanged.
TEST(OpenPictureFilter, EntriesUseQtSyntax) {
    const std::vector<FilterEntry> entries = {
        {"Common Graphic Files (*.tif;*.jpg)", "*.tif;*.jpg"},
        {"All Files (*.*)", "*.*"},
        {"JPEG Bitmap (*.jpg;*.jpeg;*.jpe;*.jif)", "*.jpg;*.jpeg;*.jpe;*.jif"},
        {"Mpeg (*.mpeg;*.mpg)", "*.mpeg;*.mpg"},
    };
    EXPECT_EQ(toQtNameFilters(entries),
              (QStringList{"Common Graphic Files (*.tif *.jpg)", "All Files (*.*)",
                           "JPEG Bitmap (*.jpg *.jpeg *.jpe *.jif)", "Mpeg (*.mpeg *.mpg)"}));
}

// The real list must put the combined entry first, "All Files" second and JPEG third, and the
// combined entry must cover each format's extensions in any case, pdf included.
TEST(OpenPictureFilter, CommonEntryListsEveryExtension) {
    const QStringList filters = toQtNameFilters(openDialogFilter());
    ASSERT_GE(filters.size(), 3);
    EXPECT_TRUE(filters[0].startsWith("Common Graphic Files ("));
    EXPECT_EQ(filters[1], "All Files (*.*)");
    EXPECT_TRUE(filters[2].startsWith("JPEG Bitmap (*.jpg *.jpeg *.jpe *.jif)"));
    EXPECT_TRUE(listed(filters[0], "page.jpg"));
    EXPECT_TRUE(listed(filters[0], "PAGE.TIF"));
    EXPECT_TRUE(listed(filters[0], "page.jpeg"));
    EXPECT_TRUE(listed(filters[0], "page.tiff"));
    EXPECT_TRUE(listed(filters[0], "scan.PGM"));
    EXPECT_TRUE(listed(filters[1], "page.jpeg"));
    EXPECT_TRUE(listed(filters[2], "page.jpeg"));
    EXPECT_TRUE(listed(filters[2], "page.jpg"));
    EXPECT_TRUE(listed(filters[0], "scan.pdf"));
    EXPECT_TRUE(filters.contains("Portable Document Format (*.pdf)"));
    // A leftover ';' would make patternsOf see several extensions as one pattern that matches
    // nothing useful.
    for (const QString& f : filters)
        EXPECT_FALSE(f.contains(u';')) << f.toStdString();
}

// The preview pane can only sit beside the list because the dialog uses Qt's own widget rather
// than the native one; the first name filter starts selected.
TEST(OpenPictureDialog, FirstEntrySelectedPreviewBesideTheList) {
    OpenPictureDialog dialog;
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(dialog.isSizeGripEnabled());
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(dialog.selectedNameFilter(), dialog.nameFilters().value(0));
    auto* splitter = dialog.findChild<QSplitter*>("splitter");
    ASSERT_NE(splitter, nullptr);
    // indexOf gives -1 when the pane is not a direct child of the splitter.
    EXPECT_GE(splitter->indexOf(dialog.findChild<QWidget*>("previewPane")), 0);
}

TEST(OpenPictureDialog, PreviewShowsInfoAndAStripForSeveralPages) {
    if (!QFile::exists(kMultiPage))
        GTEST_SKIP() << "no multi-page fixture";
    OpenPictureDialog dialog;
    dialog.showPreview(kMultiPage);
    EXPECT_FALSE(dialog.previewView()->picture().isEmpty());
    const QString info = dialog.infoText();
    EXPECT_TRUE(info.contains("Size: 10 x 10 pixels")) << info.toStdString();
    EXPECT_TRUE(info.contains("Frames: 3")) << info.toStdString();
    EXPECT_TRUE(info.contains("Format: TIFF Bitmap")) << info.toStdString();
    EXPECT_FALSE(dialog.pageStrip()->isHidden());
    // QTRY_COMPARE keeps processing events until the count is 3 or it times out, so the strip need
    // not be full when showPreview returns.
    QTRY_COMPARE(dialog.pageStrip()->count(), 3);
    EXPECT_EQ(dialog.pickedPage(), 0);

    // Picking the third page shows it and is what a confirmed Open reads.
    dialog.pageStrip()->setCurrentRow(2);
    EXPECT_EQ(dialog.pickedPage(), 2);
    // Page 2 is loaded separately so the preview can be compared with a direct load of the same
    // page.
    const LoadOutcome third = loadPictureFile(kMultiPage.toStdString(), 2);
    ASSERT_TRUE(third.picture);
    EXPECT_TRUE(dialog.previewView()->picture() == *third.picture);

    // Another file starts again at its first page.
    QTemporaryDir dir;
    const QString single = dir.filePath("one.pbm");
    QFile f(single);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A 2 x 2 plain-text bitmap: one page and two colours, so the strip hides and the info shows 1
    // bit per pixel.
    f.write("P1\n2 2\n1 0\n0 1\n");
    f.close();
    dialog.showPreview(single);
    EXPECT_EQ(dialog.pickedPage(), 0);
    EXPECT_TRUE(dialog.pageStrip()->isHidden());
    EXPECT_TRUE(dialog.infoText().contains("Colours: 2; bits per pixel: 1"))
        << dialog.infoText().toStdString();
}

// A screen reader finds a name for every control of the dialog.
TEST(OpenPictureDialog, EveryControlHasAnAccessibleName) {
    OpenPictureDialog dialog;
    // Shown and given events to process so that every control exists and is laid out before names
    // are checked.
    dialog.show();
    if (QFile::exists(kMultiPage))
        dialog.showPreview(kMultiPage);
    QApplication::processEvents();
    EXPECT_EQ(qm::testing::unnamedControls(&dialog), std::vector<std::string>());
}

// Neither an invalid file nor a missing one raises anything; the preview stays empty, and after
// the missing file the info text is empty too.
TEST(OpenPictureDialog, PreviewOfSomethingUnreadableSaysSoQuietly) {
    QTemporaryDir dir;
    const QString bad = dir.filePath("broken.png");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    OpenPictureDialog dialog;
    dialog.showPreview(bad);
    EXPECT_TRUE(dialog.previewView()->picture().isEmpty());
    dialog.showPreview(dir.filePath("missing.png"));
    EXPECT_TRUE(dialog.previewView()->picture().isEmpty());
    EXPECT_TRUE(dialog.infoText().isEmpty());
}

TEST(PictureInfo, LinesForARgbPicture) {
    Picture p(640, 480, PixelKind::Rgb24);
    p.dpiX = p.dpiY = 300;
    // 640 x 480 RGB24 at 300 dpi, one frame and 2048 bytes; 24 bits give 2^24 = 16,777,216
    // colours, written "16.7 million".
    const QStringList lines = pictureInfoLines(p, 1, 2048, "Portable Network Graphics");
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "Size: 640 x 480 pixels");
    EXPECT_EQ(lines[1], "Frames: 1");
    EXPECT_EQ(lines[2], "Resolution: 300 x 300 dpi");
    EXPECT_EQ(lines[3], "Colours: 16.7 million; bits per pixel: 24");
    // File and memory sizes are checked only by prefix, so their unit formatting is left open.
    EXPECT_TRUE(lines[4].startsWith("File size: 2"));
    EXPECT_TRUE(lines[5].startsWith("Memory size: "));
    EXPECT_EQ(lines[6], "Format: Portable Network Graphics");
}

// setPictureOpenPrompt swaps what pictureOpenPrompt returns; passing nullptr makes it return
// something other than the fake again, which must happen before the fake leaves scope.
TEST(OpenPicturePrompt, StandInReplacesTheDialog) {
    struct Fake : PictureOpenPrompt {
        std::optional<Choice> ask(QWidget*) override { return Choice{"/tmp/x.png", 4}; }
    } fake;
    setPictureOpenPrompt(&fake);
    EXPECT_EQ(pictureOpenPrompt().ask(nullptr)->pageIndex, 4);
    setPictureOpenPrompt(nullptr);
    EXPECT_NE(&pictureOpenPrompt(), static_cast<PictureOpenPrompt*>(&fake));
}
