/*
 * Checks the scan helpers: deviceKindFrom, which classes a device by its type text and then its
 * name; deviceList, which sorts a backend's entries and tells apart equal names; and
 * constrainNumber, which snaps an option value to its constraint. ListBackend stands in for a real
 * interface; it returns a fixed entry list, and open always fails with an error message.
 */
#include "image/scan/ScanBackend.h"
#include "image/scan/ScanDevice.h"
#include "image/scan/ScanOption.h"

#include <gtest/gtest.h>

using namespace qm::scan;

namespace {

class ListBackend : public ScanBackend {
public:
    explicit ListBackend(std::vector<DeviceEntry> list) : list_(std::move(list)) {}
    std::vector<DeviceEntry> devices() override { return list_; }
    // Opening always fails and sets the error text, so only the listing can be tested through this
    // backend.
    std::unique_ptr<ScanDevice> open(const DeviceEntry&, std::string& error) override {
        error = "not here";
        return nullptr;
    }

private:
    std::vector<DeviceEntry> list_;
};

std::vector<std::string> names(const std::vector<DeviceEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.name);
    return out;
}

} // namespace

TEST(DeviceKind, FromTypeThenName) {
    struct Case {
        const char* type;
        const char* name;
        DeviceKind kind;
    };
    // When the type is empty, the name decides; a camera type wins over a scanner-like name, and a
    // virtual device is a scanner only when its name says so.
    const Case cases[] = {
        {"flatbed scanner", "Canon LiDE 220", DeviceKind::Scanner},
        {"sheetfed scanner", "", DeviceKind::Scanner},
        {"still camera", "Nikon", DeviceKind::Camera},
        {"video camera", "", DeviceKind::Camera},
        {"Video4Linux", "", DeviceKind::Camera},
        {"virtual device", "Noname frontend-tester", DeviceKind::None},
        {"multi-function peripheral", "HP OfficeJet", DeviceKind::None},
        {"", "ScanSnap S1500", DeviceKind::Scanner}, // the name decides when the type says nothing
        {"", "webcam", DeviceKind::Camera},
        {"still camera", "Scanner-like cam", DeviceKind::Camera}, // the type decides first
        {"virtual device", "my scanner", DeviceKind::Scanner},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deviceKindFrom(c.type, c.name), c.kind) << c.type << " / " << c.name;
}

TEST(DeviceList, SortedByNameWithoutRegardToCase) {
    ListBackend backend({{"Scanner B", 0, DeviceInterface::Sane, DeviceKind::Scanner, "b"},
                         {"camera A", 1, DeviceInterface::Sane, DeviceKind::Camera, "a"},
                         {"a scanner", 2, DeviceInterface::Sane, DeviceKind::Scanner, "c"},
                         {"Camera C", 3, DeviceInterface::Sane, DeviceKind::Camera, "d"}});
    const auto list = deviceList(backend);
    // The order ignores case: "a scanner" comes before "camera A", which comes before "Camera C".
    EXPECT_EQ(names(list),
              (std::vector<std::string>{"a scanner", "camera A", "Camera C", "Scanner B"}));
    // Place stays the interface's own position, whatever the sorted order.
    EXPECT_EQ(list[1].place, 1);
    // "Scanner B" sorts last yet keeps place 0, its position in the backend's list.
    EXPECT_EQ(list[3].place, 0);
}

TEST(DeviceList, EqualNamesKeepTheirOrderAndAreToldApart) {
    ListBackend backend(
        {{"Noname frontend-tester", 0, DeviceInterface::Sane, DeviceKind::None, "test:1"},
         {"Zeta", 1, DeviceInterface::Sane, DeviceKind::None, "z"},
         {"Noname frontend-tester", 2, DeviceInterface::Sane, DeviceKind::None, "test:0"}});
    const auto list = deviceList(backend);
    // Each duplicate name gets its last field in parentheses, and the expected order puts test:0
    // ahead of test:1, although test:1 came first in the backend's list.
    EXPECT_EQ(names(list), (std::vector<std::string>{"Noname frontend-tester (test:0)",
                                                     "Noname frontend-tester (test:1)", "Zeta"}));
}

TEST(DeviceList, EmptyStaysEmpty) {
    ListBackend backend({});
    EXPECT_TRUE(deviceList(backend).empty());
}

TEST(ConstrainNumber, SnapsToTheConstraint) {
    ScanOption range;
    range.constraint = ScanOption::Constraint::Range;
    range.min = 1;
    range.max = 10;
    range.quant = 3; // grid 1, 4, 7, 10
    // The grid runs from min in steps of quant, and values snap to the nearest point on it: 5 is 1
    // away from 4 and 2 from 7, while 6 is 2 from 4 and 1 from 7. Values outside the range clamp
    // to its ends.
    EXPECT_EQ(constrainNumber(range, 5), 4);
    EXPECT_EQ(constrainNumber(range, 6), 7);
    EXPECT_EQ(constrainNumber(range, -3), 1);
    EXPECT_EQ(constrainNumber(range, 99), 10);

    ScanOption offGrid = range;
    offGrid.max = 9; // grid 1, 4, 7: never past max
    // With max 9 the point 10 is off limits, so 9 snaps down to 7.
    EXPECT_EQ(constrainNumber(offGrid, 9), 7);

    ScanOption words;
    words.constraint = ScanOption::Constraint::WordList;
    words.words = {75, 150, 300, 600};
    // A word list snaps to the nearest word: 100 is 25 from 75 and 50 from 150; 500 is 100 from
    // 600 and 200 from 300.
    EXPECT_EQ(constrainNumber(words, 100), 75);
    EXPECT_EQ(constrainNumber(words, 500), 600);

    ScanOption free;
    // With no constraint set, the value is returned unchanged, fraction included.
    EXPECT_EQ(constrainNumber(free, 12.5), 12.5);
}
