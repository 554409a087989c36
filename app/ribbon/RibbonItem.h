#pragma once

#include "app/ribbon/RibbonTable.h"

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;

namespace qm::ribbon {

// The key combination of a stored key code (0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt,
// the low byte the virtual key); an empty combination for 0.
QKeyCombination keyFromStoredCode(int code);

// A caption without its accelerator marks ("O&CR" gives "OCR", "&&" gives "&").
QString plainCaption(const QString& caption);

// The picture at an index of the picture list (SVG, drawn crisply at any size).
QIcon picture(int index);
QString picturePath(int index);

// The tooltip of an item's links: the hint (or the caption) and the shortcut.
class RibbonItem;
QString toolTipOf(const RibbonItem* item);

// One command item: caption, hint, enabled flag and click, shared by all its links.
// A QAction carries the same state for menus, which show it as it is.
class RibbonItem : public QObject {
    Q_OBJECT
public:
    RibbonItem(const ItemDef& def, QObject* parent = nullptr);

    const ItemDef& def() const { return def_; }
    QString name() const { return QString::fromLatin1(def_.name); }
    QString caption() const { return caption_; }
    QString plainCaption() const;
    QString description() const;
    QKeyCombination shortcut() const { return shortcut_; }
    QIcon icon() const;

    QString hint() const { return hint_; }
    void setHint(const QString& hint);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // As a mouse click: runs the item's command when it is enabled.
    void click();

    // Text, icon, enabled flag, tooltip and status tip of the item; triggering it
    // clicks the item. It has no shortcut: the ribbon dispatches those itself.
    QAction* action() const { return action_; }

    // Choice items: their checkable entries, in order. setChoices replaces
    // them; setChosen marks one without reporting it as the user's toggle.
    void setChoices(const QStringList& labels);
    const QList<QAction*>& choices() const { return choices_; }
    void setChosen(int index, bool chosen);

signals:
    void clicked();
    void changed();
    void choicesChanged();
    // The user checked or unchecked an entry.
    void choiceToggled(int index, bool chosen);

private:
    const ItemDef& def_;
    QString caption_;
    QString hint_;
    QKeyCombination shortcut_;
    bool enabled_ = true;
    QAction* action_;
    QList<QAction*> choices_;
};

} // namespace qm::ribbon
