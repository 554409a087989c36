#pragma once

#include "text/Encoding.h"
#include "text/TextPane.h"

class QPlainTextEdit;

namespace qm::text {

// The text pane on a QPlainTextEdit. Reads the document's raw text (keeping
// non-breaking spaces, which toPlainText() turns into blanks) with its
// paragraph breaks as the platform line break.
class PlainTextPane final : public TextPane {
public:
    explicit PlainTextPane(QPlainTextEdit& edit, QStringView lineBreak = kPlatformLineBreak);

    QString text() const override;
    // One undoable edit; the caret goes to the start, as for a new text.
    void setText(const QString& text) override;
    void selectAll() override;
    void copySelection() override;
    // Wavy underlines that follow their words while the text is edited
    // elsewhere and go when their own word is edited.
    void markUnsure(const std::vector<TextRange>& ranges) override;
    std::vector<TextRange> unsureMarks() const;

private:
    QString withLineBreaks(QString raw) const;

    QPlainTextEdit& edit_;
    QStringView lineBreak_;
};

} // namespace qm::text
