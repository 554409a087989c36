/*
 * Tests how a picture enters a PictureDoc. On success, loadImageFileInto reads one page of a file,
 * replaces the picture, clears the selection and both histories, and records the file, reporting
 * it all to observers as one combined change. takeInPicture does the same for a picture with no
 * file. Failed loads leave the document untouched, and a missing file throws Error. The status
 * line text and the undo and redo button hints are checked too.
 */
#include "image/Intake.h"
#include "base/Error.h"
#include "image/HistoryButtons.h"
#include "image/StatusLine.h"
#include "image/formats/LoadOperation.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace qm;
namespace fs = std::filesystem;

namespace {

// A document with a picture, a selection and one step of each history.
struct Edited {
    PictureDoc doc;
    // Every Changes value the observer receives, in order.
    std::vector<PictureDoc::Changes> told;
    explicit Edited(Picture picture) {
        // Gives the history room so that the one undo and one redo step below are kept for the
        // load to clear.
        doc.historyForEdit().setLimit(5);
        doc.setPicture(std::move(picture));
        doc.setSelection({1, 1, 3, 3});
        doc.historyForEdit().saveUndo(Picture(4, 4, PixelKind::Gray8), "Rotate 90.00");
        doc.historyForEdit().saveRedo(Picture(4, 4, PixelKind::Gray8), "CropSel");
        doc.setFile(PictureFile{"/before.png", 0, 1});
        // Registered after the setup, so told holds only what the call under test reports.
        doc.addObserver([this](PictureDoc::Changes c) { told.push_back(c); });
    }
    // Untouched since it was made.
    void expectUntouched(int width, PixelKind kind, const std::string& what) const {
        // No notification and an intact setup together show that a failed load changed nothing.
        EXPECT_TRUE(told.empty()) << what;
        EXPECT_TRUE(doc.hasSelection()) << what;
        EXPECT_EQ(doc.picture().width(), width) << what;
        EXPECT_EQ(doc.picture().kind(), kind) << what;
        EXPECT_EQ(doc.history().undoCount(), 1) << what;
        EXPECT_EQ(doc.history().redoCount(), 1) << what;
        EXPECT_EQ(doc.file()->path, "/before.png") << what;
    }
};

// Writes into the system temp folder, replacing any file of that name. The temporary stream closes
// at the end of the statement, before the path is returned.
fs::path writeFile(const std::string& name, const std::string& bytes) {
    const fs::path p = fs::temp_directory_path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

std::string ppm(int w, int h) {
    // A binary P6 PPM with maxval 255 and every sample 0x80, so w*h*3 bytes follow the header.
    return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" +
           std::string(std::size_t(w) * h * 3, '\x80');
}

// A 16 x 2 PBM: first row black/white halves, second row all white.
std::string pbm() {
    // P4 rows are padded to whole bytes and a set bit is black, so 16 pixels take two bytes per
    // row.
    return std::string("P4\n16 2\n") + '\xff' + '\x00' + '\x00' + '\x00';
}

Picture grayPicture(int w, int h) {
    return Picture(w, h, PixelKind::Gray8);
}

} // namespace

TEST(StatusLine, ExactText) {
    // The text has a blank at each end and gives height before width.
    EXPECT_EQ(statusLineText(640, 480), " Height: 480 pixels  Width: 640 pixels ");
    EXPECT_EQ(statusLineText(0, 0), " Height: 0 pixels  Width: 0 pixels ");
    EXPECT_EQ(statusLineText(12345, 1), " Height: 1 pixels  Width: 12345 pixels ");
}

TEST(HistoryButtons, HintsKeepTheTrailingBlankAndNameTheNewestEntry) {
    PictureHistory h;
    h.setLimit(5);
    // With no entry the hint is just the verb and its trailing blank. With entries it names the
    // newest one, CropSel for undo.
    EXPECT_EQ(undoButtonState(h), (HistoryButtonState{false, "Undo "}));
    EXPECT_EQ(redoButtonState(h), (HistoryButtonState{false, "Redo "}));
    const Picture p = grayPicture(4, 4);
    h.saveUndo(p, "Rotate 90.00");
    h.saveUndo(p, "CropSel");
    h.saveRedo(p, "Rotate -90.00");
    EXPECT_EQ(undoButtonState(h), (HistoryButtonState{true, "Undo CropSel"}));
    EXPECT_EQ(redoButtonState(h), (HistoryButtonState{true, "Redo Rotate -90.00"}));
}

TEST(Intake, ReadFileReplacesThePictureEmptiesHistoryAndNotesTheFileInOneChange) {
    const fs::path file = writeFile("qm-intake-640x480.ppm", ppm(640, 480));
    Edited t(grayPicture(10, 10));
    const FileIntake result = loadImageFileInto(t.doc, file.string(), 0);
    EXPECT_TRUE(result.read);
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.reason, "");
    // All four change flags arrive in a single notification rather than four separate ones.
    EXPECT_EQ(t.told, (std::vector<PictureDoc::Changes>{
                          PictureDoc::PictureChanged | PictureDoc::SelectionChanged |
                          PictureDoc::HistoryChanged | PictureDoc::FileChanged}));
    EXPECT_EQ(t.doc.picture().width(), 640);
    EXPECT_EQ(t.doc.picture().kind(), PixelKind::Rgb24);
    EXPECT_FALSE(t.doc.hasSelection());
    EXPECT_EQ(t.doc.history().undoCount(), 0);
    EXPECT_EQ(t.doc.history().redoCount(), 0);
    EXPECT_EQ(undoButtonState(t.doc.history()).hint, "Undo ");
    ASSERT_NE(t.doc.file(), nullptr);
    // The stored path is fullPath of the name passed in, not the name as given.
    EXPECT_EQ(t.doc.file()->path, fullPath(file.string()));
    EXPECT_EQ(t.doc.file()->pageIndex, 0);
    EXPECT_EQ(t.doc.file()->pageCount, 1);
}

