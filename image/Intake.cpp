#include "image/Intake.h"

#include "image/Convert.h"
#include "image/formats/LoadOperation.h"

#include <utility>

namespace qm {

namespace {

// Every intake: the new picture in place of the old, with nothing of the old
// one's selection or history left.
void takeIn(PictureDoc& doc, Picture picture, std::optional<PictureFile> file) {
    PictureDoc::Batch batch(doc);
    doc.removeSelection();
    doc.setPicture(std::move(picture));
    if (doc.picture().kind() == PixelKind::Bw1) {
        // Recorded like any processing step; the history is emptied below.
        doc.historyForEdit().saveUndo(doc.picture(), kConvertTo24BitCaption);
        doc.setPicture(toRgb24(doc.picture()));
    }
    doc.historyForEdit().clearUndo();
    doc.historyForEdit().clearRedo();
    doc.historyEdited();
    doc.setFile(std::move(file));
}

} // namespace

FileIntake loadImageFileInto(PictureDoc& doc, const std::string& fileName, int pageIndex) {
    LoadOutcome outcome = loadPictureFile(fileName, pageIndex);
    FileIntake result{outcome.picture.has_value(), outcome.aborted, std::move(outcome.reason)};
    // Nothing read: the picture and everything about it stay as the user left them.
    if (!outcome.picture)
        return result;
    takeIn(doc, std::move(*outcome.picture),
           PictureFile{fullPath(fileName), pageIndex, std::max(outcome.pageCount, 1)});
    return result;
}

void takeInPicture(PictureDoc& doc, Picture picture) {
    takeIn(doc, std::move(picture), std::nullopt);
}

} // namespace qm
