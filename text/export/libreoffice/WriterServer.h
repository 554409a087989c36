#pragma once

// The word processor of the export on Linux: LibreOffice Writer behind the
// automation layer. "Word.Application" connects to the user's office (or
// starts one) over a UNO pipe and offers the members the export uses:
// Documents/Add, Selection/TypeText, Visible, WindowState and Activate.

#include "text/Automation.h"

#include <QString>
#include <QStringList>

namespace qm::text {

class WriterServer final : public automation::AutomationServer {
public:
    struct Options {
        // The office's program folder: soffice and fundamentalrc live here.
        QString programFolder = QStringLiteral("/usr/lib/libreoffice/program");
        // A profile as a file URL; empty for the user's own.
        QString profileUrl;
        // Added to the office's command line (tests pass --headless).
        QStringList extraArguments;
        // The UNO pipe; empty for a fresh unguessable name on every start.
        QString pipeName;
        // How long a starting office may take to answer.
        int startTimeoutMs = 60000;
    };

    explicit WriterServer(Options options);

    automation::Status create(const QString& progId, automation::DispatchRef& object) override;

    // Office connections and automation objects currently alive; zero once
    // every reference handed out has been released.
    static int liveObjects();

private:
    Options options_;
};

} // namespace qm::text