TEST(Intake, BlackAndWhiteBecomes24BitWithTheSameLookAndNoHistory) {
    const fs::path file = writeFile("qm-intake-bw.pbm", pbm());
    Edited t(grayPicture(10, 10));
    loadImageFileInto(t.doc, file.string(), 0);
    const Picture& pic = t.doc.picture();
    // A 1-bit file is widened to Rgb24 on intake, black giving 0 and white 255 in each channel.
    ASSERT_EQ(pic.kind(), PixelKind::Rgb24);
    EXPECT_EQ(pic.width(), 16);
    EXPECT_EQ(pic.height(), 2);
    EXPECT_EQ(pic.row(0)[0], 0);       // black stays black
    // Pixel 8 starts at byte 8*3 of a 24-bit row.
    EXPECT_EQ(pic.row(0)[8 * 3], 255); // white stays white
    EXPECT_EQ(pic.row(1)[0], 255);
    EXPECT_EQ(t.doc.history().undoCount(), 0); // the conversion's entry is discarded
    EXPECT_EQ(undoButtonState(t.doc.history()).hint, "Undo ");
    EXPECT_EQ(t.told.size(), 1u); // the conversion is no change of its own
}

TEST(Intake, APictureWithoutAFileIsTakenInAlikeAndHasNoFile) {
    Edited t(grayPicture(10, 10));
    Picture bw(16, 2, PixelKind::Bw1);
    // Like a file load, this widens to Rgb24 and clears the selection and history, but it leaves
    // the document with no file.
    takeInPicture(t.doc, std::move(bw));
    EXPECT_EQ(t.doc.picture().kind(), PixelKind::Rgb24);
    EXPECT_FALSE(t.doc.hasSelection());
    EXPECT_EQ(t.doc.history().undoCount(), 0);
    EXPECT_EQ(t.doc.history().redoCount(), 0);
    EXPECT_EQ(t.doc.file(), nullptr);
    EXPECT_EQ(t.told.size(), 1u);
}

TEST(Intake, AFileThatYieldsNoPictureTouchesNothing) {
    // The explicit length of 20 is needed because the literal holds NUL bytes. It is a PNG
    // signature followed by a header chunk cut short.
    const std::string pngStart("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10", 20);
    struct Case {
        fs::path name;
        std::string reason;
    } cases[] = {
        {fs::temp_directory_path() / "page.xyz",
         "\".xyz\" is not the extension of a picture format"},
        {writeFile("qm-intake-words.png", "not a png at all"), "Not a PNG file"},
        {writeFile("qm-intake-cut.png", pngStart), "unexpected end of file"},
        {writeFile("qm-intake.pdf", "%PDF-1.4\n"), ""},
    };
    for (const Case& c : cases) {
        Edited t(Picture(8, 6, PixelKind::Bw1)); // not even converted
        // Each failure gives read false, aborted true and the reader's reason; the PDF case has an
        // empty reason.
        const FileIntake result = loadImageFileInto(t.doc, c.name.string(), 0);
        EXPECT_FALSE(result.read) << c.name;
        EXPECT_TRUE(result.aborted) << c.name;
        EXPECT_EQ(result.reason, c.reason) << c.name;
        t.expectUntouched(8, PixelKind::Bw1, c.name.string());
    }
}

TEST(Intake, ADamagedFileThatYieldsPartOfAPictureLoadsThatPart) {
    // A 4 x 3 PPM whose last row is missing: the two rows before it are read.
    const std::string cut = ppm(4, 3).substr(0, ppm(4, 3).size() - 4 * 3);
    // Dropping the last 12 bytes removes the final row of four RGB pixels. The two full rows still
    // load, so read and aborted are both true.
    const fs::path file = writeFile("qm-intake-partial.ppm", cut);
    Edited t(grayPicture(30, 20));
    const FileIntake result = loadImageFileInto(t.doc, file.string(), 0);
    EXPECT_TRUE(result.read);
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(t.doc.picture().width(), 4);
    EXPECT_EQ(t.doc.picture().height(), 2);
    EXPECT_FALSE(t.doc.hasSelection());
    EXPECT_EQ(t.doc.history().undoCount(), 0);
}

TEST(Intake, MissingFileRaisesAndTouchesNothing) {
    Edited t(grayPicture(30, 20));
    const std::string name = (fs::temp_directory_path() / "qm-no-such-page.png").string();
    try {
        loadImageFileInto(t.doc, name, 0);
        FAIL() << "no error";
    } catch (const Error& e) {
        // The message names the path and the system's reason, and the throw leaves the document as
        // it was.
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + name + "\". No such file or directory");
    }
    t.expectUntouched(30, PixelKind::Gray8, name);
}

TEST(Intake, ReadsThePageAtThePageIndexAndNotesIt) {
    const std::string multi = std::string(QM_SOURCE_DIR) + "/tests/fixtures/three-pages.tif";
    PictureDoc first, third;
    loadImageFileInto(first, multi, 0);
    // Index 2 is the third page, and file() records that index with the file's page count.
    loadImageFileInto(third, multi, 2);
    EXPECT_EQ(first.picture().width(), 5);
    EXPECT_EQ(third.picture().width(), 9); // different pages
    ASSERT_NE(third.file(), nullptr);
    EXPECT_EQ(third.file()->pageIndex, 2);
    EXPECT_EQ(third.file()->pageCount, 3);
}
