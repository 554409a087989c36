/*
 * Gives menu entries an accessible name separate from their shown text. setMenuEntryName stores
 * the name in a dynamic property and installs an accessibility factory on its first call. The
 * factory builds a NamedMenuEntry only for a QAction carrying that property. That object answers
 * Qt's accessibility queries from the action and the first QMenu it is associated with.
 */
#include "app/ribbon/MenuEntryName.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAction>
#include <QMenu>
#include <QPointer>

namespace qm::ribbon {

namespace {

constexpr const char* kNameProperty = "qmMenuEntryName";

// Drops each '&' and keeps the character after it, since the loop then moves past the kept one;
// "&&Save" gives "&Save" and "&Open" gives "Open".
QString withoutAccelerator(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'&')
            text.remove(i, 1); // "&&" keeps one
    return text;
}

// A menu entry as Qt presents it, but named by the property.
class NamedMenuEntry : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit NamedMenuEntry(QAction* action) : action_(action) {}

    // Valid only while the action lives and some menu holds it; action_ is a QPointer, so a
    // deleted action reads as null.
    bool isValid() const override { return action_ && menu(); }
    QObject* object() const override { return action_; }
    QWindow* window() const override {
        QMenu* owner = menu();
        return owner ? owner->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(menu());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!action_)
            return {};
        switch (t) {
        case QAccessible::Name:
            return action_->property(kNameProperty).toString();
        case QAccessible::Description:
            return action_->toolTip();
        case QAccessible::Accelerator:
            return action_->shortcut().toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        QMenu* owner = menu();
        // An empty rectangle while the menu is hidden, when the entry has no place on screen.
        if (!owner || !owner->isVisible())
            return {};
        const QRect local = owner->actionGeometry(action_);
        // actionGeometry is in the menu's own coordinates, so the top-left is mapped to global
        // screen coordinates.
        return {owner->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        QMenu* owner = menu();
        if (!action_ || !owner)
            return s;
        s.invisible = !owner->isVisible() || !action_->isVisible();
        s.focusable = true;
        s.focused = owner->activeAction() == action_;
        s.disabled = !action_->isEnabled();
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& actionName) override {
        if (actionName != pressAction() || !action_ || !action_->isEnabled())
            return;
        // As a click does: the menu closes first, then the command runs
        // outside the menu's own event loop.
        if (QMenu* owner = menu())
            owner->hide();
        QMetaObject::invokeMethod(action_, &QAction::trigger, Qt::QueuedConnection);
    }

private:
    QMenu* menu() const {
        if (!action_)
            return nullptr;
        // Takes the first QMenu among the objects the action belongs to, so an action also placed
        // elsewhere still answers through its menu.
        for (QObject* owner : action_->associatedObjects())
            if (auto* m = qobject_cast<QMenu*>(owner))
                return m;
        return nullptr;
    }

    QPointer<QAction> action_;
};

// Returning null leaves the object to Qt's other factories, so entries without the property keep
// Qt's naming by their text.
QAccessibleInterface* namedEntryFactory(const QString& className, QObject* object) {
    auto* action = qobject_cast<QAction*>(object);
    if (className != QLatin1String("QAction") || !action ||
        !action->property(kNameProperty).isValid())
        return nullptr;
    return new NamedMenuEntry(action);
}

} // namespace

void setMenuEntryName(QAction* action, const QString& name) {
    // The function-local static runs the lambda once, so the factory is installed on the first
    // call only.
    static const bool installed = [] {
        QAccessible::installFactory(namedEntryFactory);
        return true;
    }();
    Q_UNUSED(installed);
    const QString shown = withoutAccelerator(action->text());
    // A name equal to the shown text without accelerators clears the property, so Qt's own
    // interface serves the entry again; for example, text "&Open" with the name "Open".
    action->setProperty(kNameProperty, name == shown ? QVariant() : QVariant(name));
}

} // namespace qm::ribbon
