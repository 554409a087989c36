#pragma once

#include "image/scan/ScanBackend.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qm::scan {

// Scanners and cameras through SANE. SANE is started once per process, on
// first use, and stopped at exit; SANE_CONFIG_DIR, when set before then,
// chooses its configuration.
//
// SANE devices forget their settings when closed, so the backend remembers
// what the user set on each device during the run and sets it again when the
// device is next opened: the scan dialog then shows the values it last had.
class SaneBackend : public ScanBackend {
public:
    std::vector<DeviceEntry> devices() override;
    std::unique_ptr<ScanDevice> open(const DeviceEntry& device, std::string& error) override;

    // Option changes per device id, oldest first, one entry per option.
    using Remembered = std::vector<std::pair<std::string, OptionValue>>;
    void remember(const std::string& deviceId, const std::string& option, const OptionValue& value);

private:
    std::map<std::string, Remembered> remembered_;
};

} // namespace qm::scan
