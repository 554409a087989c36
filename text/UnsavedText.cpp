/*
 * Keeps the settled text and decides whether closing may go ahead, asking and saving through the
 * caller's callbacks.
 */
#include "text/UnsavedText.h"

namespace qm::text {

bool UnsavedText::isUnsaved(const QString& paneText) const {
    // An empty pane never counts as unsaved, even when the settled text was not empty.
    return !paneText.isEmpty() && paneText != settled_;
}

bool mayClose(const UnsavedText& state, const std::function<QString()>& paneText,
              const std::function<CloseAnswer()>& ask, const std::function<void()>& save) {
    if (!state.isUnsaved(paneText()))
        return true;
    switch (ask()) {
    case CloseAnswer::Discard:
        return true;
    case CloseAnswer::Cancel:
        return false;
    case CloseAnswer::Save:
        break;
    }
    // The text is read again after the save, so a save the user cancelled still refuses the close.
    save();
    return !state.isUnsaved(paneText());
}

} // namespace qm::text
