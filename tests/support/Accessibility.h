#pragma once

// What a screen reader would find nameless in a window.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>

#include <string>
#include <vector>

namespace qm::testing {

// The visible controls below `root` that take focus or act (buttons, lists,
// editors, views) but have no accessible name, as "<class> <objectName>".
inline std::vector<std::string> unnamedControls(QWidget* root) {
    std::vector<std::string> unnamed;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->focusPolicy() == Qt::NoFocus)
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.push_back(std::string(w->metaObject()->className()) + " " +
                              w->objectName().toStdString());
    }
    return unnamed;
}

} // namespace qm::testing
