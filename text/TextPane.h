#pragma once

#include <QString>

#include <vector>

namespace qm::text {

// A stretch of the pane's text: first character and length, as indices into text().
struct TextRange {
    int start = 0;
    int length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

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
    // Marks words the recognition was unsure of, as a spelling checker marks
    // words (in place of earlier marks). A mark goes when its word is edited.
    // A pane that shows no marks ignores them.
    virtual void markUnsure(const std::vector<TextRange>& ranges) { (void)ranges; }
};

} // namespace qm::text
