#pragma once

#include <QString>

namespace qm::text {

// What the text commands need of the text pane. The pane's text uses the
// platform line break between its lines.
class TextPane {
public:
    virtual ~TextPane() = default;
    // The whole text as stored, without soft (wrapping) breaks.
    virtual QString text() const = 0;
    // Replaces the whole text in one edit; nothing happens when it is equal.
    virtual void setText(const QString& text) = 0;
    virtual void selectAll() = 0;
    // Puts the selection on the clipboard as plain text; nothing when empty.
    virtual void copySelection() = 0;
};

} // namespace qm::text
