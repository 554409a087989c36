#include "app/ribbon/TabState.h"

#include <gtest/gtest.h>

#include <string>

using qm::ribbon::TabState;

namespace {

// Home, Help, Document (context 0), Image (context 1), as the window has them.
TabState ribbonTabs() {
    return TabState({-1, -1, 0, 1}, 2, 0);
}

// "H", "E", "D", "I" for the active tab, then which contexts show.
std::string state(const TabState& s) {
    static const char* names[] = {"H", "E", "D", "I"};
    std::string out = s.activeTab() < 0 ? "-" : names[s.activeTab()];
    out += s.isContextVisible(0) ? "+doc" : "";
    out += s.isContextVisible(1) ? "+img" : "";
    return out;
}

} // namespace

TEST(TabState, FollowsTheFocusStepByStep) {
    // Each step: an operation and the state after it.
    struct Step {
        char op;     // S show, X hide, A activate
        int operand; // context or tab
        const char* after;
    };
    const Step steps[] = {
        {'S', 1, "I+img"},     // the picture view takes the focus at first activation
        {'X', 1, "H"},         // focus leaves the picture view ...
        {'S', 0, "D+doc"},     // ... for the text pane
        {'A', 0, "H+doc"},     // the user clicks Home
        {'S', 0, "H+doc"},     // a visible context is left as it is
        {'X', 0, "H"},         // leaving the pane while Home is active keeps Home
        {'S', 1, "I+img"},     //
        {'A', 1, "E+img"},     // Help
        {'X', 1, "E"},         // hiding a context whose tab is not active keeps the tab
        {'X', 1, "E"},         // hiding a hidden context does nothing
        {'A', 2, "E"},         // a tab of a hidden context cannot become active
        {'S', 0, "D+doc"},     //
        {'S', 1, "I+doc+img"}, // both contexts at once: the newly shown one's tab
        {'X', 0, "I+img"},     // the active tab stays when the other context hides
    };
    TabState s = ribbonTabs();
    EXPECT_EQ(state(s), "H");
    int n = 0;
    for (const Step& step : steps) {
        if (step.op == 'S')
            s.showContext(step.operand);
        else if (step.op == 'X')
            s.hideContext(step.operand);
        else
            s.setActiveTab(step.operand);
        EXPECT_EQ(state(s), step.after) << "step " << n;
        ++n;
    }
}

TEST(TabState, ReportsWhetherAnythingChanged) {
    TabState s = ribbonTabs();
    EXPECT_TRUE(s.showContext(0));
    EXPECT_FALSE(s.showContext(0));
    EXPECT_FALSE(s.setActiveTab(2));
    EXPECT_TRUE(s.hideContext(0));
    EXPECT_FALSE(s.hideContext(0));
    EXPECT_FALSE(s.showContext(7));
    EXPECT_FALSE(s.hideContext(-1));
}

TEST(TabState, AContextWithoutTabsIsNeverShown) {
    TabState s({-1, 0}, 2, 0);
    EXPECT_FALSE(s.showContext(1));
    EXPECT_FALSE(s.isContextVisible(1));
}

TEST(TabState, HidingPicksTheFirstShownTabFromTheStart) {
    // Home hidden: the first shown tab is Help.
    TabState s = ribbonTabs();
    s.setTabVisible(0, false);
    EXPECT_EQ(s.activeTab(), 1);
    s.showContext(1);
    s.hideContext(1);
    EXPECT_EQ(s.activeTab(), 1);
}
