#pragma once

#include <QString>

class QAction;

namespace qm::ribbon {

// A menu entry shows its short caption; assistive technology reads `name`
// instead. Qt names menu entries by their text alone.
void setMenuEntryName(QAction* action, const QString& name);

} // namespace qm::ribbon
