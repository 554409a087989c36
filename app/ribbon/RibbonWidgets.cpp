/*
 * Builds and paints the ribbon's widgets. RibbonButton shows one item in a large, small-with-text
 * or icon-only form, and opens a menu for sub-menu and choice items. BarWidget lays out a bar's
 * links as large buttons and columns of small ones, with its caption painted underneath.
 * QuickAccessBar rebuilds a row of icon buttons from a list of items. RibbonTabBar shows a chosen
 * subset of the table's tabs and maps each visible index back to its table tab. HeaderRow places
 * the tab bar below a title strip that holds the quick access bar and paints each context's
 * coloured band. Right-click requests travel from the buttons up through the bar and quick access
 * signals.
 */
#include "app/ribbon/RibbonWidgets.h"

#include "app/ribbon/ItemNames.h"
#include "app/ribbon/MenuEntryName.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QVBoxLayout>

namespace qm::ribbon {

namespace colours {
// Fixed RGB values that are used for all ribbon painting, independent of the widget palette.
QColor background() {
    return QColor(0xE8, 0xEE, 0xF6);
}
QColor panel() {
    return QColor(0xFA, 0xFB, 0xFD);
}
QColor border() {
    return QColor(0xC9, 0xD4, 0xE2);
}
QColor hover() {
    return QColor(0xE3, 0xEE, 0xFB);
}
QColor hoverBorder() {
    return QColor(0xA8, 0xC6, 0xEC);
}
QColor pressed() {
    return QColor(0xC9, 0xDD, 0xF6);
}
QColor pressedBorder() {
    return QColor(0x7A, 0xA7, 0xE0);
}
QColor text() {
    return QColor(0x1E, 0x2A, 0x38);
}
QColor mutedText() {
    return QColor(0x5E, 0x6E, 0x80);
}
QColor separator() {
    return QColor(0xD6, 0xDE, 0xE8);
}
QColor accent() {
    return QColor(0x1F, 0x5F, 0xB4);
}
} // namespace colours

namespace {

constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
// Height reserved at the bottom of each group for its caption; BarWidget's bottom margin and its
// caption painting both use it.
constexpr int kCaptionHeight = 18; // group caption row

// Two lines for captions of several words, split where the lines are most even.
QStringList splitCaption(const QString& caption, const QFontMetrics& fm) {
    // Captions with fewer than two words come back as a single line. Otherwise every cut point
    // between words is tried, and the cut with the smallest wider half wins. On equal widths the
    // earlier cut is kept, so "Copy to clipboard" ends up as "Copy to" / "clipboard" only if that
    // pair is narrower than "Copy" / "to clipboard".
    const QStringList words = caption.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2)
        return {caption};
    QStringList best;
    int bestWidth = INT_MAX;
    for (qsizetype cut = 1; cut < words.size(); ++cut) {
        const QString a = words.mid(0, cut).join(u' ');
        const QString b = words.mid(cut).join(u' ');
        const int w = std::max(fm.horizontalAdvance(a), fm.horizontalAdvance(b));
        if (w < bestWidth) {
            bestWidth = w;
            best = {a, b};
        }
    }
    return best;
}

class Separator : public QWidget {
public:
    // A fixed 9-pixel width with a one-pixel line drawn in the middle, inset 4 pixels top and
    // bottom.
    explicit Separator(QWidget* parent) : QWidget(parent) { setFixedWidth(9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(colours::separator());
        const int x = width() / 2;
        p.drawLine(x, 4, x, height() - 4);
    }
};

} // namespace

// ---------------------------------------------------------------- RibbonButton

RibbonButton::RibbonButton(RibbonItem* item, ButtonForm form, bool onQuickAccess,
                           const ItemLookup& items, QWidget* parent)
    : QToolButton(parent), item_(item), form_(form), onQuickAccess_(onQuickAccess) {
    setObjectName(item->name());
    // With no focus policy, clicking the button never takes keyboard focus away from the widget
    // that holds it.
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    const int iconSize = form == ButtonForm::Large ? kLargeIcon : kSmallIcon;
    setIconSize(QSize(iconSize, iconSize));
    setIcon(item->icon());
    setText(item->caption());
    // Sub-menu buttons list other items' shared actions, so each entry enables, disables and
    // clicks as its item does. InstantPopup opens the menu on the first press, and the button's
    // own clicked signal is never connected to the item.
    if (item->def().kind == ItemKind::SubMenu) {
        menu_ = new QMenu(this);
        fillItemMenu(menu_, items, item->def());
        setMenu(menu_);
        setPopupMode(QToolButton::InstantPopup);
    } else if (item->def().kind == ItemKind::Choice) {
        menu_ = new QMenu(this);
        menu_->setAccessibleName(item->plainCaption());
        // Choice entries can be replaced at any time, so the menu is emptied and refilled from the
        // item's current actions, once now and again on each choicesChanged.
        auto fill = [this] {
            menu_->clear();
            menu_->addActions(item_->choices());
        };
        fill();
        connect(item, &RibbonItem::choicesChanged, this, fill);
        setMenu(menu_);
        setPopupMode(QToolButton::InstantPopup);
    } else {
        connect(this, &QToolButton::clicked, item, &RibbonItem::click);
    }
    connect(item, &RibbonItem::changed, this, &RibbonButton::itemChanged);
    // Called once here so that the initial enabled state, tooltip and accessible text match the
    // item before any changed signal arrives.
    itemChanged();
}

void RibbonButton::itemChanged() {
    setEnabled(item_->isEnabled());
    setToolTip(toolTipOf(item_));
    setAccessibleName(item_->plainCaption());
    setAccessibleDescription(item_->hint());
}

QStringList RibbonButton::captionLines() const {
    return splitCaption(item_->plainCaption(), fontMetrics());
}

QSize RibbonButton::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    switch (form_) {
    case ButtonForm::Large: {
        const QStringList lines = captionLines();
        int textWidth = 0;
        for (const QString& line : lines)
            textWidth = std::max(textWidth, fm.horizontalAdvance(line));
        // When a menu arrow follows the second caption line, that line needs 10 more pixels for
        // the arrow.
        if (menu_ && lines.size() > 1)
            textWidth = std::max(textWidth, fm.horizontalAdvance(lines.back()) + 10);
        const int w = std::max(kLargeIcon + 14, textWidth + 12);
        // Two text lines are always reserved, so one-line and two-line large buttons share a
        // height; with a 15-pixel font that gives 4+32+4+30+4 = 74.
        const int h = 4 + kLargeIcon + 4 + 2 * fm.height() + 4;
        return {w, h};
    }
    case ButtonForm::SmallWithText: {
        // Margin, icon, gap, caption and right padding, plus 10 pixels for the arrow on menu
        // buttons; the height never drops below 22.
        const int w =
            4 + kSmallIcon + 5 + fm.horizontalAdvance(item_->plainCaption()) + 8 + (menu_ ? 10 : 0);
        return {w, std::max(22, fm.height() + 6)};
    }
    case ButtonForm::SmallIcon:
        // 24 by 24 pixels around the 16-pixel icon, with 8 more pixels of width for the arrow on
        // menu buttons.
        return {kSmallIcon + 8 + (menu_ ? 8 : 0), kSmallIcon + 8};
    }
    return {};
}

void RibbonButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // A button whose menu is open paints as pressed, and only enabled buttons show hover.
    const bool down = isDown() || (menu_ && menu_->isVisible());
    const bool hot = enabled && underMouse();
    // Moving the frame in by half a pixel puts the antialiased one-pixel border on whole pixels.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (down || hot) {
        p.setPen(down ? colours::pressedBorder() : colours::hoverBorder());
        p.setBrush(down ? colours::pressed() : colours::hover());
        p.drawRoundedRect(frame, 3, 3);
    }
    const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
    const QColor textColour = enabled ? colours::text() : QColor(0xA0, 0xA8, 0xB2);
    p.setPen(textColour);
    const QFontMetrics fm = fontMetrics();
    auto drawArrow = [&](QPointF centre) {
        QPainterPath arrow;
        arrow.moveTo(centre + QPointF(-3, -1.5));
        arrow.lineTo(centre + QPointF(3, -1.5));
        arrow.lineTo(centre + QPointF(0, 1.5));
        arrow.closeSubpath();
        p.fillPath(arrow, textColour);
    };

    switch (form_) {
    case ButtonForm::Large: {
        const QRect iconRect((width() - kLargeIcon) / 2, 4, kLargeIcon, kLargeIcon);
        icon().paint(&p, iconRect, Qt::AlignCenter, mode);
        QStringList lines = captionLines();
        int y = iconRect.bottom() + 5;
        for (int i = 0; i < lines.size(); ++i) {
            // A menu's mark follows the second line, or takes its place.
            const bool last = i == lines.size() - 1;
            // Only the last of two lines makes room for the arrow. Its text moves left by half of
            // those 10 pixels, and the arrow's centre sits 7 pixels past the text.
            const int arrowSpace = (menu_ && last && lines.size() > 1) ? 10 : 0;
            const int tw = fm.horizontalAdvance(lines[i]);
            const int x = (width() - tw - arrowSpace) / 2;
            p.drawText(QRect(x, y, tw + 1, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       lines[i]);
            if (arrowSpace)
                drawArrow(QPointF(x + tw + 7, y + fm.height() / 2.0));
            y += fm.height();
        }
        // A one-line caption leaves the second reserved line empty, so the arrow is centred there
        // instead.
        if (menu_ && lines.size() == 1)
            drawArrow(QPointF(width() / 2.0, y + fm.height() / 2.0));
        break;
    }
    case ButtonForm::SmallWithText: {
        const QRect iconRect(4, (height() - kSmallIcon) / 2, kSmallIcon, kSmallIcon);
        icon().paint(&p, iconRect, Qt::AlignCenter, mode);
        // Text starts 6 pixels right of the icon's last pixel column (x 19), that is at x 25, and
        // runs to the right edge.
        const QRect textRect(iconRect.right() + 6, 0, width() - iconRect.right() - 6, height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, item_->plainCaption());
        if (menu_)
            drawArrow(QPointF(width() - 8, height() / 2.0));
        break;
    }
    case ButtonForm::SmallIcon: {
        const QRect iconRect(4, (height() - kSmallIcon) / 2, kSmallIcon, kSmallIcon);
        icon().paint(&p, iconRect, Qt::AlignCenter, mode);
        if (menu_)
            drawArrow(QPointF(width() - 5, height() / 2.0));
        break;
    }
    }
}

