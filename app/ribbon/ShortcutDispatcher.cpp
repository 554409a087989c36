/*
 * Installs itself as an application-wide event filter and routes the key events of one window
 * through the key tips and the ribbon's shortcuts. While key tips show they take every key. A lone
 * Alt released, or F10, shows them. Otherwise the key combination is looked up and its item
 * clicked. A ShortcutOverride is accepted for the same keys the following KeyPress acts on, so no
 * widget shortcut claims them first. Keys that the focused widget keeps through keepKeys pass
 * through untouched, and altAlone_ carries state from the press of Alt to its release.
 */
#include "app/ribbon/ShortcutDispatcher.h"

#include "app/ribbon/KeyTips.h"
#include "app/ribbon/RibbonItem.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace qm::ribbon {

ShortcutDispatcher::ShortcutDispatcher(KeyTips& tips, ShortcutLookup shortcuts, QWidget* scope)
    : tips_(tips), shortcuts_(std::move(shortcuts)), scope_(scope) {
    // A filter on qApp sees the events of every object before they are delivered, which lets the
    // dispatcher take a key before the focused widget does.
    qApp->installEventFilter(this);
}

ShortcutDispatcher::~ShortcutDispatcher() {
    // qApp is null once the application object is gone, so removing the filter is skipped then.
    if (qApp)
        qApp->removeEventFilter(this);
}

QKeyCombination ShortcutDispatcher::combinationOf(const QKeyEvent* event) {
    const int key = event->key();
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    // Key code 0 and Key_unknown, like the modifier keys themselves, give an empty combination,
    // which eventFilter lets through.
    case 0:
    case Qt::Key_unknown:
        return QKeyCombination();
    default:
        break;
    }
    // Only Ctrl, Shift and Alt count; Meta and the keypad flag are dropped, so Ctrl+Meta+S looks
    // up Ctrl+S.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    return QKeyCombination(mods, Qt::Key(key));
}

void ShortcutDispatcher::keepKeys(QWidget* widget, const std::vector<QKeyCombination>& keys) {
    // Entries only grow; a destroyed widget leaves a null QPointer, which keptByFocus skips.
    for (QKeyCombination key : keys)
        kept_.emplace_back(widget, key);
}

bool ShortcutDispatcher::keptByFocus(QKeyCombination key) const {
    // The focus widget, not the receiver: a key the pane ignores travels on to
    // its parents and must not be dispatched from there either.
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    for (const auto& [widget, k] : kept_)
        if (k == key && widget && (focus == widget || widget->isAncestorOf(focus)))
            return true;
    return false;
}

bool ShortcutDispatcher::inScope(QObject* watched) const {
    // Key events reach the window first and then the focused widget; handle
    // each press once, at the widget, and only in the ribbon's own window.
    if (!watched->isWidgetType())
        return false;
    // Only the top-level window is compared, so keys typed in a separate top-level dialog are left
    // alone.
    return static_cast<QWidget*>(watched)->window() == scope_;
}

bool ShortcutDispatcher::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    KeyTips* tips = &tips_;
    // This check runs before the scope test: a click in any window, or a deactivation, hides the
    // tips, and the event still goes on to its target.
    if (tips->isShown() && (type == QEvent::MouseButtonPress || type == QEvent::WindowDeactivate ||
                            type == QEvent::NonClientAreaMouseButtonPress)) {
        tips->hide();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
        return false;
    if (!inScope(watched))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);

    if (tips->isShown()) {
        // Key tips take every key while they show.
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // Only the press drives the tips; the release is swallowed too, so the pane sees neither
        // half of the key stroke.
        if (type == QEvent::KeyPress)
            tips->keyPressed(key);
        return true;
    }

    if (type == QEvent::KeyRelease) {
        // Alt released with no other key since its press shows the tips; auto-repeat releases are
        // ignored, and altAlone_ is cleared even when a grab or popup keeps the tips hidden.
        if (key->key() == Qt::Key_Alt && altAlone_ && !key->isAutoRepeat()) {
            altAlone_ = false;
            if (!QWidget::mouseGrabber() && !QApplication::activePopupWidget()) {
                tips->show();
                return true;
            }
        }
        return false;
    }

    // Each fresh press resets altAlone_: it is true only for Alt with no other modifier, so Alt
    // then S, or Ctrl+Alt, clears it before the release.
    if (type == QEvent::KeyPress && !key->isAutoRepeat())
        altAlone_ =
            key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
    // While a drag holds the mouse or a popup is open, keys go to them unhandled.
    if (QWidget::mouseGrabber() || QApplication::activePopupWidget())
        return false;

    if (type == QEvent::KeyPress && key->key() == Qt::Key_F10 &&
        key->modifiers() == Qt::NoModifier) {
        tips->show();
        return true;
    }

    const QKeyCombination combination = combinationOf(key);
    // Bare modifiers and keys the focused widget keeps go on to that widget.
    if (combination == QKeyCombination() || keptByFocus(combination))
        return false;
    if (RibbonItem* item = shortcuts_(combination)) {
        // Accepting the override claims the key so no shortcut takes it; the click follows on the
        // KeyPress that Qt then sends.
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        item->click();
        return true;
    }
    // Alt with a tab's key tip goes straight to that tab's items.
    if (combination.keyboardModifiers() == Qt::AltModifier) {
        // tabForKey gives -1 when no tab's key tip matches, and Alt+key then goes on like any
        // other key.
        const int tab = tips->tabForKey(key);
        if (tab >= 0) {
            if (type == QEvent::ShortcutOverride)
                event->accept();
            else
                tips->openTab(tab);
            return true;
        }
    }
    return false;
}

} // namespace qm::ribbon
