#include "image/Intake.h"

#include "image/Convert.h"
#include "image/StatusLine.h"
#include "image/formats/LoadOperation.h"

namespace qm {

bool loadImageFileInto(IntakeTarget& target, const std::string& fileName) {
    target.removeSelection();
    LoadOutcome outcome = loadPictureFile(fileName, target.pageIndex());
    if (outcome.picture)
        target.setPicture(std::move(*outcome.picture));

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
    return outcome.aborted;
}

} // namespace qm