void RibbonButton::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuRequested(this, event->globalPos());
    // Accepting the event stops it from reaching the parent widgets; the request goes only through
    // contextMenuRequested.
    event->accept();
}

void fillItemMenu(QMenu* menu, const ItemLookup& items, const ItemDef& subMenu) {
    menu->setToolTipsVisible(true);
    // Names that the lookup cannot resolve are skipped, so the menu holds only known items, in the
    // table's order.
    for (const char* name : subMenu.menu)
        if (RibbonItem* item = items(QString::fromLatin1(name))) {
            menu->addAction(item->action());
            // An entry's hint is its full wording, e.g. "Paste picture" for "Paste".
            if (item->def().hint)
                setMenuEntryName(item->action(), QString::fromUtf8(item->def().hint));
        }
}

// ---------------------------------------------------------------- BarWidget

BarWidget::BarWidget(const BarDef& bar, const ItemLookup& items, QWidget* parent)
    : QWidget(parent), bar_(bar), caption_(QString::fromUtf8(bar.caption)) {
    setObjectName(QString::fromLatin1(bar.name));
    auto* row = new QHBoxLayout(this);
    // The bottom margin leaves room for the caption row that paintEvent draws below the buttons.
    row->setContentsMargins(4, 3, 4, kCaptionHeight + 2);
    row->setSpacing(1);
    QVBoxLayout* column = nullptr; // the open column of small buttons
    int inColumn = 0;
    for (const LinkDef& link : bar.links) {
        RibbonItem* item = items(QString::fromLatin1(link.item));
        // Links to unknown items are dropped without a button.
        if (!item)
            continue;
        // A separator is never placed before the first button. Any open column of small buttons is
        // closed at a separator, so the next small link starts a new column.
        if (link.beginGroup && !buttons_.empty()) {
            row->addWidget(new Separator(this));
            column = nullptr;
        }
        if (link.smallOnly) {
            // Consecutive small links stack up to three per column; five in a row give columns of
            // three and two.
            if (!column || inColumn == 3) {
                column = new QVBoxLayout;
                column->setSpacing(1);
                column->setContentsMargins(0, 0, 0, 0);
                row->addLayout(column);
                inColumn = 0;
            }
            auto* b = new RibbonButton(item, ButtonForm::SmallWithText, false, items, this);
            column->addWidget(b);
            ++inColumn;
            buttons_.push_back(b);
        } else {
            // A large button closes the open column and adds a stretch there, so its small buttons
            // stay packed at the top.
            if (column) {
                column->addStretch();
                column = nullptr;
            }
            auto* b = new RibbonButton(item, ButtonForm::Large, false, items, this);
            row->addWidget(b, 0, Qt::AlignTop);
            buttons_.push_back(b);
        }
    }
    if (column)
        column->addStretch();
    // Connected after the loop so that every button, large or small, forwards its right-click
    // request through the bar.
    for (RibbonButton* b : buttons_)
        connect(b, &RibbonButton::contextMenuRequested, this, &BarWidget::contextMenuRequested);
    setAccessibleName(caption_);
}

