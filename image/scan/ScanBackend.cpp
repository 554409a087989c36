/*
 * Builds the pick list: duplicate names get their ids first, so sorting then orders them by id.
 */
#include "image/scan/ScanBackend.h"

namespace qm::scan {

std::vector<DeviceEntry> deviceList(ScanBackend& backend) {
    std::vector<DeviceEntry> entries = backend.devices();
    disambiguateNames(entries);
    return sortedByName(std::move(entries));
}

} // namespace qm::scan
