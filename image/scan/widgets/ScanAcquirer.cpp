/*
 * Drives the Scan command: selectDevice() lists the backend's devices and stores the chosen one in
 * current_, and acquire() opens that device, runs the scan dialog and turns its ScanResult into a
 * picture, nothing, or an Error. acquire() does nothing until a device has been chosen.
 */
#include "image/scan/widgets/ScanAcquirer.h"

#include "base/Error.h"
#include "image/scan/widgets/DeviceSelectDialog.h"
#include "image/scan/widgets/ScanDialog.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace qm::scan {

QString ScanAcquirer::noDevicesText() {
    return QObject::tr("No acquisition devices could be located on your computer.");
}

bool ScanAcquirer::selectDevice(QWidget* parent) {
    std::vector<DeviceEntry> entries;
    {
        // Listing may probe the network for a few seconds.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor on leaving the block, also when deviceList throws.
        struct Restore {
            ~Restore() { QGuiApplication::restoreOverrideCursor(); }
        } restore;
        entries = deviceList(backend_);
    }
    if (entries.empty()) {
        QMessageBox box(QMessageBox::Critical, QObject::tr("Error"), noDevicesText(),
                        QMessageBox::Ok, parent);
        box.exec();
        return false;
    }

    DeviceSelectDialog dialog(entries, current_ ? &*current_ : nullptr, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const int row = dialog.selectedRow();
    if (row < 0)
        return false;
    // Indexes entries directly because the dialog shows them in the same order.
    const DeviceEntry& chosen = entries[std::size_t(row)];
    // Found again by interface and place, as listed just now.
    for (const DeviceEntry& e : entries)
        if (e.iface == chosen.iface && e.place == chosen.place) {
            current_ = e;
            return true;
        }
    return false;
}

std::optional<Picture> ScanAcquirer::acquire(QWidget* parent) {
    if (!current_)
        return std::nullopt;
    std::string error;
    // Opened afresh on each call; the device is released when `device` goes out of scope at
    // return.
    std::unique_ptr<ScanDevice> device = backend_.open(*current_, error);
    if (!device)
        throw Error("The device \"" + current_->name + "\" cannot be opened (" + error + ")");
    ScanDialog dialog(*device, QString::fromStdString(current_->name), parent);
    dialog.exec();
    // Read after exec() returns; Cancelled and Failed fall to the default branch and give nothing.
    ScanResult& result = dialog.scanResult();
    switch (result.status) {
    case ScanResult::Status::Done:
        return std::move(result.picture);
    case ScanResult::Status::Lost:
        throw Error(result.message);
    default:
        return std::nullopt;
    }
}

ScanAcquirer& applicationAcquirer() {
    // Created on first call and kept until exit, always on the platform backend.
    static ScanAcquirer acquirer(platformScanBackend());
    return acquirer;
}

} // namespace qm::scan
