/*
 * Builds the ribbon from its definition and keeps its widgets in step with a tab state object. The
 * constructor makes one RibbonItem per item definition, a hidden BarWidget for each visible bar
 * that some tab's group uses, the quick access toolbar and the tab bar. syncTabs then pushes
 * state_'s shown and active tabs to the tab bar and lays out the active tab's groups. When the
 * ribbon is minimized, a tab click shows the group panel again until a command runs or a press
 * lands outside. The ribbon is also the key-tip host and finds items for the shortcut dispatcher.
 */
#include "app/ribbon/Ribbon.h"

#include "app/ribbon/RibbonWidgets.h"
#include "app/ribbon/ShortcutDispatcher.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <stdexcept>

// Q_INIT_RESOURCE must be used outside any namespace, so this file-level helper wraps it for the
// constructor.
static void initRibbonResources() {
    Q_INIT_RESOURCE(quillmoor);
}

namespace qm::ribbon {

namespace {

// One context per tab definition, in definition order, so index i of the result belongs to tab i.
std::vector<int> tabContexts(const RibbonDef& def) {
    std::vector<int> out;
    for (const TabDef& t : def.tabs)
        out.push_back(t.context);
    return out;
}

class GroupPanel : public QWidget {
public:
    explicit GroupPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("RibbonGroups"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r.adjusted(0, 0, 0, -1), colours::panel());
        p.setPen(colours::border());
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.bottomLeft(), r.bottomRight());
    }
};

class QuickAccessRow : public QWidget {
public:
    // Holds only a stretch; setQuickAccessBelow inserts the toolbar before it at index 0, so the
    // toolbar sits at the left edge.
    explicit QuickAccessRow(QWidget* parent) : QWidget(parent) {
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(2, 1, 2, 1);
        l->addStretch();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colours::background());
        p.setPen(colours::border());
        p.drawLine(rect().bottomLeft(), rect().bottomRight());
    }
};

} // namespace

Ribbon::Ribbon(const RibbonDef& def, QWidget* scope, QWidget* parent)
    : QWidget(parent), def_(def), scope_(scope),
      state_(tabContexts(def), int(def.contexts.size()), def.activeTab) {
    initRibbonResources();
    setObjectName(QStringLiteral("Ribbon"));
    setAccessibleName(QStringLiteral("Ribbon"));
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);

    // Items are created before any widget because bars and the quick access toolbar find them by
    // name through byName_; with a duplicate name, the later item wins in the map.
    for (const ItemDef& s : def.items) {
        auto* item = new RibbonItem(s, this);
        items_.push_back(item);
        byName_[item->name()] = item;
        // A command from a temporarily shown group closes the groups again.
        connect(item, &RibbonItem::clicked, this, &Ribbon::closeMinimizedGroups);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new HeaderRow(def, this);
    column->addWidget(header_);
    panel_ = new GroupPanel(this);
    auto* groups = new QHBoxLayout(panel_);
    groups->setContentsMargins(4, 2, 4, 2);
    groups->setSpacing(2);
    groups->addStretch();
    column->addWidget(panel_);

    const ItemLookup lookup = [this](const QString& name) { return item(name); };
    // Bars that a tab shows get their widgets; the others stay data only.
    for (const TabDef& tab : def.tabs) {
        for (const GroupDef& g : tab.groups) {
            const BarDef* b = bar(g.bar);
            // Skips bars that are missing, invisible or already built, so a bar used by groups on
            // two tabs gets one widget that both share.
            if (!b || !b->visible || bars_.count(QString::fromLatin1(g.bar)))
                continue;
            auto* w = new BarWidget(*b, lookup, panel_);
            connect(w, &BarWidget::contextMenuRequested, this, &Ribbon::showContextMenu);
            // Hidden until showGroupsOf places it for the active tab.
            w->hide();
            bars_[QString::fromLatin1(g.bar)] = w;
        }
    }

    qat_ = new QuickAccessBar(lookup, header_);
    connect(qat_, &QuickAccessBar::contextMenuRequested, this, &Ribbon::showContextMenu);
    // The starting toolbar entries come from the quickAccessBar bar's links, in order; links to
    // unknown items are dropped.
    if (const BarDef* q = bar(def.quickAccessBar))
        for (const LinkDef& l : q->links)
            if (RibbonItem* i = item(QString::fromLatin1(l.item)))
                qatItems_.push_back(i);
    rebuildQuickAccess();
    header_->setQuickAccess(qat_);

    auto* tabs = header_->tabBar();
    // Index changes made by syncTabs happen under syncing_ and are ignored here, so syncTabs does
    // not re-enter through setActiveTab.
    connect(tabs, &QTabBar::currentChanged, this, [this, tabs](int index) {
        if (syncing_)
            return;
        setActiveTab(tabs->defTab(index));
        openMinimizedGroups();
    });
    connect(tabs, &RibbonTabBar::tabDoubleClicked, this, [this] {
        if (canMinimize())
            setMinimized(!minimized_);
    });
    // tabBarClicked also fires for a click on the tab that is already current, which
    // currentChanged does not, so this still opens a minimized ribbon's groups; index -1 means the
    // click hit no tab.
    connect(tabs, &QTabBar::tabBarClicked, this, [this, tabs](int index) {
        if (index < 0)
            return;
        setActiveTab(tabs->defTab(index));
        openMinimizedGroups();
    });

    // The key tips take this ribbon as their host, and the dispatcher looks keys up through
    // shortcutItem.
    keyTips_ = std::make_unique<KeyTips>(static_cast<KeyTipHost&>(*this), def, scope);
    dispatcher_ = std::make_unique<ShortcutDispatcher>(
        *keyTips_, [this](QKeyCombination key) { return shortcutItem(key); }, scope);
    syncTabs();
}

