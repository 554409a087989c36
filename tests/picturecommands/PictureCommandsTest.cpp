/*
 * Drives the ribbon commands of a main window built without being shown, then checks the picture
 * view, the undo and redo buttons and hints, the status line, the clipboard, the selection and the
 * zoom. The fixture sends message boxes to a recorder before the window exists, and caps the
 * view's history at five steps. show() puts in a picture as a load would: it clears both history
 * lists, then refreshes the buttons and the status line, so each test starts from a state without
 * undo or redo entries. Commands are run by item name through click(), just as a user's click
 * would run them.
 */
#include "PictureFixtures.h"
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/ribbon/ItemNames.h"
#include "app/ribbon/Ribbon.h"
#include "app/ribbon/RibbonItem.h"
#include "image/Dib.h"
#include "image/widgets/PictureView.h"
#include "tests/app/AppFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace names = qm::ribbon::names;

using namespace qm;
using namespace qm::testing;

namespace {

// Snapshot of a ribbon button, its enabled state and hint. The defaulted equality lets EXPECT_EQ
// compare snapshots, and PrintTo below makes failures print as, for example, enabled "Undo Rotate
// 90.00".
struct Button {
    bool enabled;
    QString hint;
    friend bool operator==(const Button&, const Button&) = default;
};

void PrintTo(const Button& b, std::ostream* os) {
    *os << (b.enabled ? "enabled \"" : "disabled \"") << b.hint.toStdString() << "\"";
}

// A built window (not shown, FormCreate not run) holding a picture as after a load.
class PictureCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder is installed before the window is built, so any box raised during
        // construction is caught too.
        setMessageBoxes(&boxes);
        form = std::make_unique<TMainForm>();
        view().history().setLimit(5);
    }
    void TearDown() override {
        // The window is destroyed before the recorder is detached. The default locale is reset
        // because one test switches it to German, which would otherwise change the number
        // formatting of later tests.
        form.reset();
        setMessageBoxes(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    PictureView& view() { return *form->ImageEnVect; }
    void show(const Picture& p) {
        // Clearing both lists after setPicture keeps the load itself from being an undoable step.
        view().setPicture(p);
        view().history().clearUndo();
        view().history().clearRedo();
        // The buttons and status line are refreshed by hand, because nothing else here runs the
        // refresh a real load would.
        form->UpdateUndoRedoButtons();
        form->WriteStatusLine();
    }
    void click(const char* name) { form->item(name).click(); }
    Button undo() {
        return {form->item(names::dxBarLargeButtonUndo).isEnabled(),
                form->item(names::dxBarLargeButtonUndo).hint()};
    }
    Button redo() {
        return {form->item(names::dxBarLargeButtonRedo).isEnabled(),
                form->item(names::dxBarLargeButtonRedo).hint()};
    }
    QString statusLine() { return form->dxStatusBarPanel->text(); }

    RecordingBoxes boxes;
    std::unique_ptr<TMainForm> form;
};

// Returns the clipboard's image/bmp bytes, or an empty vector when the clipboard holds no data or
// no BMP.
std::vector<std::uint8_t> clipboardBmp() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QStringLiteral("image/bmp")))
        return {};
    const QByteArray b = data->data(QStringLiteral("image/bmp"));
    return std::vector<std::uint8_t>(b.begin(), b.end());
}

} // namespace

TEST_F(PictureCommandsTest, CropWithoutSelectionOnlySaysSo) {
    const Picture start = patterned(40, 30, PixelKind::Rgb24);
    show(start);
    // A rotate and its undo leave zero undo entries and one redo entry, so the test can see that a
    // refused crop leaves the redo list alone.
    click(names::dxBarLargeButtonRotateACW);
    click(names::dxBarLargeButtonUndo);
    const Button undoBefore = undo(), redoBefore = redo();
    const QString statusBefore = statusLine();

    click(names::dxBarLargeButtonCrop);

    // The only effect is one information box; picture, both history counts, both buttons and the
    // status line must stay as they were.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MessageBoxes::Icon::Information);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Quillmoor"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Please select an area of the image to crop."));
    EXPECT_TRUE(view().picture() == start);
    EXPECT_EQ(view().history().undoCount(), 0);
    EXPECT_EQ(view().history().redoCount(), 1);
    EXPECT_EQ(undo(), undoBefore);
    EXPECT_EQ(redo(), redoBefore);
    EXPECT_EQ(statusLine(), statusBefore);
}

