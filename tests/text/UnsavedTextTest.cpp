/*
 * Checks UnsavedText, which remembers the last settled text and judges a pane's text unsaved when
 * it differs from that text and is not empty. It also checks mayClose, which consults that state.
 * mayClose asks the user only when text is unsaved, and it calls the save callback only on Save.
 * It then allows closing when the save settled the text or the answer was Discard.
 */
#include "text/UnsavedText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qm::text;

TEST(UnsavedText, OnlyChangedNonEmptyTextIsUnsaved) {
    UnsavedText state;
    // With nothing settled yet, an empty pane is not unsaved, but any typed text is.
    EXPECT_FALSE(state.isUnsaved(QString()));
    EXPECT_TRUE(state.isUnsaved(QStringLiteral("typed")));

    state.settle(QStringLiteral("recognised\nlines"));
    EXPECT_FALSE(state.isUnsaved(QStringLiteral("recognised\nlines")));
    // The comparison is exact: replacing a break with a blank, or dropping one letter, both count
    // as changes.
    EXPECT_TRUE(state.isUnsaved(QStringLiteral("recognised lines")));
    EXPECT_TRUE(state.isUnsaved(QStringLiteral("recognised\nline")));
    // An emptied pane has nothing to lose.
    EXPECT_FALSE(state.isUnsaved(QString()));

    // Settling an empty text makes any non-empty pane unsaved again.
    state.settle(QString());
    EXPECT_TRUE(state.isUnsaved(QStringLiteral("x")));
}

TEST(UnsavedText, ClosingAsksOnlyAboutUnsavedTextAndFollowsTheAnswer) {
    // settled and pane set up the state; the remaining fields give the user's answer, whether Save
    // settles, and the expected ask, save and close results.
    struct Case {
        const char* settled;
        const char* pane;
        CloseAnswer answer;
        bool saveSettles; // Save Text writes the file (not cancelled, no error)
        bool asked;
        bool saved;
        bool closes;
    } cases[] = {
        {"", "", CloseAnswer::Cancel, true, false, false, true},
        {"ocr", "ocr", CloseAnswer::Cancel, true, false, false, true},
        {"ocr", "", CloseAnswer::Cancel, true, false, false, true},
        {"ocr", "ocr edited", CloseAnswer::Discard, true, true, false, true},
        {"ocr", "ocr edited", CloseAnswer::Cancel, true, true, false, false},
        {"ocr", "ocr edited", CloseAnswer::Save, true, true, true, true},
        {"", "typed", CloseAnswer::Save, false, true, true, false},
    };
    for (const Case& c : cases) {
        UnsavedText state;
        state.settle(QString::fromLatin1(c.settled));
        const QString pane = QString::fromLatin1(c.pane);
        int asks = 0;
        int saves = 0;
        // The pane text is read through a callback, and the save callback settles the state only
        // when saveSettles is set, as a completed save would.
        const bool closes = mayClose(
            state, [&] { return pane; },
            [&] {
                ++asks;
                return c.answer;
            },
            [&] {
                ++saves;
                if (c.saveSettles)
                    state.settle(pane);
            });
        // With "typed" and Save, the save runs but does not settle, so the pane stays unsaved and
        // closing is refused.
        EXPECT_EQ(asks, c.asked ? 1 : 0) << c.settled << " / " << c.pane;
        EXPECT_EQ(saves, c.saved ? 1 : 0) << c.settled << " / " << c.pane;
        EXPECT_EQ(closes, c.closes) << c.settled << " / " << c.pane;
    }
}
