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

void rotatePicture(PictureDocument& doc, Direction direction, std::string_view separator) {
    if (!doc.picture().isEmpty()) {
        const double angle = direction == Direction::Anticlockwise ? 90.0 : -90.0;
        // Turned first, so a turn that fails (no memory) leaves no entry. The
        // entry then shares the old pixels; the turn wrote into a new picture.
        Picture turned = rotate90(doc.picture(), direction);
        doc.history().saveUndo(doc.picture(), rotateCaption(angle, separator));
        doc.setPicture(std::move(turned));
    }
    doc.history().clearRedo();
}

bool cropToSelection(PictureDocument& doc) {
    if (!doc.hasSelection())
        return false;
    if (!doc.picture().isEmpty()) {
        Picture cropped = crop(doc.picture(), doc.selection());
        doc.history().saveUndo(doc.picture(), std::string(kCropCaption));
        doc.setPicture(std::move(cropped));
    }
    doc.removeSelection();
    doc.history().clearRedo();
    return true;
}

void undoPicture(PictureDocument& doc) {
    PictureHistory& h = doc.history();
    // With nothing to undo, saving the shown picture would leave a redo entry
    // equal to it.
    if (h.undoCount() == 0)
        return;
    const std::string caption = *h.undoCaption(0);
    h.saveRedo(doc.picture(), caption); // skipped for an empty picture
    doc.setPicture(*h.newestUndo());
    h.removeNewestUndo();
}

void redoPicture(PictureDocument& doc) {
    PictureHistory& h = doc.history();
    if (h.redoCount() == 0)
        return;
    const std::string caption = *h.redoCaption(0);
    h.saveUndo(doc.picture(), caption); // skipped for an empty picture
    doc.setPicture(*h.newestRedo());
    h.removeNewestRedo();
}

} // namespace qm
