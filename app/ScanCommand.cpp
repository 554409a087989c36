#include "app/MainWindow.h"

#include "image/scan/widgets/ScanAcquirer.h"
#include "image/widgets/PictureView.h"

#include <optional>
#include <utility>

// Scan: one page from a scanner or camera replaces the picture. Unlike a file
// load it keeps the selection (trimmed by the view), the zoom and the pixel
// kind the page arrived in, and leaves FFileName alone.
void TMainForm::dxBarLargeButtonScanClick() {
    qm::scan::ScanAcquirer& acquirer = qm::scan::applicationAcquirer();
    if (!acquirer.selectDevice(this))
        return;
    std::optional<qm::Picture> picture = acquirer.acquire(this);
    if (!picture)
        return;
    ImageEnVect->setPicture(std::move(*picture));
    ImageEnVect->document().setFile(std::nullopt); // a scanned page belongs to no file
    ImageEnVect->history().clearUndo();
    ImageEnVect->history().clearRedo();
    UpdateUndoRedoButtons();
    WriteStatusLine();
}