TEST_F(PictureCommandsTest, RotateUndoRedoKeepTheHintsInStep) {
    const Picture start = patterned(40, 30, PixelKind::Bw1);
    show(start);
    view().setZoom(250);
    view().setSelection({5, 5, 35, 25});
    EXPECT_EQ(statusLine(), QStringLiteral(" Height: 30 pixels  Width: 40 pixels "));

    click(names::dxBarLargeButtonRotateACW);
    EXPECT_EQ(view().picture().width(), 30);
    EXPECT_EQ(view().picture().height(), 40);
    // An anticlockwise turn is captioned 90.00 and a clockwise turn -90.00. An empty list leaves
    // the hint as the bare prefix with its trailing space.
    EXPECT_EQ(undo(), (Button{true, "Undo Rotate 90.00"}));
    EXPECT_EQ(redo(), (Button{false, "Redo "}));
    EXPECT_EQ(statusLine(), QStringLiteral(" Height: 40 pixels  Width: 30 pixels "));
    EXPECT_EQ(view().zoom(), 250);
    EXPECT_TRUE(view().hasSelection());
    // After the turn the picture is 30 wide, and the selection's right edge is now 29, its last
    // column; the other edges are unchanged.
    EXPECT_EQ(view().selection(), (PixelRect{5, 5, 29, 25}));

    click(names::dxBarLargeButtonRotateCW);
    EXPECT_TRUE(view().picture() == start);
    EXPECT_EQ(undo(), (Button{true, "Undo Rotate -90.00"}));

    // Undo moves the clockwise step to the redo list, so the two hints now name different steps.
    click(names::dxBarLargeButtonUndo);
    EXPECT_EQ(undo(), (Button{true, "Undo Rotate 90.00"}));
    EXPECT_EQ(redo(), (Button{true, "Redo Rotate -90.00"}));
    click(names::dxBarLargeButtonRedo);
    EXPECT_EQ(undo(), (Button{true, "Undo Rotate -90.00"}));
    EXPECT_EQ(redo(), (Button{false, "Redo "}));
    EXPECT_TRUE(view().picture() == start);
    EXPECT_EQ(view().zoom(), 250);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PictureCommandsTest, CropRewritesTheStatusLineAndUndoBringsTheWholePictureBack) {
    const Picture start = patterned(40, 30, PixelKind::Palette8);
    show(start);
    // The selection is inclusive, so 10..19 by 5..24 crops to 10 x 20.
    view().setSelection({10, 5, 19, 24});
    click(names::dxBarLargeButtonCrop);
    EXPECT_EQ(view().picture().width(), 10);
    EXPECT_EQ(view().picture().height(), 20);
    EXPECT_FALSE(view().hasSelection());
    EXPECT_EQ(statusLine(), QStringLiteral(" Height: 20 pixels  Width: 10 pixels "));
    EXPECT_EQ(undo(), (Button{true, "Undo CropSel"}));

    click(names::dxBarLargeButtonUndo);
    EXPECT_TRUE(view().picture() == start);
    EXPECT_FALSE(view().hasSelection());
    EXPECT_EQ(redo(), (Button{true, "Redo CropSel"}));
    // After the undo, the crop is the only redo entry and the undo list is empty again.
    EXPECT_EQ(undo(), (Button{false, "Undo "}));
    EXPECT_EQ(statusLine(), QStringLiteral(" Height: 30 pixels  Width: 40 pixels "));

    click(names::dxBarLargeButtonRedo);
    EXPECT_EQ(view().picture().width(), 10);
    EXPECT_EQ(undo(), (Button{true, "Undo CropSel"}));
}

TEST_F(PictureCommandsTest, RotateCaptionFollowsTheDecimalSeparator) {
    // With a German default locale the two decimals follow a comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    show(patterned(8, 6, PixelKind::Gray8));
    click(names::dxBarLargeButtonRotateCW);
    EXPECT_EQ(undo(), (Button{true, "Undo Rotate -90,00"}));
}

