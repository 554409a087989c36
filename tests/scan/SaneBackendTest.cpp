/*
 * Runs SaneBackend against SANE's own "test" backend, configured through SaneTestConfig.h before
 * SANE starts. The fixture opens devices by id and resets the options the cases touch, since the
 * test backend keeps its settings for the whole process. set and find always read the current
 * option list, because setting one option can reload the others. The cases check the device
 * listing, options and their constraints, refused values, and scans of each pixel kind. They also
 * cover hand-scanner pages, cancellation, how device statuses map to outcomes, settings kept
 * across opens, and three-pass colour matching one pass.
 */
#include "SaneTestConfig.h"

#include "image/scan/SaneBackend.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qm;
using namespace qm::scan;

namespace {

class SaneTest : public ::testing::Test {
protected:
    // Looks the id up in devices(), opens that entry and reports the backend's error. An id that
    // is not listed adds a failure and returns null, so callers ASSERT on the result.
    std::unique_ptr<ScanDevice> open(const std::string& id) {
        for (const DeviceEntry& e : backend.devices())
            if (e.id == id) {
                std::string error;
                auto device = backend.open(e, error);
                EXPECT_TRUE(device) << error;
                if (device)
                    resetTestOptions(*device);
                return device;
            }
        ADD_FAILURE() << id << " not listed";
        return nullptr;
    }

    // The result points into the given vector and is valid only while that vector lives. A
    // temporary passed in, as in find(device->options(), ...)->active, lasts until the end of that
    // full expression.
    static const ScanOption* find(const std::vector<ScanOption>& options, const std::string& name) {
        for (const ScanOption& o : options)
            if (o.name == name)
                return &o;
        return nullptr;
    }

    static void set(ScanDevice& device, const std::string& name, const OptionValue& value) {
        // Read afresh on each call, since an earlier set may have reloaded the options.
        const auto options = device.options();
        const ScanOption* o = find(options, name);
        // ASSERT_TRUE here returns only from this helper; the calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(o) << name;
        const SetOutcome outcome = device.setOption(o->index, value);
        ASSERT_TRUE(outcome.ok) << name << ": " << outcome.message;
    }

    // The test backend keeps its settings for the whole process: start each
    // test from its configured defaults.
    static void resetTestOptions(ScanDevice& device) {
        set(device, kOptionMode, std::string("Gray"));
        set(device, "depth", 8.0);
        set(device, "hand-scanner", false);
        set(device, "read-limit", false);
        set(device, "read-return-value", std::string("Default"));
        set(device, "test-picture", std::string("Solid black"));
        set(device, kOptionResolution, 50.0);
        set(device, kOptionBottomRightX, 80.0);
        set(device, kOptionBottomRightY, 100.0);
    }

    // Each test gets a fresh backend, so settings remembered by another do not leak in.
    SaneBackend backend;
};

bool allBytes(const Picture& p, std::uint8_t value) {
    // Counts only bytes that hold whole pixels, rounded down. A Bw1 row 50 wide gives 6 bytes,
    // which leaves pixels 48 and 49 and any padding unchecked.
    const std::size_t used = std::size_t((std::int64_t(p.width()) * bitsPerPixel(p.kind())) / 8);
    for (int y = 0; y < p.height(); ++y)
        for (std::size_t i = 0; i < used; ++i)
            if (p.row(y)[i] != value)
                return false;
    return true;
}

} // namespace

TEST_F(SaneTest, ListsTheTestDevices) {
    const auto list = backend.devices();
    // The test configuration offers two devices, test:0 and test:1, in place order.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "test:0");
    EXPECT_EQ(list[0].place, 0);
    EXPECT_EQ(list[1].place, 1);
    EXPECT_EQ(list[0].name, "Noname frontend-tester");
    // The test device calls itself a virtual device, which maps to DeviceKind::None.
    EXPECT_EQ(list[0].kind, DeviceKind::None); // "virtual device"
    EXPECT_EQ(list[0].iface, DeviceInterface::Sane);

    // deviceList gives the names shown to the user, each with its id appended in parentheses, so
    // the two same-named devices can be told apart.
    const auto shown = deviceList(backend);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].name, "Noname frontend-tester (test:0)");
    EXPECT_EQ(shown[1].name, "Noname frontend-tester (test:1)");
}

TEST_F(SaneTest, OffersTheStandardOptionsWithTheirConstraints) {
    auto device = open("test:0");
    ASSERT_TRUE(device);
    const auto options = device->options();
    const ScanOption* mode = find(options, kOptionMode);
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->constraint, ScanOption::Constraint::StringList);
    // Gray and 50 dpi are the values resetTestOptions set.
    EXPECT_EQ(mode->text, "Gray");
    EXPECT_NE(std::find(mode->strings.begin(), mode->strings.end(), "Color"), mode->strings.end());
    const ScanOption* resolution = find(options, kOptionResolution);
    ASSERT_TRUE(resolution);
    EXPECT_EQ(resolution->constraint, ScanOption::Constraint::Range);
    EXPECT_EQ(resolution->number, 50);
    EXPECT_EQ(resolution->unit, ScanOption::Unit::Dpi);
    const ScanOption* brx = find(options, kOptionBottomRightX);
    ASSERT_TRUE(brx);
    EXPECT_EQ(brx->max, 200);
    EXPECT_EQ(brx->unit, ScanOption::Unit::Mm);
    EXPECT_TRUE(find(options, kOptionSource));
}