// The dispatcher goes before the key tips it uses, and both go in the destructor body, before the
// base destructor deletes the child widgets they label.
Ribbon::~Ribbon() {
    dispatcher_.reset();
    keyTips_.reset();
}

RibbonItem* Ribbon::item(const QString& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

// Linear search over the bar definitions; null for a null or unknown name.
const BarDef* Ribbon::bar(const char* name) const {
    if (!name)
        return nullptr;
    for (const BarDef& b : def_.bars)
        if (qstrcmp(b.name, name) == 0)
            return &b;
    return nullptr;
}

BarWidget* Ribbon::barWidget(const char* name) const {
    auto it = bars_.find(QString::fromLatin1(name));
    return it == bars_.end() ? nullptr : it->second;
}

int Ribbon::tabIndex(const QString& name) const {
    for (size_t i = 0; i < def_.tabs.size(); ++i)
        if (name == QLatin1String(def_.tabs[i].name))
            return int(i);
    return -1;
}

QString Ribbon::tabCaption(int tab) const {
    // No range check: tab must be a valid definition index.
    return QString::fromUtf8(def_.tabs[size_t(tab)].caption);
}

QTabBar* Ribbon::tabBar() const {
    return header_->tabBar();
}

QWidget* Ribbon::quickAccessBar() const {
    return qat_;
}

// When the state refuses a change, the tab bar may already show the clicked tab; comparing it with
// state_'s active tab decides whether syncTabs must switch it back.
void Ribbon::setActiveTab(int tab) {
    if (state_.setActiveTab(tab))
        syncTabs();
    else if (header_->tabBar()->defTab(tabBar()->currentIndex()) != state_.activeTab())
        syncTabs(); // a refused click: show the active tab again
}

void Ribbon::showContext(int context) {
    // Painting is off while the tab bar is rebuilt, so the in-between layout is never drawn.
    setUpdatesEnabled(false);
    const bool changed = state_.showContext(context);
    if (changed)
        syncTabs();
    setUpdatesEnabled(true);
}

void Ribbon::hideContext(int context) {
    if (state_.hideContext(context))
        syncTabs();
}

void Ribbon::syncTabs() {
    syncing_ = true;
    RibbonTabBar* tabs = header_->tabBar();
    // Kept so that activeTabChanged fires only when the active tab really moves, while
    // contextsChanged fires on every sync.
    const int before = tabs->defTab(tabs->currentIndex());
    std::vector<int> shown;
    for (int i = 0; i < state_.tabCount(); ++i)
        if (state_.isTabShown(i))
            shown.push_back(i);
    tabs->setShownTabs(shown, state_.activeTab());
    syncing_ = false;
    showGroupsOf(state_.activeTab());
    header_->update();
    if (before != state_.activeTab())
        emit activeTabChanged(state_.activeTab());
    emit contextsChanged();
}

void Ribbon::showGroupsOf(int tab) {
    auto* layout = static_cast<QHBoxLayout*>(panel_->layout());
    // Empties the layout by hiding each widget, not deleting it; the BarWidgets stay children of
    // panel_ and are reused by later calls.
    while (layout->count() > 0) {
        QLayoutItem* li = layout->takeAt(0);
        if (li->widget())
            li->widget()->hide();
        delete li;
    }
    if (tab >= 0) {
        for (const GroupDef& g : def_.tabs[size_t(tab)].groups) {
            BarWidget* w = barWidget(g.bar);
            if (!w)
                continue;
            // A group's own caption overrides the bar's, so one shared bar can carry a different
            // caption on each tab.
            w->setCaption(QString::fromUtf8(g.caption ? g.caption : w->bar().caption));
            layout->addWidget(w);
            w->show();
        }
    }
    layout->addStretch();
    panel_->setVisible(!minimized_ || popupOpen_);
}

// True when any tab is shown; with none, no tab click could bring the groups back.
bool Ribbon::canMinimize() const {
    for (int i = 0; i < state_.tabCount(); ++i)
        if (state_.isTabShown(i))
            return true;
    return false;
}

void Ribbon::setMinimized(bool minimized) {
    if (minimized && !canMinimize())
        return;
    minimized_ = minimized;
    // Any temporary showing of the groups ends with the mode change.
    popupOpen_ = false;
    panel_->setVisible(!minimized_);
}

void Ribbon::openMinimizedGroups() {
    if (!minimized_ || popupOpen_)
        return;
    popupOpen_ = true;
    panel_->show();
    qApp->installEventFilter(this);
}

void Ribbon::closeMinimizedGroups() {
    if (!popupOpen_)
        return;
    popupOpen_ = false;
    qApp->removeEventFilter(this);
    if (minimized_)
        panel_->hide();
}

// Moves the quick access toolbar between the header and a new row at the bottom of the ribbon's
// column. On the way back, the toolbar's current parent is taken as the row and deleted later,
// unless that parent is the header.
void Ribbon::setQuickAccessBelow(bool below) {
    if (below == qatBelow_)
        return;
    qatBelow_ = below;
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (below) {
        header_->setQuickAccess(nullptr);
        auto* row = new QuickAccessRow(this);
        row->setObjectName(QStringLiteral("QuickAccessRow"));
        static_cast<QHBoxLayout*>(row->layout())->insertWidget(0, qat_);
        column->addWidget(row);
        qat_->show();
    } else {
        QWidget* row = qat_->parentWidget();
        header_->setQuickAccess(qat_);
        if (row && row != header_) {
            column->removeWidget(row);
            row->deleteLater();
        }
    }
}

bool Ribbon::isOnQuickAccess(const RibbonItem* item) const {
    return std::find(qatItems_.begin(), qatItems_.end(), item) != qatItems_.end();
}

void Ribbon::addToQuickAccess(RibbonItem* item) {
    if (!item || isOnQuickAccess(item))
        return;
    qatItems_.push_back(item);
    rebuildQuickAccess();
}

void Ribbon::removeFromQuickAccess(RibbonItem* item) {
    auto it = std::find(qatItems_.begin(), qatItems_.end(), item);
    if (it == qatItems_.end())
        return;
    qatItems_.erase(it);
    rebuildQuickAccess();
}

// Hands the toolbar qatItems_ in order, and gives it back to the header unless it lives in the row
// below.
void Ribbon::rebuildQuickAccess() {
    std::vector<RibbonItem*> list;
    for (const RibbonItem* i : qatItems_)
        list.push_back(const_cast<RibbonItem*>(i));
    qat_->setItems(list);
    if (!qatBelow_)
        header_->setQuickAccess(qat_);
}

// For an item, the first entry removes it from the toolbar or adds it, with the add disabled when
// it is already there; the position and minimize entries appear in every menu.
QMenu* Ribbon::createContextMenu(RibbonItem* item, bool onQuickAccess, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("RibbonContextMenu"));
    if (item) {
        if (onQuickAccess) {
            menu->addAction(tr("&Remove from Quick Access Toolbar"), this,
                            [this, item] { removeFromQuickAccess(item); });
        } else {
            QAction* add = menu->addAction(tr("&Add to Quick Access Toolbar"), this,
                                           [this, item] { addToQuickAccess(item); });
            add->setEnabled(!isOnQuickAccess(item));
        }
        menu->addSeparator();
    }
    if (qatBelow_)
        menu->addAction(tr("&Show Quick Access Toolbar Above the Ribbon"), this,
                        [this] { setQuickAccessBelow(false); });
    else
        menu->addAction(tr("&Show Quick Access Toolbar Below the Ribbon"), this,
                        [this] { setQuickAccessBelow(true); });
    menu->addSeparator();
    QAction* minimize = menu->addAction(tr("Mi&nimize the Ribbon"));
    minimize->setCheckable(true);
    minimize->setChecked(minimized_);
    minimize->setEnabled(canMinimize());
    // toggled passes the new check state straight to setMinimized, which also refuses to minimize
    // while canMinimize is false.
    connect(minimize, &QAction::toggled, this, &Ribbon::setMinimized);
    return menu;
}

