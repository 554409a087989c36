#include "text/ExportText.h"

namespace qm::text {

using namespace automation;

namespace {

// After "Add" the new document is the active one. A failed export closes it
// unsaved, so that no hidden document is left behind; a failure to close it
// changes nothing of the error that is reported.
void closeNewDocument(Dispatch& application) noexcept {
    try {
        const DispatchRef document = getObject(application, QStringLiteral("ActiveDocument"));
        const Variant doNotSave[] = {Variant(std::int32_t(0))};
        call(*document, QStringLiteral("Close"), Method, doNotSave);
    } catch (...) {
    }
}

} // namespace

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
    try {
        text = pane.text();
        selection = getObject(*application, QStringLiteral("Selection"));
        const Variant typed[] = {Variant(text)};
        call(*selection, QStringLiteral("TypeText"), Method, typed);
        const Variant visible[] = {Variant(true)};
        call(*application, QStringLiteral("Visible"), PropertyPut, visible);
        const Variant maximized[] = {Variant(std::int32_t(1))};
        call(*application, QStringLiteral("WindowState"), PropertyPut, maximized);
        call(*application, QStringLiteral("Activate"), Method);
    } catch (...) {
        closeNewDocument(*application);
        throw;
    }
}

} // namespace qm::text
