#pragma once

#include "app/ribbon/RibbonTable.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QKeyEvent;
class QLabel;
class QWidget;

namespace qm::ribbon {

class BarWidget;
class RibbonButton;
class RibbonTabBar;

// What key tips need of the ribbon that they label.
class KeyTipHost {
public:
    virtual ~KeyTipHost() = default;
    virtual RibbonTabBar* keyTipTabs() const = 0;
    // The quick access toolbar's buttons, in order.
    virtual std::vector<RibbonButton*> keyTipQuickAccess() const = 0;
    // The groups on show, in order.
    virtual std::vector<BarWidget*> keyTipGroups() const = 0;
    // Makes the tab active with its groups on show; false when it cannot be.
    virtual bool openTabForKeyTips(int tab) = 0;
};

// Key-tip navigation: the first level shows letters on the tabs and numbers on
// the quick access toolbar; typing a tab's letter shows the letters of its
// items, typing an item's letter clicks it. Escape steps back a level.
class KeyTips : public QObject {
    Q_OBJECT
public:
    KeyTips(KeyTipHost& host, const RibbonDef& def, QWidget* scope);
    ~KeyTips() override;

    bool isShown() const { return level_ != Level::Hidden; }
    // The letters now on show, in the order they were placed.
    QStringList shownTips() const;

    void show(); // first level
    void hide();
    void openTab(int tab); // a tab's item level
    int tabForKey(const QKeyEvent* key) const;
    void keyPressed(const QKeyEvent* key);

private:
    enum class Level { Hidden, Tabs, Items };
    struct Tip {
        QString text;
        QPointer<QWidget> target; // button to click, or null for a tab
        int tab = -1;
        QLabel* label = nullptr;
    };
    void clear();
    void place(const QString& text, QWidget* anchor, QPoint anchorPoint, QWidget* target, int tab);
    void showItems();

    KeyTipHost& host_;
    const RibbonDef& def_;
    QWidget* scope_;
    Level level_ = Level::Hidden;
    std::vector<Tip> tips_;
};

} // namespace qm::ribbon
