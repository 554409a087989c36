#include "app/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace qm {

namespace {

class DesktopShell final : public Shell {
public:
    void open(const QString& address) override {
        // The outcome is not examined: without a browser nothing visible happens.
        QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
    }
};

DesktopShell desktopShell;
Shell* currentShell = &desktopShell;

} // namespace

Shell& shell() {
    return *currentShell;
}

void setShell(Shell* s) {
    currentShell = s ? s : &desktopShell;
}

QString webPage(const char* path) {
    return QStringLiteral("http://") + QLatin1String(kWebSiteHost) + QLatin1String(path);
}

} // namespace qm
