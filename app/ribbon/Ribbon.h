#pragma once

#include "app/ribbon/KeyTips.h"
#include "app/ribbon/RibbonItem.h"
#include "app/ribbon/RibbonTable.h"
#include "app/ribbon/TabState.h"

#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class QMenu;
class QTabBar;

namespace qm::ribbon {

class BarWidget;
class HeaderRow;
class QuickAccessBar;
class RibbonButton;
class ShortcutDispatcher;

// The command ribbon: tabs with groups of command buttons, two coloured contexts
// whose tabs show only while their context is visible, a quick access toolbar,
// the context menu, minimising, key tips, and the shortcut keys of every shown bar.
class Ribbon : public QWidget, private KeyTipHost {
    Q_OBJECT
public:
    // scope: the window whose key presses the shortcut keys and key tips answer.
    explicit Ribbon(const RibbonDef& def, QWidget* scope, QWidget* parent = nullptr);
    ~Ribbon() override;

    const RibbonDef& def() const { return def_; }

    RibbonItem* item(const QString& name) const;
    const std::vector<RibbonItem*>& items() const { return items_; }

    // Tabs and contexts.
    const TabState& tabs() const { return state_; }
    int tabIndex(const QString& name) const;
    QString tabCaption(int tab) const;
    void setActiveTab(int tab);
    void showContext(int context);
    void hideContext(int context);

    // Minimised: only the tab row shows; a tab click shows its groups until a command runs.
    bool isMinimized() const { return minimized_; }
    void setMinimized(bool minimized);
    bool canMinimize() const;
    // While minimised: shows the active tab's groups until a command runs or the
    // user clicks elsewhere.
    void openMinimizedGroups();
    void closeMinimizedGroups();

    bool isQuickAccessBelow() const { return qatBelow_; }
    void setQuickAccessBelow(bool below);
    bool isOnQuickAccess(const RibbonItem* item) const;
    void addToQuickAccess(RibbonItem* item);
    void removeFromQuickAccess(RibbonItem* item);

    // The context menu for a right click on an item (null for elsewhere on the ribbon).
    // The caller owns the menu.
    QMenu* createContextMenu(RibbonItem* item, bool onQuickAccess, QWidget* parent);

    // The enabled item with this shortcut, searching the shown bars in the bar
    // manager's order; null when none.
    RibbonItem* shortcutItem(QKeyCombination key) const;
    // Keys that reach the widget while it has the focus, whatever their shortcut.
    void keepKeys(QWidget* widget, const std::vector<QKeyCombination>& keys);

    // Key tips: Alt or F10 shows the tips of the tabs and of the quick access toolbar.
    bool keyTipsShown() const;
    void showKeyTips();
    void hideKeyTips();

    // Widgets for tests and accessibility tools.
    QTabBar* tabBar() const;
    QWidget* groupPanel() const { return panel_; }
    QWidget* quickAccessBar() const;
    // The buttons of an item's links, in the order they were built.
    std::vector<QWidget*> buttonsOf(const RibbonItem* item) const;

signals:
    void activeTabChanged(int tab);
    void contextsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RibbonTabBar* keyTipTabs() const override;
    std::vector<RibbonButton*> keyTipQuickAccess() const override;
    std::vector<BarWidget*> keyTipGroups() const override;
    bool openTabForKeyTips(int tab) override;

    void showContextMenu(RibbonButton* button, QPoint globalPos);
    void syncTabs();
    void showGroupsOf(int tab);
    void rebuildQuickAccess();
    const BarDef* bar(const char* name) const;
    BarWidget* barWidget(const char* name) const;

    const RibbonDef& def_;
    QWidget* scope_;
    TabState state_;
    std::vector<RibbonItem*> items_;
    std::map<QString, RibbonItem*> byName_;
    std::map<QString, BarWidget*> bars_;
    std::vector<const RibbonItem*> qatItems_;
    HeaderRow* header_ = nullptr;
    QWidget* panel_ = nullptr;
    QuickAccessBar* qat_ = nullptr;
    std::unique_ptr<ShortcutDispatcher> dispatcher_;
    std::unique_ptr<KeyTips> keyTips_;
    bool minimized_ = false;
    bool popupOpen_ = false; // minimised, groups shown for a tab click
    bool qatBelow_ = false;
    bool syncing_ = false;
};

} // namespace qm::ribbon
