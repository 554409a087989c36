#include "image/PictureEdits.h"
#include "PictureFixtures.h"
#include "base/Error.h"
#include "image/HistoryButtons.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::testing;

namespace {

// Both buttons as UpdateUndoRedoButtons leaves them.
struct UndoRedoButtonState {
    bool undoEnabled = false;
    std::string undoHint;
    bool redoEnabled = false;
    std::string redoHint;
    friend bool operator==(const UndoRedoButtonState&, const UndoRedoButtonState&) = default;
};

// A document with the main window's history limit.
class EditedDoc : public PictureDoc {
public:
    EditedDoc() { historyForEdit().setLimit(5); }
    explicit EditedDoc(Picture p) : EditedDoc() { setPicture(std::move(p)); }

    void select(PixelRect r) { setSelection(r); }
    UndoRedoButtonState buttons() const {
        const HistoryButtonState u = undoButtonState(history()), r = redoButtonState(history());
        return {u.enabled, u.hint, r.enabled, r.hint};
    }
};

void acw(EditedDoc& d) {
    rotatePicture(d, Direction::Anticlockwise, ".");
}
void cw(EditedDoc& d) {
    rotatePicture(d, Direction::Clockwise, ".");
}

} // namespace

TEST(PictureEdits, RotateCaptionsUseTheGivenSeparator) {
    EXPECT_EQ(rotateCaption(90, "."), "Rotate 90.00");
    EXPECT_EQ(rotateCaption(-90, "."), "Rotate -90.00");
    EXPECT_EQ(rotateCaption(90, ","), "Rotate 90,00");
    EXPECT_EQ(rotateCaption(-90, "\u066B"), "Rotate -90\u066B00");
}

TEST(PictureEdits, SixRotationsKeepFiveEntriesAndUndoStopsAtTheFirstTurn) {
    EditedDoc d(patterned(30, 20, PixelKind::Rgb24));
    acw(d);
    const Picture afterFirst = d.picture();
    for (int i = 0; i < 5; ++i)
        acw(d);
    EXPECT_EQ(d.history().undoCount(), 5);
    EXPECT_EQ(d.buttons().undoHint, "Undo Rotate 90.00");
    for (int i = 0; i < 5; ++i)
        undoPicture(d);
    EXPECT_TRUE(d.picture() == afterFirst);
    EXPECT_EQ(d.history().redoCount(), 5);
    EXPECT_EQ(d.buttons(), (UndoRedoButtonState{false, "Undo ", true, "Redo Rotate 90.00"}));
}

TEST(PictureEdits, RotateBothWaysGivesBackThePixelsAndKeepsTheSelection) {
    const Picture start = patterned(30, 20, PixelKind::Bw1);
    EditedDoc d(start);
    d.select({2, 3, 25, 18});
    acw(d);
    EXPECT_EQ(d.picture().width(), 20);
    EXPECT_TRUE(d.hasSelection());
    EXPECT_EQ(d.selection(), (PixelRect{2, 3, 19, 18})); // trimmed to 20 wide
    cw(d);
    EXPECT_TRUE(d.picture() == start);
    EXPECT_EQ(d.buttons().undoHint, "Undo Rotate -90.00");
}

TEST(PictureEdits, HistoryKeepsTheOldBufferOfATurn) {
    const Picture start = patterned(8, 6, PixelKind::Gray8);
    EditedDoc d(start);
    acw(d);
    EXPECT_TRUE(d.history().newestUndo()->sharesPixelsWith(start));
    EXPECT_FALSE(d.picture().sharesPixelsWith(start));
}

TEST(PictureEdits, UndoAfterCropBringsBackTheWholePicture) {
    const Picture start = patterned(30, 20, PixelKind::Palette8);
    EditedDoc d(start);
    d.select({5, 4, 14, 9});
    ASSERT_TRUE(cropToSelection(d));
    const Picture cropped = d.picture();
    EXPECT_EQ(cropped.width(), 10);
    EXPECT_EQ(cropped.height(), 6);
    EXPECT_FALSE(d.hasSelection());
    EXPECT_EQ(d.buttons(), (UndoRedoButtonState{true, "Undo CropSel", false, "Redo "}));

    undoPicture(d);
    EXPECT_TRUE(d.picture() == start);
    EXPECT_FALSE(d.hasSelection());
    EXPECT_EQ(d.buttons(), (UndoRedoButtonState{false, "Undo ", true, "Redo CropSel"}));

    redoPicture(d);
    EXPECT_TRUE(d.picture() == cropped);
    EXPECT_EQ(d.buttons(), (UndoRedoButtonState{true, "Undo CropSel", false, "Redo "}));
}

TEST(PictureEdits, CropWithoutSelectionChangesNothing) {
    const Picture start = patterned(30, 20, PixelKind::Gray8);
    EditedDoc d(start);
    acw(d);
    undoPicture(d);
    const UndoRedoButtonState before = d.buttons();
    EXPECT_FALSE(cropToSelection(d));
    EXPECT_TRUE(d.picture().sharesPixelsWith(start));
    EXPECT_EQ(d.buttons(), before);
    EXPECT_EQ(d.history().redoCount(), 1);
}

