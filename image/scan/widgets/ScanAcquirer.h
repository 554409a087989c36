#pragma once

#include "image/Picture.h"
#include "image/scan/ScanBackend.h"

#include <QString>

#include <optional>

class QWidget;

namespace qm::scan {

// Device choice and acquisition for the Scan command. Keeps the current
// device for the rest of the run.
class ScanAcquirer {
public:
    explicit ScanAcquirer(ScanBackend& backend) : backend_(backend) {}

    // Lists the devices and lets the user choose one. No devices: the "Error"
    // message and false. Cancel: false, the current device unchanged.
    // OK: the chosen device becomes current; true.
    bool selectDevice(QWidget* parent);

    // One picture from the current device, through its scan dialog. Nothing
    // (and no message) when the user cancels or the device fails; throws
    // qm::Error when the device cannot be opened or goes away during the scan.
    std::optional<Picture> acquire(QWidget* parent);

    const std::optional<DeviceEntry>& currentDevice() const { return current_; }

    static QString noDevicesText();

private:
    ScanBackend& backend_;
    std::optional<DeviceEntry> current_;
};

// The application's acquirer, on this platform's backend.
ScanAcquirer& applicationAcquirer();

} // namespace qm::scan
