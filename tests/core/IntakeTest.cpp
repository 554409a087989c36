#include "image/Intake.h"
#include "base/Error.h"
#include "image/HistoryButtons.h"
#include "image/StatusLine.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace qm;
namespace fs = std::filesystem;

namespace {

// Stands in for the main window and its view; records the order of the steps.
class FakeTarget : public IntakeTarget {
public:
    std::vector<std::string> steps;
    Picture pic;
    PictureHistory hist;
    bool selection = true;
    int page = 0;
    std::string status = "(untouched)";
    int undoCountAtButtons = -1;
    std::string undoHint;

    void removeSelection() override {
        selection = false;
        steps.push_back("removeSelection");
    }
    const Picture& picture() const override { return pic; }
    void setPicture(Picture p) override {
        pic = std::move(p);
        steps.push_back("setPicture");
    }
    PictureHistory& history() override { return hist; }
    int pageIndex() const override { return page; }
    void fitWhole() override { steps.push_back("fitWhole"); }
    void updateUndoRedoButtons() override {
        undoCountAtButtons = hist.undoCount();
        undoHint = undoButtonState(hist).hint;
        steps.push_back("buttons");
    }
    void setStatusLine(const std::string& text) override {
        status = text;
        steps.push_back("status");
    }
};

fs::path writeFile(const std::string& name, const std::string& bytes) {
    const fs::path p = fs::temp_directory_path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

std::string ppm(int w, int h) {
    return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" +
           std::string(std::size_t(w) * h * 3, '\x80');
}

// A 16 x 2 PBM: first row black/white halves, second row all white.
std::string pbm() {
    return std::string("P4\n16 2\n") + '\xff' + '\x00' + '\x00' + '\x00';
}

Picture grayPicture(int w, int h) {
    return Picture(w, h, PixelKind::Gray8);
}

} // namespace

TEST(StatusLine, ExactText) {
    EXPECT_EQ(statusLineText(640, 480), " Height: 480 pixels  Width: 640 pixels ");
    EXPECT_EQ(statusLineText(0, 0), " Height: 0 pixels  Width: 0 pixels ");
    EXPECT_EQ(statusLineText(12345, 1), " Height: 1 pixels  Width: 12345 pixels ");
}

TEST(HistoryButtons, HintsKeepTheTrailingBlankAndNameTheNewestEntry) {
    PictureHistory h;
    h.setLimit(5);
    EXPECT_EQ(undoButtonState(h), (HistoryButtonState{false, "Undo "}));
    EXPECT_EQ(redoButtonState(h), (HistoryButtonState{false, "Redo "}));
    const Picture p = grayPicture(4, 4);
    h.saveUndo(p, "Rotate 90.00");
    h.saveUndo(p, "CropSel");
    h.saveRedo(p, "Rotate -90.00");
    EXPECT_EQ(undoButtonState(h), (HistoryButtonState{true, "Undo CropSel"}));
    EXPECT_EQ(redoButtonState(h), (HistoryButtonState{true, "Redo Rotate -90.00"}));
}

TEST(Intake, ReadFileReplacesFitsEmptiesHistoryAndWritesStatus) {
    const fs::path file = writeFile("qm-intake-640x480.ppm", ppm(640, 480));
    FakeTarget t;
    t.pic = grayPicture(10, 10);
    t.hist.setLimit(5);
    t.hist.saveUndo(t.pic, "Rotate 90.00");
    t.hist.saveRedo(t.pic, "CropSel");
    const FileIntake result = loadImageFileInto(t, file.string());
    EXPECT_TRUE(result.read);
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.reason, "");
    EXPECT_EQ(t.steps, (std::vector<std::string>{"removeSelection", "setPicture", "fitWhole",
                                                 "buttons", "status"}));
    EXPECT_EQ(t.pic.width(), 640);
    EXPECT_EQ(t.pic.kind(), PixelKind::Rgb24);
    EXPECT_FALSE(t.selection);
    EXPECT_EQ(t.hist.undoCount(), 0);
    EXPECT_EQ(t.hist.redoCount(), 0);
    EXPECT_EQ(t.undoCountAtButtons, 0);
    EXPECT_EQ(t.undoHint, "Undo ");
    EXPECT_EQ(t.status, " Height: 480 pixels  Width: 640 pixels ");
}