TEST_F(PictureCommandsTest, CopyPlacesTheSelectionOrTheWholePicture) {
    Picture start = patterned(40, 30, PixelKind::Rgb24);
    start.dpiX = start.dpiY = 96;
    show(start);
    click(names::dxBarLargeButtonCopyimageselection);
    std::vector<std::uint8_t> bmp = clipboardBmp();
    // With no selection the whole picture is copied, and the BMP bytes must match encodeBmpFile's
    // own output at 96 dpi.
    EXPECT_EQ(bmp, encodeBmpFile(start, std::nullopt, 96, 96));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasImage());
    const QImage image = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(image.size(), QSize(40, 30));
    // In Rgb24, pixel (3,2) starts at byte 3*3 = 9 of row 2, and the expectation reads those bytes
    // as red, green and blue.
    EXPECT_EQ(image.pixelColor(3, 2), QColor(start.row(2)[9], start.row(2)[10], start.row(2)[11]));

    view().setSelection({4, 3, 16, 9});
    click(names::dxBarLargeButtonCopyimageselection);
    bmp = clipboardBmp();
    // 54 bytes is the BMP file header plus the info header, so anything bigger holds pixel data.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp, encodeBmpFile(start, PixelRect{4, 3, 16, 9}, 96, 96));
    EXPECT_EQ(qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData()).size(),
              QSize(13, 7));

    // Nothing else changes.
    EXPECT_TRUE(view().picture().sharesPixelsWith(start));
    EXPECT_TRUE(view().hasSelection());
    EXPECT_EQ(view().history().undoCount(), 0);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PictureCommandsTest, ClearSelectionRemovesItAndOtherwiseDoesNothing) {
    show(patterned(20, 20, PixelKind::Gray8));
    // Clearing when there is no selection must not raise a box.
    click(names::dxBarLargeButtonClearimageselection);
    EXPECT_FALSE(view().hasSelection());
    view().setSelection({1, 1, 5, 5});
    click(names::dxBarLargeButtonClearimageselection);
    EXPECT_FALSE(view().hasSelection());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PictureCommandsTest, UndoAndRedoBeforeTheFirstRefreshOnlyDisableTheButtons) {
    // A new window with nothing loaded: the buttons as designed, both lists empty.
    ASSERT_TRUE(view().picture().isEmpty());
    // The buttons are forced on to stand for their design-time state before any refresh has run.
    form->item(names::dxBarLargeButtonUndo).setEnabled(true);
    form->item(names::dxBarLargeButtonRedo).setEnabled(true);
    click(names::dxBarLargeButtonUndo);
    EXPECT_TRUE(view().picture().isEmpty());
    EXPECT_EQ(undo(), (Button{false, "Undo "}));
    EXPECT_EQ(redo(), (Button{false, "Redo "}));

    form->item(names::dxBarLargeButtonRedo).setEnabled(true);
    click(names::dxBarLargeButtonRedo);
    EXPECT_EQ(undo(), (Button{false, "Undo "}));
    EXPECT_EQ(redo(), (Button{false, "Redo "}));
    // Redo with an empty list must not leave a phantom entry behind.
    EXPECT_EQ(view().history().redoCount(), 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(statusLine(), QString()); // empty until the first intake
}

TEST_F(PictureCommandsTest, TheStatusLineFollowsEveryChangeOfThePicture) {
    show(patterned(40, 30, PixelKind::Rgb24));
    struct Step {
        const char* command;
        std::optional<PixelRect> selection; // dragged before the command
        int width, height;                  // what the status line then shows
    } steps[] = {
        {names::dxBarLargeButtonRotateACW, {}, 30, 40},
        {names::dxBarLargeButtonRotateCW, {}, 40, 30},
        {names::dxBarLargeButtonCrop, PixelRect{0, 0, 9, 4}, 10, 5},
        {names::dxBarLargeButtonRotateCW, {}, 5, 10},
        {names::dxBarLargeButtonUndo, {}, 10, 5},
        {names::dxBarLargeButtonUndo, {}, 40, 30},
        {names::dxBarLargeButtonRedo, {}, 10, 5},
        {names::dxBarLargeButtonRedo, {}, 5, 10},
    };
    // Each step runs on the result of the one before, so the rows cover rotate, crop, two undos
    // and two redos in turn.
    for (const Step& s : steps) {
        if (s.selection)
            view().setSelection(*s.selection);
        click(s.command);
        // The trace covers only the expectations after it, naming the command in their failure
        // output.
        SCOPED_TRACE(s.command);
        EXPECT_EQ(view().picture().width(), s.width);
        EXPECT_EQ(
            statusLine(),
            QStringLiteral(" Height: %1 pixels  Width: %2 pixels ").arg(s.height).arg(s.width));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PictureCommandsTest, ZoomCommandsFollowTheLadder) {
    // A picture this large is used so that fitting it into the unshown view must fall below 100
    // percent.
    show(patterned(4000, 3000, PixelKind::Gray8));
    view().setZoom(100);
    click(names::dxBarLargeButtonEnlarge);
    // The zoom commands step 100 to 125 and back again.
    EXPECT_EQ(view().zoom(), 125);
    click(names::dxBarLargeButtonReduce);
    EXPECT_EQ(view().zoom(), 100);
    click(names::dxBarLargeButtonFitImage);
    EXPECT_LT(view().zoom(), 100);
    EXPECT_GT(view().zoom(), 0);
}
