#include "text/ExportText.h"

namespace qm::text {

using namespace automation;

void exportText(AutomationServer& server, const TextPane& pane) {
    // Declared in reverse order of release: locals die last-declared first.
    DispatchRef application;
    DispatchRef documents;
    QString text;
    DispatchRef selection;

    application = createObject(server, kWordProgId.toString());
    documents = getObject(*application, QStringLiteral("Documents"));
    const Variant omitted[] = {Variant::omitted()};
    call(*documents, QStringLiteral("Add"), Method, omitted);
    text = pane.text();
    selection = getObject(*application, QStringLiteral("Selection"));
    const Variant typed[] = {Variant(text)};
    call(*selection, QStringLiteral("TypeText"), Method, typed);
    const Variant visible[] = {Variant(true)};
    call(*application, QStringLiteral("Visible"), PropertyPut, visible);
    const Variant maximized[] = {Variant(std::int32_t(1))};
    call(*application, QStringLiteral("WindowState"), PropertyPut, maximized);
    call(*application, QStringLiteral("Activate"), Method);
}

} // namespace qm::text
