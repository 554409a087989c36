#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "image/formats/metafile/qt/QtMetafileCanvas.h"
#include "ocr/EngineBinding.h"

int main(int argc, char** argv) {
    // Loads the engine plug-in before the application object; unloads it after the window.
    qm::ProcessEngineBinding engine;
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    qm::ReportingApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(qm::kApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("org.quillmoor.Quillmoor"));
    qm::metafile::registerQtMetafileCanvas();

    TMainForm form;
    form.runFormCreate();
    if (!form.quitRequested())
        form.show();
    return app.exec();
}
