// The pane draws a line that holds a form feed alone as a rule across it.
#include "text/widgets/PageBreakEdit.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTextBlock>

namespace {

// Dark pixels in the row through the middle of line `line`, right of the text.
int inkAcross(qm::text::PageBreakEdit& edit, int line) {
    const QTextBlock block = edit.document()->findBlockByNumber(line);
    const QRect box = edit.cursorRect(QTextCursor(block));
    const QImage shot = edit.viewport()->grab().toImage();
    int ink = 0;
    const int y = box.center().y();
    for (int x = shot.width() / 2; x < shot.width() - 8; ++x)
        ink += qGray(shot.pixel(x, y)) < 230 || qGray(shot.pixel(x, y + 1)) < 230;
    return ink;
}

TEST(PageBreakEdit, ALineWithAFormFeedAloneIsDrawnAsARuleAndNothingElseIs) {
    const struct Case {
        const char* name;
        QString text;
        int line;
        bool rule;
    } cases[] = {
        {"a form feed alone", QStringLiteral("one\n\f\ntwo"), 1, true},
        {"an empty line", QStringLiteral("one\n\ntwo"), 1, false},
        {"a form feed among words", QStringLiteral("one\nx\fy\ntwo"), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qm::text::PageBreakEdit edit;
        edit.resize(400, 200);
        edit.setPlainText(c.text);
        edit.show();
        const int ink = inkAcross(edit, c.line);
        if (c.rule)
            EXPECT_GT(ink, 100);
        else
            EXPECT_EQ(ink, 0);
    }
}

} // namespace
