/*
 * Text-pane commands built on `TextPane`'s whole-text access. `joinLines` does the string work;
 * each command either replaces the pane's text in one `setText` call or selects everything and
 * then copies.
 */
#include "text/PaneCommands.h"

namespace qm::text {

QString joinLines(QStringView text, QStringView lineBreak) {
    // An empty break would match at every position without moving `from`, so the text comes back
    // unchanged.
    if (lineBreak.isEmpty())
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    // Each search resumes just after the previous break. For example, "a\r\nb\r\n" with break
    // "\r\n" finds breaks at 1 and 4 and gives "a b ", with an empty tail.
    for (qsizetype at = text.indexOf(lineBreak); at >= 0; at = text.indexOf(lineBreak, from)) {
        out.append(text.mid(from, at - from));
        out.append(u' ');
        from = at + lineBreak.size();
    }
    out.append(text.mid(from));
    return out;
}

void clearTextWindow(TextPane& pane) {
    pane.setText(QString());
}

void removeLineBreaks(TextPane& pane, QStringView lineBreak) {
    pane.setText(joinLines(pane.text(), lineBreak));
}

void copyAllTexts(TextPane& pane) {
    pane.selectAll();
    pane.copySelection();
}

} // namespace qm::text
