#include "text/widgets/PlainTextPane.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace qm::text {

PlainTextPane::PlainTextPane(QPlainTextEdit& edit, QStringView lineBreak)
    : edit_(edit), lineBreak_(lineBreak) {}

QString PlainTextPane::withLineBreaks(QString raw) const {
    // Blocks are separated by U+2029; Shift+Enter leaves a U+2028 inside one.
    QString out;
    out.reserve(raw.size());
    for (const QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            out.append(lineBreak_);
        else
            out.append(c);
    }
    return out;
}

QString PlainTextPane::text() const {
    QString raw = edit_.document()->toRawText();
    // toRawText() separates blocks with U+2029 in Qt 6 but may end with one
    // for the document's closing block: the pane's text never does.
    return withLineBreaks(std::move(raw));
}

void PlainTextPane::setText(const QString& text) {
    if (text == this->text())
        return;
    QTextCursor cursor(edit_.document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::Start);
    edit_.setTextCursor(cursor);
}

void PlainTextPane::selectAll() {
    edit_.selectAll();
}

void PlainTextPane::copySelection() {
    const QTextCursor cursor = edit_.textCursor();
    if (!cursor.hasSelection())
        return;
    QGuiApplication::clipboard()->setText(withLineBreaks(cursor.selectedText()));
}

} // namespace qm::text
