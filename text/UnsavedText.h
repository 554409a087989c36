#pragma once

#include <QString>

#include <functional>

namespace qm::text {

// Remembers the pane's text as it was last settled (put there by recognition,
// emptied by Clear Text Window, or written by Save Text), so that closing can
// tell whether the user changed it since.
class UnsavedText {
public:
    void settle(const QString& paneText) { settled_ = paneText; }
    // True when the pane holds text that differs from the settled text.
    bool isUnsaved(const QString& paneText) const;

private:
    QString settled_;
};

// The answers of the question asked before closing over unsaved text.
enum class CloseAnswer { Save, Discard, Cancel };

// Whether the window may close. Asks only when the pane's text is unsaved;
// Save runs Save Text and allows closing only when the text was then saved.
bool mayClose(const UnsavedText& state, const std::function<QString()>& paneText,
              const std::function<CloseAnswer()>& ask, const std::function<void()>& save);

} // namespace qm::text
