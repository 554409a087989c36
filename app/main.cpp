#include "app/CommandLine.h"
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "image/formats/metafile/qt/QtMetafileCanvas.h"
#include "ocr/EngineBinding.h"

#include <QDir>
#include <QProcess>

#include <cstdio>

namespace {

// A further file named on the command line gets a window of its own, in a
// process of its own, as if the program had been started for it alone.
void startWindowFor(const QString& file, int page) {
    const QStringList args = {QStringLiteral("--page"), QString::number(page), QStringLiteral("--"),
                              file};
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), args))
        std::fprintf(stderr, "quillmoor: could not start a window for %s\n",
                     QFile::encodeName(file).constData());
}

} // namespace

int main(int argc, char** argv) {
    // Read before anything else, so --help needs neither the plug-in nor a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const qm::CommandLine request = qm::parseCommandLine(arguments, QDir::currentPath());
    if (request.action != qm::CommandLine::Action::Run) {
        const bool ok = request.action == qm::CommandLine::Action::Exit;
        std::fputs(request.output.toLocal8Bit().constData(), ok ? stdout : stderr);
        return ok ? 0 : qm::CommandLine::kUsageStatus;
    }

    // Loads the engine plug-in before the application object; unloads it after the window.
    qm::ProcessEngineBinding engine;
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // Qt sees only the program name: every argument is ours.
    int qtArgc = 1;
    qm::ReportingApplication app(qtArgc, argv);
    QApplication::setApplicationName(QString::fromLatin1(qm::kApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("org.quillmoor.Quillmoor"));
    qm::metafile::registerQtMetafileCanvas();

    for (std::size_t i = 1; i < request.files.size(); ++i)
        startWindowFor(request.files[i], request.page);

    TMainForm form;
    if (!request.files.empty())
        form.setStartFile(request.files.front(), request.page);
    form.runFormCreate();
    if (!form.quitRequested())
        form.show();
    return app.exec();
}
