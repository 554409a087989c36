/*
 * Maps a history's counts and newest captions to button states: a button is enabled only while its
 * list has entries, and its hint then gains the newest caption.
 */
#include "image/HistoryButtons.h"

namespace qm {

namespace {
HistoryButtonState stateFor(const char* word, int count, const std::string* newest) {
    HistoryButtonState s;
    s.hint = word;
    s.enabled = count > 0;
    // A disabled button or a missing caption leaves just the word, e.g. "Undo ".
    if (s.enabled && newest)
        s.hint += *newest;
    return s;
}
} // namespace

HistoryButtonState undoButtonState(const PictureHistory& h) {
    return stateFor("Undo ", h.undoCount(), h.undoCaption(0));
}

HistoryButtonState redoButtonState(const PictureHistory& h) {
    return stateFor("Redo ", h.redoCount(), h.redoCaption(0));
}

} // namespace qm
