#pragma once

#include <cstddef>
#include <vector>

namespace qm::ribbon {

// Which tabs and contexts are shown and which tab is active. No widgets:
// the ribbon mirrors it after every change.
class TabState {
public:
    // tabContexts: each tab's context index, -1 for none.
    TabState(std::vector<int> tabContexts, int contextCount, int activeTab);

    int tabCount() const { return int(tabs_.size()); }
    int contextCount() const { return int(contexts_.size()); }
    int activeTab() const { return active_; }
    int tabContext(int tab) const { return tabs_[std::size_t(tab)].context; }
    bool isTabVisible(int tab) const { return tabs_[std::size_t(tab)].visible; }
    bool isContextVisible(int context) const { return contexts_[std::size_t(context)]; }
    // Visible, with no context or a visible one.
    bool isTabShown(int tab) const;

    // Only a shown tab can become active; false when nothing changed.
    bool setActiveTab(int tab);
    void setTabVisible(int tab, bool visible);

    // Makes a hidden context visible with its first tab active; a visible one
    // stays as it is. False when nothing changed.
    bool showContext(int context);
    // Hides a context; when the active tab was one of its tabs, the first shown
    // tab becomes active. False when nothing changed.
    bool hideContext(int context);

private:
    struct Tab {
        int context;
        bool visible = true;
    };
    int firstShownTab() const;

    std::vector<Tab> tabs_;
    std::vector<bool> contexts_;
    int active_;
};

} // namespace qm::ribbon
