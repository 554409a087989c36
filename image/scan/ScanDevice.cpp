/*
 * Classifies devices by kind and prepares device lists for display, with case-insensitive sorting
 * and renaming of entries that share a name.
 */
#include "image/scan/ScanDevice.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace qm::scan {
namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Matches case-blind substrings, scanner first: a type of "Scanning camera" gives Scanner.
DeviceKind kindOf(std::string_view text) {
    const std::string up = upper(text);
    if (up.find("SCAN") != std::string::npos)
        return DeviceKind::Scanner;
    if (up.find("CAM") != std::string::npos || up.find("VIDEO") != std::string::npos)
        return DeviceKind::Camera;
    return DeviceKind::None;
}

} // namespace

DeviceKind deviceKindFrom(std::string_view type, std::string_view name) {
    const DeviceKind byType = kindOf(type);
    return byType != DeviceKind::None ? byType : kindOf(name);
}

std::vector<DeviceEntry> sortedByName(std::vector<DeviceEntry> entries) {
    // Stable sort, so "hp" and "HP", equal under this comparison, stay in input order.
    std::stable_sort(
        entries.begin(), entries.end(), [](const DeviceEntry& a, const DeviceEntry& b) {
            return std::lexicographical_compare(
                a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
                    return std::tolower(static_cast<unsigned char>(x)) <
                           std::tolower(static_cast<unsigned char>(y));
                });
        });
    return entries;
}

// Counts every name before renaming, so every copy gets the suffix, the first one too: two "HP"
// with ids "a:1" and "a:2" become "HP (a:1)" and "HP (a:2)". Entries without an id keep their
// name.
void disambiguateNames(std::vector<DeviceEntry>& entries) {
    std::map<std::string, int> uses;
    for (const DeviceEntry& e : entries)
        ++uses[e.name];
    for (DeviceEntry& e : entries)
        if (uses[e.name] > 1 && !e.id.empty())
            e.name += " (" + e.id + ")";
}

} // namespace qm::scan
