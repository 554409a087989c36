#pragma once

#include "image/PictureHistory.h"

#include <string>

namespace qm {

// What the Undo or Redo button shows for the picture history.
struct HistoryButtonState {
    bool enabled = false;
    std::string hint; // "Undo " / "Redo " (trailing blank kept), then the newest caption
    friend bool operator==(const HistoryButtonState&, const HistoryButtonState&) = default;
};

HistoryButtonState undoButtonState(const PictureHistory& history);
HistoryButtonState redoButtonState(const PictureHistory& history);

} // namespace qm