TEST_F(SaneTest, ModeChangeReloadsOptionsAndActivatesThreePass) {
    auto device = open("test:0");
    ASSERT_TRUE(device);
    // three-pass exists in Gray but is inactive there.
    EXPECT_FALSE(find(device->options(), "three-pass")->active);
    const SetOutcome outcome =
        device->setOption(find(device->options(), kOptionMode)->index, std::string("Color"));
    EXPECT_TRUE(outcome.ok);
    // The mode change asks for a reload, and options() read afterwards shows three-pass active.
    EXPECT_TRUE(outcome.reloadOptions);
    EXPECT_TRUE(find(device->options(), "three-pass")->active);
}

TEST_F(SaneTest, RefusesValuesOutsideTheConstraint) {
    auto device = open("test:0");
    ASSERT_TRUE(device);
    const SetOutcome outcome =
        device->setOption(find(device->options(), kOptionMode)->index, std::string("Sepia"));
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.message.empty());
    // A refused value leaves the device's mode as it was.
    EXPECT_EQ(find(device->options(), kOptionMode)->text, "Gray");
}

TEST_F(SaneTest, PagesArriveInTheirOwnKind) {
    struct Case {
        const char* mode;
        int depth;
        bool threePass;
        const char* picture;
        PixelKind kind;
        std::uint8_t everyByte; // of the pixels
    };
    const Case cases[] = {
        {"Gray", 1, false, "Solid black", PixelKind::Bw1, 0x00},
        {"Gray", 1, false, "Solid white", PixelKind::Bw1, 0xFF},
        {"Gray", 8, false, "Solid white", PixelKind::Gray8, 0xFF},
        {"Gray", 16, false, "Solid black", PixelKind::Gray16, 0x00},
        {"Color", 8, false, "Solid white", PixelKind::Rgb24, 0xFF},
        {"Color", 16, false, "Solid black", PixelKind::Rgb48, 0x00},
        {"Color", 8, true, "Solid white", PixelKind::Rgb24, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.depth) + " " + c.picture);
        auto device = open("test:0");
        ASSERT_TRUE(device);
        set(*device, kOptionMode, std::string(c.mode));
        set(*device, "depth", double(c.depth));
        set(*device, "test-picture", std::string(c.picture));
        if (c.threePass)
            set(*device, "three-pass", true);
        set(*device, kOptionBottomRightX, 25.4); // one inch by half an inch at 50 dpi
        set(*device, kOptionBottomRightY, 12.7);
        // Remembers the last progress report, whose done must equal its total once the scan
        // completes.
        std::int64_t lastDone = 0, lastTotal = 0;
        const ScanResult r = device->scan([&](std::int64_t done, std::int64_t total) {
            lastDone = done;
            lastTotal = total;
            return true;
        });
        ASSERT_EQ(r.status, ScanResult::Status::Done) << r.message;
        EXPECT_EQ(r.picture.kind(), c.kind);
        EXPECT_NEAR(r.picture.width(), 50, 1); // colour lines may lose a pixel to alignment
        // Half an inch at 50 dpi is exactly 25 lines.
        EXPECT_EQ(r.picture.height(), 25);
        EXPECT_EQ(r.picture.dpiX, 50);
        EXPECT_TRUE(allBytes(r.picture, c.everyByte));
        EXPECT_EQ(lastDone, lastTotal);
    }
}

TEST_F(SaneTest, HandScannerPageGrowsAsLinesArrive) {
    auto device = open("test:0");
    ASSERT_TRUE(device);
    set(*device, "hand-scanner", true);
    std::int64_t total = 0;
    const ScanResult r = device->scan([&](std::int64_t, std::int64_t t) {
        total = t;
        return true;
    });
    ASSERT_EQ(r.status, ScanResult::Status::Done) << r.message;
    // The hand scanner reports -1 as the total because its page height is not known in advance.
    EXPECT_EQ(total, -1);
    EXPECT_EQ(r.picture.kind(), PixelKind::Gray8);
    EXPECT_GT(r.picture.height(), 0);
}