// Returns the first enabled item whose shortcut equals the key, scanning visible bars and their
// links in definition order. An empty key matches nothing, so items with no shortcut never fire.
RibbonItem* Ribbon::shortcutItem(QKeyCombination key) const {
    if (key == QKeyCombination())
        return nullptr;
    for (const BarDef& b : def_.bars) {
        if (!b.visible)
            continue;
        for (const LinkDef& l : b.links) {
            RibbonItem* i = item(QString::fromLatin1(l.item));
            if (i && i->isEnabled() && i->shortcut() == key)
                return i;
        }
    }
    return nullptr;
}

void Ribbon::showContextMenu(RibbonButton* button, QPoint globalPos) {
    QMenu* menu = createContextMenu(button->item(), button->isOnQuickAccess(), button);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

RibbonTabBar* Ribbon::keyTipTabs() const {
    return header_->tabBar();
}

std::vector<RibbonButton*> Ribbon::keyTipQuickAccess() const {
    return qat_->buttons();
}

std::vector<BarWidget*> Ribbon::keyTipGroups() const {
    std::vector<BarWidget*> out;
    // Only the visible BarWidget children of panel_, which showGroupsOf leaves as the active tab's
    // groups.
    for (QObject* child : panel_->children())
        if (auto* bar = qobject_cast<BarWidget*>(child); bar && bar->isVisible())
            out.push_back(bar);
    return out;
}

// Fails when the state refuses the tab, and KeyTips::openTab answers that by hiding the tips.
bool Ribbon::openTabForKeyTips(int tab) {
    setActiveTab(tab);
    if (state_.activeTab() != tab)
        return false;
    openMinimizedGroups();
    return true;
}

void Ribbon::keepKeys(QWidget* widget, const std::vector<QKeyCombination>& keys) {
    dispatcher_->keepKeys(widget, keys);
}

bool Ribbon::keyTipsShown() const {
    return keyTips_->isShown();
}
void Ribbon::showKeyTips() {
    keyTips_->show();
}
void Ribbon::hideKeyTips() {
    keyTips_->hide();
}

// Every button of the item, on any bar whether shown or not, and on the quick access toolbar.
std::vector<QWidget*> Ribbon::buttonsOf(const RibbonItem* item) const {
    std::vector<QWidget*> out;
    for (const auto& [name, bar] : bars_)
        for (RibbonButton* b : bar->buttons())
            if (b->item() == item)
                out.push_back(b);
    for (RibbonButton* b : qat_->buttons())
        if (b->item() == item)
            out.push_back(b);
    return out;
}

void Ribbon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The gradient spans the header's height, and the fill keeps the last colour below it.
    QLinearGradient g(0, 0, 0, header_->height());
    g.setColorAt(0, colours::background().lighter(103));
    g.setColorAt(1, colours::background());
    p.fillRect(rect(), g);
}

void Ribbon::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createContextMenu(nullptr, false, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

bool Ribbon::eventFilter(QObject* watched, QEvent* event) {
    // Temporarily shown groups close on a press outside the ribbon.
    if (popupOpen_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Only presses in the ribbon's own window and outside the ribbon close the groups; presses
        // in another window, such as a popup menu, leave them open.
        if (w->window() == window() && !isAncestorOf(w) && w != this)
            closeMinimizedGroups();
    }
    // Never consumes the event, so the press still reaches its widget.
    return QWidget::eventFilter(watched, event);
}

} // namespace qm::ribbon
