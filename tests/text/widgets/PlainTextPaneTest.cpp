/*
 * Checks PlainTextPane, an adapter that lets the shared pane commands work on a QPlainTextEdit.
 * text() reports the editor's content with the chosen line break. Replacing the text forms a
 * single undo step, and an unchanged text leaves the document untouched. Unsure marks are ranges
 * in the pane's text, shown as wavy-underlined extra selections. They shift with edits before them
 * and disappear when their own word is edited or the text is replaced.
 */
#include "text/widgets/PlainTextPane.h"
#include "text/PaneCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace qm::text;

TEST(PlainTextPane, TextKeepsLinesAndNonBreakingSpaces) {
    QPlainTextEdit edit;
    edit.setPlainText(QString::fromUtf16(u"one\u00a0two\nthree\n"));
    // text() keeps non-breaking spaces and separates lines with the given break; the editor itself
    // stores each break as a single character.
    PlainTextPane pane(edit, kLineBreakLf);
    EXPECT_EQ(pane.text(), QString::fromUtf16(u"one\u00a0two\nthree\n"));
    PlainTextPane crlf(edit, kLineBreakCrLf);
    // The same editor reports "\r\n" for each break when the pane is built with kLineBreakCrLf.
    EXPECT_EQ(crlf.text(), QString::fromUtf16(u"one\u00a0two\r\nthree\r\n"));
}

TEST(PlainTextPane, RemoveLineBreaksIsOneUndoStep) {
    QPlainTextEdit edit;
    edit.setPlainText(QStringLiteral("a\nb\nc"));
    PlainTextPane pane(edit, kLineBreakLf);
    removeLineBreaks(pane, kLineBreakLf);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("a b c"));
    edit.undo();
    // A single undo brings back all three lines, so the replacement was recorded as one step.
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("a\nb\nc"));
}

TEST(PlainTextPane, EqualTextLeavesThePaneUntouched) {
    QPlainTextEdit edit;
    edit.setPlainText(QStringLiteral("same"));
    edit.document()->setModified(false);
    PlainTextPane pane(edit, kLineBreakLf);
    removeLineBreaks(pane, kLineBreakLf);
    EXPECT_FALSE(edit.document()->isModified());
    // Joining a one-line text changes nothing, so no undo step is recorded and the modified flag
    // stays false.
    EXPECT_FALSE(edit.document()->isUndoAvailable());
}

TEST(PlainTextPane, ClearEmptiesIncludingEmptyPane) {
    QPlainTextEdit edit;
    PlainTextPane pane(edit, kLineBreakLf);
    clearTextWindow(pane);
    EXPECT_EQ(pane.text(), QString());
    edit.setPlainText(QStringLiteral("x\ny"));
    clearTextWindow(pane);
    EXPECT_EQ(edit.toPlainText(), QString());
}

TEST(PlainTextPane, CopyAllPutsExactlyTheTextOnTheClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QPlainTextEdit edit;
    const QString text = QString::fromUtf16(u"first\u00a0line\nsecond line\n");
    edit.setPlainText(text);
    PlainTextPane pane(edit, kLineBreakLf);
    clipboard->setText(QStringLiteral("before"));
    copyAllTexts(pane);
    EXPECT_EQ(clipboard->text(), text);
    EXPECT_EQ(edit.textCursor().selectionStart(), 0);
    // QTextDocument::characterCount includes the final paragraph separator, so the selection ends
    // one before it, at the end of the text.
    EXPECT_EQ(edit.textCursor().selectionEnd(), edit.document()->characterCount() - 1);
}

TEST(PlainTextPane, CopyAllOfEmptyPaneLeavesTheClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("keep me"));
    QPlainTextEdit edit;
    PlainTextPane pane(edit, kLineBreakLf);
    copyAllTexts(pane);
    // With nothing in the pane, Copy All leaves the clipboard as it was.
    EXPECT_EQ(clipboard->text(), QStringLiteral("keep me"));
}

// Words the recognition was unsure of carry a wavy underline until edited.
TEST(PlainTextPane, UnsureMarksFollowTheTextAndGoWhenTheirWordIsEdited) {
    // The test runs once for each break style, because mark offsets are counted in the pane's
    // text, where a break takes one or two characters.
    for (QStringView lineBreak : {kLineBreakLf, kLineBreakCrLf}) {
        SCOPED_TRACE(lineBreak.size());
        QPlainTextEdit edit;
        PlainTextPane pane(edit, lineBreak);
        const QString br = lineBreak.toString();
        edit.setPlainText("one tvvo\nthr3e four");
        // "one tvvo" has 8 characters, so "thr3e" starts at 9 with LF or at 10 with CRLF.
        const int thr3e = int(("one tvvo" + br).size());
        // Each range is {start, length}; {100, 3} lies past the end of the text, so it is dropped.
        pane.markUnsure({{4, 4}, {thr3e, 5}, {100, 3}}); // the last lies outside: ignored
        EXPECT_EQ(pane.unsureMarks(), (std::vector<TextRange>{{4, 4}, {thr3e, 5}}));
        const QList<QTextEdit::ExtraSelection> shown = edit.extraSelections();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[1].cursor.selectedText(), "thr3e");
        EXPECT_EQ(shown[0].format.underlineStyle(), QTextCharFormat::WaveUnderline);

        // An edit before both moves them; an edit inside one removes only it.
        QTextCursor c(edit.document());
        // Inserting at position 0 shifts both marks one place to the right.
        c.insertText("X");
        EXPECT_EQ(pane.unsureMarks(), (std::vector<TextRange>{{5, 4}, {thr3e + 1, 5}}));
        // After the insert, "tvvo" occupies positions 5 to 8, so deleting at 7 edits it. Only that
        // mark goes; the other moves back by the one deleted character.
        c.setPosition(7); // inside "tvvo"
        c.deleteChar();
        EXPECT_EQ(pane.unsureMarks(), (std::vector<TextRange>{{thr3e, 5}}));

        // A new text takes every mark away.
        pane.setText("new");
        EXPECT_TRUE(pane.unsureMarks().empty());
    }
}
