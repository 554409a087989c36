#pragma once

#include "app/ribbon/RibbonItem.h"
#include "app/ribbon/RibbonTable.h"

#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QMenu;

namespace qm::ribbon {

// Finds an item by its component name; null when there is none.
using ItemLookup = std::function<RibbonItem*(const QString& name)>;

// How a link draws its item.
enum class ButtonForm {
    Large,         // 32 px picture over a caption of up to two lines
    SmallWithText, // 16 px picture beside the caption
    SmallIcon,     // 16 px picture alone (quick access toolbar)
};

// One link of an item: follows the item's enabled flag and hint, clicks it.
// A sub-menu item finds the items of its menu through the look-up.
class RibbonButton : public QToolButton {
    Q_OBJECT
public:
    RibbonButton(RibbonItem* item, ButtonForm form, bool onQuickAccess, const ItemLookup& items,
                 QWidget* parent = nullptr);

    RibbonItem* item() const { return item_; }
    ButtonForm form() const { return form_; }
    bool isOnQuickAccess() const { return onQuickAccess_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void nextCheckState() override {}

signals:
    // The user asked for the context menu of this link.
    void contextMenuRequested(RibbonButton* button, QPoint globalPos);

private:
    void itemChanged();
    QStringList captionLines() const;

    RibbonItem* item_;
    ButtonForm form_;
    bool onQuickAccess_;
    QMenu* menu_ = nullptr;
};

// Fills a menu with the actions of a sub-menu's items.
void fillItemMenu(QMenu* menu, const ItemLookup& items, const ItemDef& subMenu);

// A group: one bar's links in sections, with the caption underneath.
class BarWidget : public QWidget {
    Q_OBJECT
public:
    BarWidget(const BarDef& bar, const ItemLookup& items, QWidget* parent = nullptr);

    const BarDef& bar() const { return bar_; }
    void setCaption(const QString& caption);
    QString caption() const { return caption_; }
    const std::vector<RibbonButton*>& buttons() const { return buttons_; }

signals:
    void contextMenuRequested(RibbonButton* button, QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const BarDef& bar_;
    QString caption_;
    std::vector<RibbonButton*> buttons_;
    std::vector<int> separatorsX_; // filled on layout, in widget coordinates
    std::vector<QWidget*> sectionStarts_;
};

// The quick access toolbar: small picture buttons in a row.
class QuickAccessBar : public QWidget {
    Q_OBJECT
public:
    QuickAccessBar(const ItemLookup& items, QWidget* parent = nullptr);
    void setItems(const std::vector<RibbonItem*>& items);
    const std::vector<RibbonButton*>& buttons() const { return buttons_; }

signals:
    void contextMenuRequested(RibbonButton* button, QPoint globalPos);

private:
    ItemLookup lookup_;
    QHBoxLayout* layout_;
    std::vector<RibbonButton*> buttons_;
};

// The tab row; contextual tabs are tinted in their context's colour.
class RibbonTabBar : public QTabBar {
    Q_OBJECT
public:
    RibbonTabBar(const RibbonDef& def, QWidget* parent = nullptr);
    // Shows exactly these tabs of the table, in order (hidden tabs are not in the
    // bar at all, so assistive tools see only what is shown), the active one current.
    void setShownTabs(const std::vector<int>& tabs, int active);
    // Table index of a tab in the bar, and the other way; -1 when none.
    int defTab(int index) const;
    int indexOf(int defTab) const;
    // The context of a tab in the bar, -1 for none.
    int tabContext(int index) const;

signals:
    void tabDoubleClicked(int tab);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const RibbonDef& def_;
    std::vector<int> shown_;
};

// The row above the tabs (quick access toolbar, context headers) and the tabs.
class HeaderRow : public QWidget {
    Q_OBJECT
public:
    HeaderRow(const RibbonDef& def, QWidget* parent = nullptr);
    RibbonTabBar* tabBar() const { return tabs_; }
    void setQuickAccess(QWidget* bar); // null takes it away
    static int titleHeight();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    const RibbonDef& def_;
    RibbonTabBar* tabs_;
    QWidget* qat_ = nullptr;
};

// Colours of the ribbon, in one place.
namespace colours {
QColor background();
QColor panel();
QColor border();
QColor hover();
QColor hoverBorder();
QColor pressed();
QColor pressedBorder();
QColor text();
QColor mutedText();
QColor separator();
QColor accent();
} // namespace colours

} // namespace qm::ribbon
