/*
 * Chooses at build time which automation server the export gets. It is held as a function-local
 * static, so every call returns the same object.
 */
#include "text/export/PlatformServer.h"

#ifdef QM_HAVE_LIBREOFFICE
#include "text/export/libreoffice/WriterServer.h"
#endif

namespace qm::text {

namespace {

class NoServer final : public automation::AutomationServer {
public:
    // Refuses every program identifier with `ClassString`, the status `WriterServer` also gives
    // for an unknown identifier or a missing office.
    automation::Status create(const QString&, automation::DispatchRef&) override {
        return automation::status::ClassString;
    }
};

} // namespace

automation::AutomationServer& platformAutomationServer() {
#ifdef QM_HAVE_LIBREOFFICE
    static WriterServer server{WriterServer::Options{}};
#else
    static NoServer server;
#endif
    return server;
}

} // namespace qm::text
