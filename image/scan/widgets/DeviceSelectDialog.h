#pragma once

#include "image/scan/ScanDevice.h"

#include <QDialog>

#include <vector>

class QDialogButtonBox;
class QListWidget;

namespace qm::scan {

// "Select Acquire Device": the device list with an icon per kind, OK and Cancel.
class DeviceSelectDialog : public QDialog {
    Q_OBJECT
public:
    // `entries` in the order shown; `current` is selected when it is among them.
    DeviceSelectDialog(std::vector<DeviceEntry> entries, const DeviceEntry* current,
                       QWidget* parent = nullptr);

    // The chosen entry's position in the list, -1 when none is selected.
    int selectedRow() const;
    const std::vector<DeviceEntry>& entries() const { return entries_; }

    static constexpr int kClientWidth = 314;
    static constexpr int kClientHeight = 266;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateOk();

    std::vector<DeviceEntry> entries_;
    QListWidget* list_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    bool placed_ = false;
};

// The icon for a device kind: the camera for cameras, the scanner otherwise.
QIcon deviceIcon(DeviceKind kind);

} // namespace qm::scan