void BarWidget::setCaption(const QString& caption) {
    caption_ = caption;
    setAccessibleName(caption);
    update();
}

void BarWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(colours::mutedText());
    // The caption is centred in the reserved bottom row, and the right edge gets a vertical
    // divider inset 6 pixels at each end.
    const QRect captionRect(0, height() - kCaptionHeight - 1, width(), kCaptionHeight);
    p.drawText(captionRect, Qt::AlignCenter, caption_);
    p.setPen(colours::separator());
    p.drawLine(width() - 1, 6, width() - 1, height() - 6);
}

// ---------------------------------------------------------------- QuickAccessBar

QuickAccessBar::QuickAccessBar(const ItemLookup& items, QWidget* parent)
    : QWidget(parent), lookup_(items), layout_(new QHBoxLayout(this)) {
    setObjectName(QString::fromLatin1(names::BarManagerBarQuickAccessToolbar));
    setAccessibleName(QStringLiteral("Quick Access Toolbar"));
    layout_->setContentsMargins(4, 1, 4, 1);
    layout_->setSpacing(1);
}

void QuickAccessBar::setItems(const std::vector<RibbonItem*>& items) {
    // Every old button is deleted and new ones are built in the given order, so a rebuild reflects
    // additions, removals and reordering alike.
    for (RibbonButton* b : buttons_)
        delete b;
    buttons_.clear();
    for (RibbonItem* item : items) {
        auto* b = new RibbonButton(item, ButtonForm::SmallIcon, true, lookup_, this);
        connect(b, &RibbonButton::contextMenuRequested, this,
                &QuickAccessBar::contextMenuRequested);
        layout_->addWidget(b);
        buttons_.push_back(b);
    }
    // adjustSize resizes the bar to its new hint, and HeaderRow::place reads the same hint when it
    // places the bar.
    adjustSize();
}

// ---------------------------------------------------------------- RibbonTabBar

RibbonTabBar::RibbonTabBar(const RibbonDef& def, QWidget* parent) : QTabBar(parent), def_(def) {
    setObjectName(QStringLiteral("RibbonTabs"));
    setAccessibleName(QStringLiteral("Ribbon tabs"));
    setFocusPolicy(Qt::NoFocus);
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
}

void RibbonTabBar::setShownTabs(const std::vector<int>& tabs, int active) {
    // Tabs are rebuilt only when the list of table tabs changes. Each tab's data holds its table
    // index, and shown_ keeps the same mapping for defTab and indexOf.
    if (tabs != shown_) {
        while (count() > 0)
            removeTab(count() - 1);
        shown_ = tabs;
        for (int t : tabs) {
            const int i = addTab(QString::fromUtf8(def_.tabs[size_t(t)].caption));
            setTabData(i, t);
        }
    }
    const int index = indexOf(active);
    // If the active table tab is not shown, the current index is left as it is.
    if (index >= 0)
        setCurrentIndex(index);
    update();
}

int RibbonTabBar::defTab(int index) const {
    // Visible tab index to table tab index; -1 for indexes outside the shown tabs.
    return index >= 0 && index < int(shown_.size()) ? shown_[size_t(index)] : -1;
}

int RibbonTabBar::indexOf(int tab) const {
    for (size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i] == tab)
            return int(i);
    return -1;
}

int RibbonTabBar::tabContext(int index) const {
    const int t = defTab(index);
    return t < 0 ? -1 : def_.tabs[size_t(t)].context;
}

QSize RibbonTabBar::tabSizeHint(int index) const {
    const QFontMetrics fm = fontMetrics();
    // Caption plus 26 pixels. A context's tab is also widened to the context's bold caption plus
    // 20, so every tab of a context can hold the header band text by itself.
    int w = fm.horizontalAdvance(tabText(index)) + 26;
    const int context = tabContext(index);
    if (context >= 0) {
        // The context's header sits over its tabs and must fit.
        QFont bold = font();
        bold.setBold(true);
        w = std::max(w, QFontMetrics(bold).horizontalAdvance(
                            QString::fromUtf8(def_.contexts[size_t(context)].caption)) +
                            20);
    }
    return {w, fm.height() + 10};
}

void RibbonTabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int current = currentIndex();
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        const int context = tabContext(i);
        const QColor contextColour =
            context >= 0 ? QColor(def_.contexts[size_t(context)].colour) : QColor();
        if (context >= 0) {
            QColor tint = contextColour;
            // Inactive context tabs get a light tint; the current tab's tint is fully transparent
            // because the panel-coloured shape covers it.
            tint.setAlpha(i == current ? 0 : 46);
            p.fillRect(r.adjusted(1, 0, -1, 0), tint);
        }
        if (i == current) {
            QPainterPath path;
            // The shape ends a pixel below the tab, and its bottom edge is left open, so the
            // current tab joins the group panel. Its top corners are rounded with a 3-pixel
            // radius.
            const QRectF f = QRectF(r).adjusted(1.5, 1.5, -1.5, 1);
            path.moveTo(f.bottomLeft());
            path.lineTo(f.left(), f.top() + 3);
            path.quadTo(f.topLeft(), QPointF(f.left() + 3, f.top()));
            path.lineTo(f.right() - 3, f.top());
            path.quadTo(f.topRight(), QPointF(f.right(), f.top() + 3));
            path.lineTo(f.bottomRight());
            p.fillPath(path, colours::panel());
            p.setPen(QPen(colours::border(), 1));
            p.drawPath(path);
            if (context >= 0) {
                p.setPen(QPen(contextColour, 2));
                p.drawLine(QPointF(f.left() + 3, f.top() + 1), QPointF(f.right() - 3, f.top() + 1));
            }
        } else if (tabAt(mapFromGlobal(QCursor::pos())) == i) {
            p.fillRect(r.adjusted(2, 3, -2, 0), QColor(255, 255, 255, 120));
        }
        QFont f = font();
        p.setFont(f);
        p.setPen(i == current ? colours::accent() : colours::text());
        p.drawText(r.adjusted(0, 1, 0, 0), Qt::AlignCenter, tabText(i));
    }
}

void RibbonTabBar::mouseDoubleClickEvent(QMouseEvent* event) {
    const int tab = tabAt(event->position().toPoint());
    // Only a left double-click on a tab emits tabDoubleClicked; the base class still handles the
    // event either way.
    if (tab >= 0 && event->button() == Qt::LeftButton)
        emit tabDoubleClicked(tab);
    QTabBar::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------- HeaderRow

int HeaderRow::titleHeight() {
    return 26;
}

HeaderRow::HeaderRow(const RibbonDef& def, QWidget* parent)
    : QWidget(parent), def_(def), tabs_(new RibbonTabBar(def, this)) {
    setMouseTracking(true);
    tabs_->setMouseTracking(true);
}

void HeaderRow::setQuickAccess(QWidget* bar) {
    qat_ = bar;
    if (bar) {
        // After reparenting, the bar is shown explicitly because a reparented widget is hidden.
        bar->setParent(this);
        bar->show();
    }
    place();
}

void HeaderRow::resizeEvent(QResizeEvent*) {
    place();
}

void HeaderRow::place() {
    const int th = titleHeight();
    const QSize tabSize = tabs_->sizeHint();
    // The row is at least as tall as the title strip plus the tab bar. The tabs start at x 6 below
    // the strip and take at least their hinted width.
    setMinimumHeight(th + tabSize.height());
    tabs_->setGeometry(6, th, std::max(tabSize.width(), width() - 6), tabSize.height());
    if (qat_) {
        const QSize s = qat_->sizeHint();
        // The quick access bar sits in the title strip at x 4, centred vertically; with no bar
        // set, only the tabs are placed.
        qat_->setGeometry(4, (th - s.height()) / 2, s.width(), s.height());
    }
    update();
}

void HeaderRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Context headers: a coloured band over the tabs of each shown context.
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    for (int c = 0; c < int(def_.contexts.size()); ++c) {
        QRect span;
        for (int i = 0; i < tabs_->count(); ++i)
            if (tabs_->tabContext(i) == c)
                span = span.united(tabs_->tabRect(i).translated(tabs_->pos()));
        if (span.isNull())
            continue;
        const QColor colour(def_.contexts[size_t(c)].colour);
        const QRect band(span.left() + 1, 3, span.width() - 2, titleHeight() - 3);
        QLinearGradient g(band.topLeft(), band.bottomLeft());
        QColor top = colour;
        top.setAlpha(235);
        QColor bottom = colour;
        bottom.setAlpha(120);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        QPainterPath path;
        // The rounded rect extends 4 pixels below the band and is clipped to the band, so only the
        // top corners show as rounded.
        path.addRoundedRect(QRectF(band).adjusted(0, 0, 0, 4), 3, 3);
        p.save();
        p.setClipRect(band);
        p.fillPath(path, g);
        p.restore();
        p.setPen(Qt::white);
        p.drawText(band.adjusted(0, 0, 0, -2), Qt::AlignCenter,
                   QString::fromUtf8(def_.contexts[size_t(c)].caption));
    }
}

} // namespace qm::ribbon
