#include "image/PictureEdits.h"

#include "image/Crop.h"

#include <charconv>
#include <utility>

namespace qm {

std::string rotateCaption(double degrees, std::string_view separator) {
    // to_chars ignores the process locale, so the separator is only ours.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, degrees, std::chars_format::fixed, 2);
    std::string number(buf, res.ptr);
    std::string out = "Rotate ";
    for (char ch : number) {
        if (ch == '.')
            out += separator;
        else
            out += ch;
    }
    return out;
}

void rotatePicture(PictureDoc& doc, Direction direction, std::string_view separator) {
    PictureDoc::Batch batch(doc);
    if (!doc.picture().isEmpty()) {
        const double angle = direction == Direction::Anticlockwise ? 90.0 : -90.0;
        // Turned first, so a turn that fails (no memory) leaves no entry. The
        // entry then shares the old pixels; the turn wrote into a new picture.
        Picture turned = rotate90(doc.picture(), direction);
        doc.historyForEdit().saveUndo(doc.picture(), rotateCaption(angle, separator));
        doc.setPicture(std::move(turned));
    }
    doc.historyForEdit().clearRedo();
    doc.historyEdited();
}

bool cropToSelection(PictureDoc& doc) {
    if (!doc.hasSelection())
        return false;
    PictureDoc::Batch batch(doc);
    if (!doc.picture().isEmpty()) {
        Picture cropped = crop(doc.picture(), doc.selection());
        doc.historyForEdit().saveUndo(doc.picture(), std::string(kCropCaption));
        doc.setPicture(std::move(cropped));
    }
    doc.removeSelection();
    doc.historyForEdit().clearRedo();
    doc.historyEdited();
    return true;
}

void undoPicture(PictureDoc& doc) {
    PictureHistory& h = doc.historyForEdit();
    // With nothing to undo, saving the shown picture would leave a redo entry
    // equal to it.
    if (h.undoCount() == 0)
        return;
    PictureDoc::Batch batch(doc);
    const std::string caption = *h.undoCaption(0);
    h.saveRedo(doc.picture(), caption); // skipped for an empty picture
    doc.setPicture(*h.newestUndo());
    h.removeNewestUndo();
    doc.historyEdited();
}

void redoPicture(PictureDoc& doc) {
    PictureHistory& h = doc.historyForEdit();
    if (h.redoCount() == 0)
        return;
    PictureDoc::Batch batch(doc);
    const std::string caption = *h.redoCaption(0);
    h.saveUndo(doc.picture(), caption); // skipped for an empty picture
    doc.setPicture(*h.newestRedo());
    h.removeNewestRedo();
    doc.historyEdited();
}

} // namespace qm
