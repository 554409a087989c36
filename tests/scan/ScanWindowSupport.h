/*
 * Gives the main-window scan tests a window whose protected file name is reachable, plus a record
 * of everything a scan must keep. The call order is: prepare(f) puts known state into the window,
 * Snapshot::of(f) records it, the scan runs, and expectUnchanged(before, f) takes a second
 * snapshot and compares it field by field. The snapshot covers the picture, zoom, selection, undo
 * and redo counts, the ribbon's undo and redo button states, the status panel text and FFileName.
 */
#pragma once

// Shared by the main-window scan tests: the window with its protected state
// in reach, and what a scan must keep.
#include "app/MainWindow.h"
#include "app/ribbon/ItemNames.h"
#include "app/ribbon/RibbonItem.h"
#include "image/widgets/PictureView.h"
#include "tests/support/Modal.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace scantest {

namespace names = qm::ribbon::names;
using qm::testing::answerNextBox;
using qm::testing::ShownBox;
using qm::testing::whenModal;

// Re-exposes the protected FFileName through a using-declaration so Snapshot::of and prepare can
// read and write it; it adds no state of its own.
class Form : public TMainForm {
public:
    using TMainForm::FFileName;
};

// What a scan must keep or change, taken before and compared after.
struct Snapshot {
    qm::Picture picture;
    double zoom = 0;
    bool hasSelection = false;
    qm::PixelRect selection;
    int undo = 0, redo = 0;
    bool undoEnabled = false, redoEnabled = false;
    QString status, fileName;

    // Reads every field from the live window. The button states come from the ribbon items rather
    // than from the history, so a button left out of step with its count shows up as its own
    // failure.
    static Snapshot of(Form& f) {
        Snapshot s;
        s.picture = f.ImageEnVect->picture();
        s.zoom = f.ImageEnVect->zoom();
        s.hasSelection = f.ImageEnVect->hasSelection();
        s.selection = f.ImageEnVect->selection();
        s.undo = f.ImageEnVect->history().undoCount();
        s.redo = f.ImageEnVect->history().redoCount();
        s.undoEnabled = f.item(names::dxBarLargeButtonUndo).isEnabled();
        s.redoEnabled = f.item(names::dxBarLargeButtonRedo).isEnabled();
        s.status = f.dxStatusBarPanel->text();
        s.fileName = f.FFileName;
        return s;
    }
};

inline void expectUnchanged(const Snapshot& before, Form& f) {
    const Snapshot after = Snapshot::of(f);
    // The picture is checked with sharesPixelsWith rather than by value, so the test passes only
    // if the view still holds pixels shared with the picture recorded before.
    EXPECT_TRUE(after.picture.sharesPixelsWith(before.picture));
    EXPECT_EQ(after.zoom, before.zoom);
    EXPECT_EQ(after.hasSelection, before.hasSelection);
    EXPECT_EQ(after.selection, before.selection);
    EXPECT_EQ(after.undo, before.undo);
    EXPECT_EQ(after.redo, before.redo);
    EXPECT_EQ(after.undoEnabled, before.undoEnabled);
    EXPECT_EQ(after.redoEnabled, before.redoEnabled);
    EXPECT_EQ(after.status, before.status);
    EXPECT_EQ(after.fileName, before.fileName);
}

// A window with a picture, a zoom, a selection and some history.
inline void prepare(Form& f) {
    f.ImageEnVect->setPicture(qm::Picture(400, 300, qm::PixelKind::Rgb24));
    f.ImageEnVect->setZoom(150);
    // The selection (20, 30) to (350, 250) lies inside the 400x300 picture set above.
    f.ImageEnVect->setSelection({20, 30, 350, 250});
    f.ImageEnVect->history().setLimit(5);
    f.ImageEnVect->history().saveUndo(qm::Picture(10, 10, qm::PixelKind::Gray8), "Rotate");
    f.ImageEnVect->history().saveRedo(qm::Picture(10, 10, qm::PixelKind::Gray8), "Crop");
    // Runs after one undo and one redo entry exist, so both buttons' states reflect a non-empty
    // history before the snapshot is taken.
    f.UpdateUndoRedoButtons();
    // This text matches the 400x300 picture, as the status panel would show it.
    f.dxStatusBarPanel->setText(QStringLiteral(" Height: 300 pixels  Width: 400 pixels "));
    f.FFileName = QStringLiteral("/tmp/page.png");
}

} // namespace scantest
