#pragma once

#include <QKeyCombination>
#include <QObject>

#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

class QKeyEvent;
class QWidget;

namespace qm::ribbon {

class KeyTips;
class RibbonItem;

// The enabled item that a key combination clicks; null when none.
using ShortcutLookup = std::function<RibbonItem*(QKeyCombination key)>;

// Sees every key press of the application before the focused widget does.
// For the ribbon's window it runs key tips (Alt, F10, Alt+letter) and clicks the
// enabled item whose shortcut matches, consuming the key so the pane never gets
// it (the shortcut override too, so no widget claims it first).
class ShortcutDispatcher : public QObject {
    Q_OBJECT
public:
    ShortcutDispatcher(KeyTips& tips, ShortcutLookup shortcuts, QWidget* scope);
    ~ShortcutDispatcher() override;

    // The key combination a key press stands for; empty for modifiers alone.
    static QKeyCombination combinationOf(const QKeyEvent* event);

    // While the widget (or one inside it) has the focus, these keys are its own:
    // they reach it even where an item has them as its shortcut.
    void keepKeys(QWidget* widget, const std::vector<QKeyCombination>& keys);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inScope(QObject* watched) const;
    bool keptByFocus(QKeyCombination key) const;

    KeyTips& tips_;
    ShortcutLookup shortcuts_;
    QWidget* scope_;
    bool altAlone_ = false; // Alt is down and no other key came since
    std::vector<std::pair<QPointer<QWidget>, QKeyCombination>> kept_;
};

} // namespace qm::ribbon