TEST(Intake, BlackAndWhiteBecomes24BitWithTheSameLookAndNoHistory) {
    const fs::path file = writeFile("qm-intake-bw.pbm", pbm());
    FakeTarget t;
    t.hist.setLimit(5);
    loadImageFileInto(t, file.string());
    ASSERT_EQ(t.pic.kind(), PixelKind::Rgb24);
    EXPECT_EQ(t.pic.width(), 16);
    EXPECT_EQ(t.pic.height(), 2);
    EXPECT_EQ(t.pic.row(0)[0], 0);       // black stays black
    EXPECT_EQ(t.pic.row(0)[8 * 3], 255); // white stays white
    EXPECT_EQ(t.pic.row(1)[0], 255);
    EXPECT_EQ(t.hist.undoCount(), 0); // the conversion's entry is discarded
    EXPECT_EQ(t.undoHint, "Undo ");
    EXPECT_EQ(t.steps, (std::vector<std::string>{"removeSelection", "setPicture", "setPicture",
                                                 "fitWhole", "buttons", "status"}));
    EXPECT_EQ(t.status, " Height: 2 pixels  Width: 16 pixels ");
}

TEST(Intake, AFileThatYieldsNoPictureTouchesNothing) {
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
        FakeTarget t;
        t.pic = Picture(8, 6, PixelKind::Bw1); // not even converted
        t.hist.setLimit(5);
        t.hist.saveUndo(grayPicture(4, 4), "CropSel");
        t.hist.saveRedo(grayPicture(4, 4), "CropSel");
        const FileIntake result = loadImageFileInto(t, c.name.string());
        EXPECT_FALSE(result.read) << c.name;
        EXPECT_TRUE(result.aborted) << c.name;
        EXPECT_EQ(result.reason, c.reason) << c.name;
        EXPECT_TRUE(t.steps.empty()) << c.name;
        EXPECT_TRUE(t.selection) << c.name;
        EXPECT_EQ(t.pic.kind(), PixelKind::Bw1) << c.name;
        EXPECT_EQ(t.hist.undoCount(), 1) << c.name;
        EXPECT_EQ(t.hist.redoCount(), 1) << c.name;
        EXPECT_EQ(t.status, "(untouched)") << c.name;
    }
}

TEST(Intake, ADamagedFileThatYieldsPartOfAPictureLoadsThatPart) {
    // A 4 x 3 PPM whose last row is missing: the two rows before it are read.
    const std::string cut = ppm(4, 3).substr(0, ppm(4, 3).size() - 4 * 3);
    const fs::path file = writeFile("qm-intake-partial.ppm", cut);
    FakeTarget t;
    t.pic = grayPicture(30, 20);
    t.hist.setLimit(5);
    t.hist.saveUndo(t.pic, "CropSel");
    const FileIntake result = loadImageFileInto(t, file.string());
    EXPECT_TRUE(result.read);
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(t.pic.width(), 4);
    EXPECT_EQ(t.pic.height(), 2);
    EXPECT_FALSE(t.selection);
    EXPECT_EQ(t.hist.undoCount(), 0);
    EXPECT_EQ(t.status, " Height: 2 pixels  Width: 4 pixels ");
}

TEST(Intake, MissingFileRaisesAndTouchesNothing) {
    FakeTarget t;
    t.pic = grayPicture(30, 20);
    t.hist.setLimit(5);
    t.hist.saveUndo(t.pic, "CropSel");
    const std::string name = (fs::temp_directory_path() / "qm-no-such-page.png").string();
    try {
        loadImageFileInto(t, name);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + name + "\". No such file or directory");
    }
    EXPECT_TRUE(t.steps.empty());
    EXPECT_TRUE(t.selection);
    EXPECT_EQ(t.pic.width(), 30);
    EXPECT_EQ(t.hist.undoCount(), 1);
    EXPECT_EQ(t.status, "(untouched)");
}

TEST(Intake, ReadsThePageAtThePageIndex) {
    const fs::path multi = fs::path(QM_TESTDATA) / "formats/tiff/pillow/multipage.tiff";
    if (!fs::exists(multi))
        GTEST_SKIP() << "no multi-page fixture";
    FakeTarget first, third;
    third.page = 2;
    loadImageFileInto(first, multi.string());
    loadImageFileInto(third, multi.string());
    ASSERT_FALSE(first.pic.isEmpty());
    ASSERT_FALSE(third.pic.isEmpty());
    EXPECT_FALSE(first.pic == third.pic); // different pages
}
