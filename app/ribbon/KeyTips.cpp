/*
 * Shows key-tip labels over the ribbon and turns key presses into tab changes and clicks. show
 * places the first level, and openTab then showItems places a tab's items. keyPressed matches a
 * typed key against the labels on show and steps between levels. Every label is a child of scope_
 * recorded in tips_, and clear deletes them; each level change and the destructor call clear
 * first.
 */
#include "app/ribbon/KeyTips.h"

#include "app/ribbon/RibbonWidgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QTimer>

namespace qm::ribbon {

KeyTips::KeyTips(KeyTipHost& host, const RibbonDef& def, QWidget* scope)
    : host_(host), def_(def), scope_(scope) {}

KeyTips::~KeyTips() {
    clear();
}

QStringList KeyTips::shownTips() const {
    QStringList out;
    for (const Tip& t : tips_)
        out << t.text;
    return out;
}

void KeyTips::clear() {
    for (Tip& t : tips_)
        delete t.label;
    tips_.clear();
}

void KeyTips::hide() {
    clear();
    level_ = Level::Hidden;
}

void KeyTips::place(const QString& text, QWidget* anchor, QPoint anchorPoint, QWidget* target,
                    int tab) {
    auto* label = new QLabel(text, scope_);
    label->setObjectName(QStringLiteral("KeyTip"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral(
        "QLabel { background: #2D3640; color: white; border-radius: 3px; padding: 0px 4px; }"));
    label->adjustSize();
    // The width is at least the height, so a one-letter tip comes out square; a 10x18 label
    // becomes 18x18.
    const QSize s(std::max(label->width(), label->height()), label->height());
    const QPoint centre = anchor->mapTo(scope_, anchorPoint);
    label->setGeometry(QRect(centre - QPoint(s.width() / 2, s.height() / 2), s));
    label->show();
    label->raise();
    tips_.push_back({text, target, tab, label});
}

void KeyTips::show() {
    clear();
    level_ = Level::Tabs;
    RibbonTabBar* tabs = host_.keyTipTabs();
    for (int i = 0; i < tabs->count(); ++i) {
        const int tab = tabs->defTab(i);
        const char* tip = def_.tabs[size_t(tab)].keyTip;
        if (!tip)
            continue;
        const QRect r = tabs->tabRect(i);
        place(QString::fromLatin1(tip), tabs, QPoint(r.center().x(), r.bottom()), nullptr, tab);
    }
    // Only the first nine quick access buttons get the numbers 1 to 9; a tenth button and later
    // ones get none.
    int n = 0;
    for (RibbonButton* b : host_.keyTipQuickAccess()) {
        if (++n > 9)
            break;
        place(QString::number(n), b, QPoint(b->width() / 2, b->height()), b, -1);
    }
}

void KeyTips::openTab(int tab) {
    if (!host_.openTabForKeyTips(tab)) {
        hide();
        return;
    }
    showItems();
}

void KeyTips::showItems() {
    clear();
    level_ = Level::Items;
    QStringList used;
    for (BarWidget* bar : host_.keyTipGroups()) {
        for (RibbonButton* b : bar->buttons()) {
            const char* tip = b->item()->def().keyTip;
            // The first button with a given letter keeps it, and a later duplicate gets no label,
            // so each letter on show is unique at this level.
            if (!tip || used.contains(QString::fromLatin1(tip)))
                continue;
            used << QString::fromLatin1(tip);
            // A large button's tip sits 4 pixels below its bottom centre; any other button's tip
            // sits near its left edge, 6 pixels below the middle.
            const QPoint at = b->form() == ButtonForm::Large
                                  ? QPoint(b->width() / 2, b->height() + 4)
                                  : QPoint(12, b->height() / 2 + 6);
            place(QString::fromLatin1(tip), b, at, b, -1);
        }
    }
}

int KeyTips::tabForKey(const QKeyEvent* key) const {
    RibbonTabBar* tabs = host_.keyTipTabs();
    for (int i = 0; i < tabs->count(); ++i) {
        const int tab = tabs->defTab(i);
        const char* tip = def_.tabs[size_t(tab)].keyTip;
        // Only single-character tab tips match, compared directly with the key code, so the tip
        // must equal Qt's code for that key, as an upper-case letter does.
        if (tip && key->key() == tip[0] && tip[1] == 0)
            return tab;
    }
    return -1;
}

void KeyTips::keyPressed(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Escape) {
        if (level_ == Level::Items)
            show();
        else
            hide();
        return;
    }
    if (key->key() == Qt::Key_Alt || key->key() == Qt::Key_F10) {
        hide();
        return;
    }
    for (const Tip& t : tips_) {
        // Only one-character tips can match. Qt reports letter keys by their upper-case code, so
        // after upper-casing the tip's character, a letter typed either way matches.
        if (t.text.size() != 1 || key->key() != t.text[0].toUpper().unicode())
            continue;
        if (t.tab >= 0) {
            openTab(t.tab);
            return;
        }
        // The target is copied first because hide clears tips_, leaving t dangling.
        QPointer<QWidget> target = t.target;
        hide();
        if (auto* b = qobject_cast<RibbonButton*>(target.data())) {
            if (b->menu())
                QTimer::singleShot(0, b, [b] { b->showMenu(); });
            else if (b->isEnabled())
                b->item()->click();
        }
        return;
    }
}

} // namespace qm::ribbon
