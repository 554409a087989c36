#include "image/Intake.h"

#include "image/Convert.h"
#include "image/StatusLine.h"
#include "image/formats/LoadOperation.h"

namespace qm {

namespace {

// What every intake ends with, on the picture now in the view.
void finishIntake(IntakeTarget& target) {
    if (target.picture().kind() == PixelKind::Bw1) {
        // Recorded like any processing step; the history is emptied below.
        target.history().saveUndo(target.picture(), kConvertTo24BitCaption);
        target.setPicture(toRgb24(target.picture()));
    }
    target.fitWhole();
    target.history().clearUndo();
    target.history().clearRedo();
    target.updateUndoRedoButtons();
    const Picture& p = target.picture();
    target.setStatusLine(statusLineText(p.width(), p.height()));
}

} // namespace

FileIntake loadImageFileInto(IntakeTarget& target, const std::string& fileName) {
    LoadOutcome outcome = loadPictureFile(fileName, target.pageIndex());
    FileIntake result{outcome.picture.has_value(), outcome.aborted, std::move(outcome.reason)};
    // Nothing read: the picture and everything about it stay as the user left them.
    if (!outcome.picture)
        return result;
    target.removeSelection();
    target.setPicture(std::move(*outcome.picture));
    finishIntake(target);
    return result;
}

void takeInPicture(IntakeTarget& target, Picture picture) {
    target.removeSelection();
    target.setPicture(std::move(picture));
    finishIntake(target);
}

} // namespace qm
