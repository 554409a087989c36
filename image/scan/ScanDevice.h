#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm::scan {

// The acquisition interfaces a device can come through. Linux has SANE;
// TWAIN and WIA are the Windows ones.
enum class DeviceInterface { Sane, Twain, Wia };

// Decides the icon in the selection list: scanners and devices of no
// particular kind get the scanner icon, cameras the camera icon.
enum class DeviceKind { None, Scanner, Camera };

// One entry of the device list.
struct DeviceEntry {
    std::string name; // shown to the user
    int place = -1;   // position in the interface's own device list, from 0
    DeviceInterface iface = DeviceInterface::Sane;
    DeviceKind kind = DeviceKind::None;
    std::string id; // the interface's own name for the device ("test:0")

    friend bool operator==(const DeviceEntry&, const DeviceEntry&) = default;
};

// The kind a device reports: scanner when its type or name mentions a
// scanner, camera when it mentions a camera or video, else none. The type
// decides before the name.
DeviceKind deviceKindFrom(std::string_view type, std::string_view name);

// Entries sorted by name without regard to case; equal names keep their order.
std::vector<DeviceEntry> sortedByName(std::vector<DeviceEntry> entries);

// Makes names unique by appending " (id)" to every entry whose name another
// entry shares, so two identical scanners can be told apart.
void disambiguateNames(std::vector<DeviceEntry>& entries);

} // namespace qm::scan
