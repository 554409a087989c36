#pragma once

#include "image/Picture.h"
#include "image/scan/ScanDevice.h"
#include "image/scan/ScanOption.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm::scan {

// How a scan ended.
struct ScanResult {
    enum class Status {
        Done,      // `picture` holds the page
        Cancelled, // the user stopped it
        Failed,    // the device reported a problem (jam, no paper, busy...); `message` says which
        Lost,      // the device went away during the scan; `message` says so
    };
    Status status = Status::Failed;
    Picture picture;
    std::string message;
};

// Reports progress while a page is read: bytes so far and the expected
// total (-1 when the page height is not known in advance). Called on the
// thread that runs scan(), before each frame and after each piece read;
// returning false cancels the scan.
using ProgressFn = std::function<bool(std::int64_t done, std::int64_t total)>;

// An open device. Not thread-safe: the caller may run scan() on a worker
// thread while nothing else touches the device.
class ScanDevice {
public:
    virtual ~ScanDevice() = default;

    // Every option in the device's order, with current values.
    virtual std::vector<ScanOption> options() = 0;
    // Sets a scalar option (a Button takes any value and is pressed).
    virtual SetOutcome setOption(int index, const OptionValue& value) = 0;

    // Reads one page. Blocks until it is in, failed or was cancelled.
    virtual ScanResult scan(const ProgressFn& progress) = 0;
};

// The devices of one acquisition interface (SANE here; TWAIN or WIA on Windows).
class ScanBackend {
public:
    virtual ~ScanBackend() = default;

    // Every device the interface reports, in its own order (place = index).
    // Names and kinds are filled in; the list is not sorted.
    virtual std::vector<DeviceEntry> devices() = 0;
    // Opens a device from devices(); null with `error` set when it fails.
    virtual std::unique_ptr<ScanDevice> open(const DeviceEntry& device, std::string& error) = 0;
};

// The backend of this platform, chosen by the build. Lives for the whole run.
ScanBackend& platformScanBackend();

// The device list the user chooses from: every backend's devices, sorted
// by name without regard to case.
std::vector<DeviceEntry> deviceList(ScanBackend& backend);

} // namespace qm::scan
