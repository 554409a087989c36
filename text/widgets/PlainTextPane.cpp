#include "text/widgets/PlainTextPane.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace qm::text {

namespace {

void dropEditedMarks(QPlainTextEdit& edit, int position, int added);

} // namespace

PlainTextPane::PlainTextPane(QPlainTextEdit& edit, QStringView lineBreak)
    : edit_(edit), lineBreak_(lineBreak) {
    // Panes are made for one command and die with it, while marks must follow
    // every later edit (typing too): the watch belongs to the edit, set up once.
    static constexpr char kWatched[] = "qmUnsureMarksWatched";
    if (edit.property(kWatched).toBool())
        return;
    edit.setProperty(kWatched, true);
    QPlainTextEdit* watched = &edit;
    QObject::connect(
        edit.document(), &QTextDocument::contentsChange, watched,
        [watched](int position, int, int added) { dropEditedMarks(*watched, position, added); });
}

namespace {

// The document holds one character between lines where the pane's text may
// hold two (CR LF): positions differ by the line breaks before them.
int documentPosition(const QString& paneText, QStringView lineBreak, int panePosition) {
    if (lineBreak.size() <= 1)
        return panePosition;
    int breaks = 0;
    for (qsizetype i = paneText.indexOf(lineBreak); i >= 0 && i < panePosition;
         i = paneText.indexOf(lineBreak, i + lineBreak.size()))
        ++breaks;
    return panePosition - breaks * int(lineBreak.size() - 1);
}

bool isUnsureMark(const QTextEdit::ExtraSelection& s) {
    return s.format.underlineStyle() == QTextCharFormat::WaveUnderline;
}

} // namespace

void PlainTextPane::markUnsure(const std::vector<TextRange>& ranges) {
    QList<QTextEdit::ExtraSelection> kept;
    for (const QTextEdit::ExtraSelection& s : edit_.extraSelections())
        if (!isUnsureMark(s))
            kept.append(s);
    const QString paneText = text();
    const int end = edit_.document()->characterCount() - 1;
    for (const TextRange& r : ranges) {
        if (r.length <= 0 || r.start < 0 || r.start + r.length > paneText.size())
            continue;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(edit_.document());
        mark.cursor.setPosition(std::min(documentPosition(paneText, lineBreak_, r.start), end));
        mark.cursor.setPosition(
            std::min(documentPosition(paneText, lineBreak_, r.start + r.length), end),
            QTextCursor::KeepAnchor);
        mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        mark.format.setUnderlineColor(Qt::red);
        kept.append(mark);
    }
    edit_.setExtraSelections(kept);
}

std::vector<TextRange> PlainTextPane::unsureMarks() const {
    std::vector<TextRange> out;
    const QString paneText = text();
    for (const QTextEdit::ExtraSelection& s : edit_.extraSelections()) {
        if (!isUnsureMark(s))
            continue;
        // Back to pane positions: add the extra character of each line break before.
        const int docStart = s.cursor.selectionStart(), docEnd = s.cursor.selectionEnd();
        int pane = 0, doc = 0, start = -1, endPane = -1;
        while (doc <= docEnd && pane <= paneText.size()) {
            if (doc == docStart)
                start = pane;
            if (doc == docEnd) {
                endPane = pane;
                break;
            }
            pane += paneText.mid(pane).startsWith(lineBreak_) ? int(lineBreak_.size()) : 1;
            ++doc;
        }
        if (start >= 0 && endPane >= start)
            out.push_back({start, endPane - start});
    }
    return out;
}

namespace {

void dropEditedMarks(QPlainTextEdit& edit, int position, int added) {
    QList<QTextEdit::ExtraSelection> selections = edit.extraSelections();
    const qsizetype before = selections.size();
    // The marks' cursors have moved with the edit already; a mark touching
    // the edited stretch (or emptied by it) is for a word that changed.
    const int editEnd = position + added;
    selections.removeIf([&](const QTextEdit::ExtraSelection& s) {
        return isUnsureMark(s) &&
               (!s.cursor.hasSelection() ||
                (s.cursor.selectionStart() <= editEnd && s.cursor.selectionEnd() >= position));
    });
    if (selections.size() != before)
        edit.setExtraSelections(selections);
}

} // namespace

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
