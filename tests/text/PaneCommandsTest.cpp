/*
 * Checks the pane commands through FakePane, which keeps the text and logs each setText, selectAll
 * and copySelection call in order, so a test can assert both the resulting text and the exact
 * calls made. joinLines is checked on its own, as a pure function, over a table of inputs for the
 * LF and the CRLF break styles.
 */
#include "text/PaneCommands.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qm::text;

namespace {

// Records what the commands ask of the pane.
class FakePane : public TextPane {
public:
    explicit FakePane(QString text) : text_(std::move(text)) {}
    QString text() const override { return text_; }
    void setText(const QString& text) override {
        calls.push_back("set");
        text_ = text;
    }
    void selectAll() override { calls.push_back("selectAll"); }
    void copySelection() override { calls.push_back("copy"); }

    std::vector<std::string> calls;

private:
    QString text_;
};

} // namespace

TEST(JoinLines, EachBreakBecomesOneBlank) {
    struct Case {
        const char16_t* in;
        const char16_t* withLf;
        const char16_t* withCrLf;
    };
    // Only the chosen break counts as a break. For "a\r\nb" with LF, only the "\n" becomes a
    // blank, giving "a\r b"; with CRLF the whole pair becomes one blank, giving "a b". A lone "\r"
    // is never a break in either style. In "a\r\r\nb" with CRLF only the last "\r\n" matches, so
    // the first "\r" stays.
    const Case cases[] = {
        {u"a\r\nb", u"a\r b", u"a b"},
        {u"a\nb", u"a b", u"a\nb"},
        {u"a\rb", u"a\rb", u"a\rb"},
        {u"a\r\n\r\nb", u"a\r \r b", u"a  b"},
        {u"a\n\nb", u"a  b", u"a\n\nb"},
        {u"end\r\n", u"end\r ", u"end "},
        {u"end\n", u"end ", u"end\n"},
        {u"a\r\r\nb", u"a\r\r b", u"a\r b"},
        {u"a\n\r\nb", u"a \r b", u"a\n b"},
        {u"", u"", u""},
        {u"\r\n", u"\r ", u" "},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        // The input is streamed so that a failure names the case it came from.
        EXPECT_EQ(joinLines(in, kLineBreakLf), QString::fromUtf16(c.withLf)) << in.toStdString();
        EXPECT_EQ(joinLines(in, kLineBreakCrLf), QString::fromUtf16(c.withCrLf))
            << in.toStdString();
    }
}

TEST(PaneCommands, RemoveLineBreaksReplacesTheTextOnce) {
    FakePane pane(QStringLiteral("one\ntwo\nthree"));
    removeLineBreaks(pane, kLineBreakLf);
    EXPECT_EQ(pane.text(), QStringLiteral("one two three"));
    // A single "set" shows the whole text is replaced in one call, not once for each break.
    EXPECT_EQ(pane.calls, (std::vector<std::string>{"set"}));
}

TEST(PaneCommands, ClearEmptiesAndCopyAllSelectsFirst) {
    FakePane pane(QStringLiteral("x"));
    clearTextWindow(pane);
    EXPECT_EQ(pane.text(), QString());
    // The log is cleared so the next check sees only what copyAllTexts asked of the pane.
    pane.calls.clear();
    copyAllTexts(pane);
    // The order matters: the pane is selected before the selection is copied.
    EXPECT_EQ(pane.calls, (std::vector<std::string>{"selectAll", "copy"}));
}