TEST(PictureEdits, RotateAfterUndoEmptiesRedo) {
    EditedDoc d(patterned(12, 10, PixelKind::Rgb48));
    acw(d);
    acw(d);
    undoPicture(d);
    ASSERT_EQ(d.history().redoCount(), 1);
    cw(d);
    EXPECT_EQ(d.history().redoCount(), 0);
    EXPECT_EQ(d.buttons(), (UndoRedoButtonState{true, "Undo Rotate -90.00", false, "Redo "}));
}

TEST(PictureEdits, RedoAfterUndoMovesTheCaptionBack) {
    EditedDoc d(patterned(12, 10, PixelKind::Gray16));
    acw(d);
    d.select({0, 0, 4, 4});
    cropToSelection(d);
    const UndoRedoButtonState before = d.buttons();
    const Picture shown = d.picture();
    undoPicture(d);
    EXPECT_EQ(d.buttons().undoHint, "Undo Rotate 90.00");
    redoPicture(d);
    EXPECT_EQ(d.buttons(), before);
    EXPECT_TRUE(d.picture() == shown);
}

TEST(PictureEdits, OnePixelWideCropThenRotateRecordsNothing) {
    const Picture start = patterned(30, 20, PixelKind::Cmyk32);
    EditedDoc d(start);
    d.select({7, 2, 7, 15});
    ASSERT_TRUE(cropToSelection(d));
    EXPECT_EQ(d.picture().width(), 1);
    EXPECT_EQ(d.picture().height(), 14);
    acw(d);
    EXPECT_EQ(d.picture().width(), 14);
    EXPECT_EQ(d.history().undoCount(), 1);
    EXPECT_EQ(d.buttons().undoHint, "Undo CropSel");
    undoPicture(d); // the turned 1-pixel picture is not kept for redo
    EXPECT_TRUE(d.picture() == start);
    EXPECT_EQ(d.buttons(), (UndoRedoButtonState{false, "Undo ", false, "Redo "}));
}

TEST(PictureEdits, EmptyViewBeforeTheFirstRefreshChangesNothing) {
    EditedDoc d;
    undoPicture(d);
    redoPicture(d);
    rotatePicture(d, Direction::Clockwise, ".");
    EXPECT_TRUE(d.picture().isEmpty());
    EXPECT_EQ(d.buttons(), (UndoRedoButtonState{false, "Undo ", false, "Redo "}));
}

TEST(PictureEdits, UndoWithNothingToUndoKeepsRedoClean) {
    const Picture start = patterned(6, 6, PixelKind::Gray8);
    EditedDoc d(start);
    undoPicture(d);
    redoPicture(d);
    EXPECT_EQ(d.history().undoCount(), 0);
    EXPECT_EQ(d.history().redoCount(), 0);
    EXPECT_TRUE(d.picture().sharesPixelsWith(start));
}

TEST(PictureEdits, TurnThatCannotBeMadeRecordsNothing) {
    // Two rows of 2^29 + 8 pixels fit; turned, each of the 2^29 + 8 rows takes
    // a 4-byte word and the picture passes the size limit.
    const Picture wide(536870920, 2, PixelKind::Bw1);
    EditedDoc d(wide);
    d.historyForEdit().saveRedo(patterned(4, 4, PixelKind::Gray8), "Rotate 90.00");
    EXPECT_THROW(acw(d), Error);
    EXPECT_TRUE(d.picture().sharesPixelsWith(wide));
    EXPECT_EQ(d.history().undoCount(), 0);
    EXPECT_EQ(d.history().redoCount(), 1);
}

TEST(PictureHistory, LimitDropsTheOldestAndTwoPixelRuleSkips) {
    PictureHistory h;
    h.setLimit(3);
    for (int i = 0; i < 5; ++i)
        h.saveUndo(Picture(2, 2, PixelKind::Gray8), "e" + std::to_string(i));
    ASSERT_EQ(h.undoCount(), 3);
    EXPECT_EQ(*h.undoCaption(0), "e4");
    EXPECT_EQ(*h.undoCaption(2), "e2");
    EXPECT_EQ(h.undoCaption(3), nullptr);
    EXPECT_EQ(h.undoCaption(-1), nullptr);

    h.saveUndo(Picture(1, 50, PixelKind::Rgb24), "thin");
    h.saveUndo(Picture(50, 1, PixelKind::Rgb24), "flat");
    h.saveUndo(Picture(), "none");
    EXPECT_EQ(*h.undoCaption(0), "e4");

    h.setLimit(2); // a lower limit trims at the next save
    h.saveUndo(Picture(3, 3, PixelKind::Gray8), "new");
    EXPECT_EQ(h.undoCount(), 2);
    EXPECT_EQ(*h.undoCaption(1), "e4");

    h.setLimit(0);
    h.saveRedo(Picture(3, 3, PixelKind::Gray8), "never");
    EXPECT_EQ(h.redoCount(), 0);
}

TEST(PictureHistory, SavingAnEntryThatTheLimitDropsIsSafe) {
    PictureHistory h;
    h.setLimit(1);
    const Picture a = patterned(4, 4, PixelKind::Gray8, false, 1);
    h.saveUndo(a, "only");
    // The one entry is dropped to make room for a copy of itself.
    h.saveUndo(*h.newestUndo(), *h.undoCaption(0));
    ASSERT_EQ(h.undoCount(), 1);
    EXPECT_EQ(*h.undoCaption(0), "only");
    EXPECT_TRUE(*h.newestUndo() == a);
}
