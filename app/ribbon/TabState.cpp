/*
 * Keeps tab visibility and context visibility apart; a tab is shown only when both allow, and each
 * change re-checks that the active tab is still shown, falling back to the first shown tab or -1.
 */
#include "app/ribbon/TabState.h"

namespace qm::ribbon {

TabState::TabState(std::vector<int> tabContexts, int contextCount, int activeTab)
    : contexts_(std::size_t(contextCount), false), active_(activeTab) {
    for (int c : tabContexts)
        tabs_.push_back({c});
    // A start tab that is out of range or contextual is replaced, so activeTab 5 with three tabs
    // becomes the first shown one.
    if (!isTabShown(active_))
        active_ = firstShownTab();
}

bool TabState::isTabShown(int tab) const {
    if (tab < 0 || tab >= tabCount())
        return false;
    const Tab& t = tabs_[std::size_t(tab)];
    return t.visible && (t.context < 0 || contexts_[std::size_t(t.context)]);
}

int TabState::firstShownTab() const {
    for (int i = 0; i < tabCount(); ++i)
        if (isTabShown(i))
            return i;
    return -1;
}

bool TabState::setActiveTab(int tab) {
    if (tab == active_ || !isTabShown(tab))
        return false;
    active_ = tab;
    return true;
}

void TabState::setTabVisible(int tab, bool visible) {
    // There is no range check here: tab must be a valid index.
    tabs_[std::size_t(tab)].visible = visible;
    if (!isTabShown(active_))
        active_ = firstShownTab();
}

bool TabState::showContext(int context) {
    if (context < 0 || context >= contextCount())
        return false;
    int first = -1;
    for (int i = 0; i < tabCount() && first < 0; ++i)
        if (tabs_[std::size_t(i)].context == context)
            first = i;
    // A context with no tabs changes nothing and stays hidden.
    if (first < 0 || contexts_[std::size_t(context)])
        return false;
    contexts_[std::size_t(context)] = true;
    if (isTabShown(first))
        active_ = first;
    return true;
}

bool TabState::hideContext(int context) {
    if (context < 0 || context >= contextCount() || !contexts_[std::size_t(context)])
        return false;
    contexts_[std::size_t(context)] = false;
    if (active_ >= 0 && tabs_[std::size_t(active_)].context == context)
        active_ = firstShownTab();
    return true;
}

} // namespace qm::ribbon