TEST_F(SaneTest, CancelStopsTheScan) {
    auto device = open("test:0");
    ASSERT_TRUE(device);
    set(*device, "read-limit", true);
    set(*device, "read-limit-size", 64.0);
    // With reads limited to 64 bytes, the page takes many reads, so the callback is reached at
    // least three times.
    int calls = 0;
    // Returns true on the first two calls and false on the third; a count of exactly 3 shows the
    // scan stops at the first false.
    const ScanResult r = device->scan([&](std::int64_t, std::int64_t) { return ++calls < 3; });
    EXPECT_EQ(r.status, ScanResult::Status::Cancelled);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(r.picture.isEmpty());
    // The device is usable again afterwards.
    set(*device, "read-limit", false);
    // An empty ProgressFn is accepted, and the scan runs to the end.
    EXPECT_EQ(device->scan({}).status, ScanResult::Status::Done);
}

TEST_F(SaneTest, DeviceStatusesBecomeOutcomes) {
    struct Case {
        const char* status;
        ScanResult::Status outcome;
    };
    // An I/O error counts as a lost device, paper problems count as failures, and a cancel from
    // the device counts as Cancelled.
    const Case cases[] = {{"SANE_STATUS_IO_ERROR", ScanResult::Status::Lost},
                          {"SANE_STATUS_JAMMED", ScanResult::Status::Failed},
                          {"SANE_STATUS_NO_DOCS", ScanResult::Status::Failed},
                          {"SANE_STATUS_CANCELLED", ScanResult::Status::Cancelled}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        auto device = open("test:0");
        ASSERT_TRUE(device);
        set(*device, "read-return-value", std::string(c.status));
        const ScanResult r = device->scan({});
        EXPECT_EQ(r.status, c.outcome);
        EXPECT_TRUE(r.picture.isEmpty());
        if (c.outcome == ScanResult::Status::Lost) {
            // A lost device's message names that device.
            EXPECT_NE(r.message.find("Noname frontend-tester"), std::string::npos) << r.message;
        }
        if (c.outcome == ScanResult::Status::Failed) {
            EXPECT_FALSE(r.message.empty());
        }
    }
}

TEST_F(SaneTest, SettingsAreRememberedUntilTheNextOpen) {
    // Built by hand with an empty name, place 1 and id test:1.
    const DeviceEntry test1{"", 1, DeviceInterface::Sane, DeviceKind::None, "test:1"};
    std::string error;
    {
        auto device = backend.open(test1, error);
        ASSERT_TRUE(device) << error;
        set(*device, kOptionMode, std::string("Color"));
        set(*device, kOptionResolution, 75.0);
    }
    {
        // Someone else changes the device in between.
        SaneBackend elsewhere;
        auto device = elsewhere.open(test1, error);
        ASSERT_TRUE(device) << error;
        set(*device, kOptionMode, std::string("Gray"));
        set(*device, kOptionResolution, 60.0);
    }
    // Reopening through the first backend brings back Color and 75 dpi, the values this backend
    // set, and not the ones the other backend left.
    auto device = backend.open(test1, error);
    ASSERT_TRUE(device) << error;
    const auto options = device->options();
    EXPECT_EQ(find(options, kOptionMode)->text, "Color");
    EXPECT_EQ(find(options, kOptionResolution)->number, 75);
}

TEST_F(SaneTest, OpeningAMissingDeviceFails) {
    // test:9 is not among the listed devices.
    DeviceEntry gone{"Gone", 5, DeviceInterface::Sane, DeviceKind::Scanner, "test:9"};
    std::string error;
    EXPECT_FALSE(backend.open(gone, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SaneTest, ThreePassColourMatchesOnePass) {
    // Uses EXPECT_TRUE, not ASSERT_TRUE, because ASSERT needs a function returning void and this
    // lambda returns a ScanResult.
    auto scanPattern = [&](bool threePass, const char* order) {
        auto device = open("test:0");
        EXPECT_TRUE(device);
        if (!device)
            return ScanResult{};
        set(*device, kOptionMode, std::string("Color"));
        set(*device, "test-picture", std::string("Color pattern"));
        set(*device, "three-pass", threePass);
        if (threePass)
            set(*device, "three-pass-order", std::string(order));
        return device->scan({});
    };
    const ScanResult one = scanPattern(false, "");
    ASSERT_EQ(one.status, ScanResult::Status::Done) << one.message;
    bool coloured = false; // so a swap of channels would show
    for (int y = 0; y < one.picture.height() && !coloured; ++y)
        for (int x = 0; x < one.picture.width() && !coloured; ++x) {
            const std::uint8_t* px = one.picture.row(y) + 3 * x;
            // Looks for a pixel whose three channels are not all equal; on a gray page, any
            // channel order would look the same.
            coloured = px[0] != px[1] || px[1] != px[2];
        }
    ASSERT_TRUE(coloured);
    for (const char* order : {"RGB", "BGR", "GRB"}) {
        const ScanResult three = scanPattern(true, order);
        ASSERT_EQ(three.status, ScanResult::Status::Done) << order << ": " << three.message;
        // Every order must give exactly the one-pass picture.
        EXPECT_TRUE(three.picture == one.picture) << order;
    }
}
