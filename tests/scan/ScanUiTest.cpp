/*
 * Tests the scan dialogs and ScanAcquirer. DeviceSelectDialog is checked for its layout and
 * selection. ScanAcquirer runs over StandInBackend and StandInDevice, which hand out prepared
 * devices and results and record what was opened, set and scanned. ScanDialog runs over SANE's
 * test device to check its option widgets and its scan on a worker. Dialogs are driven by handlers
 * given to whenModal before the call that opens them, and message boxes by answerNextBox.
 */
#include "SaneTestConfig.h"

#include "base/Error.h"
#include "image/scan/SaneBackend.h"
#include "image/scan/widgets/DeviceSelectDialog.h"
#include "image/scan/widgets/ScanAcquirer.h"
#include "image/scan/widgets/ScanDialog.h"
#include "tests/support/Accessibility.h"
#include "tests/support/Modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace qm;
using namespace qm::scan;

namespace {

using qm::testing::answerNextBox;
using qm::testing::ShownBox;
using qm::testing::whenModal;

QPushButton* okButton(QDialog* d) {
    return d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

// A device that hands over what the test prepared.
class StandInDevice : public ScanDevice {
public:
    // Returns a copy of options_, which is empty unless a case fills it.
    std::vector<ScanOption> options() override { return options_; }
    SetOutcome setOption(int index, const OptionValue& value) override {
        // Records each call and always reports success, without asking for a reload.
        sets.push_back({index, value});
        return {true, false, false, {}};
    }
    ScanResult scan(const ProgressFn& progress) override {
        // Counted through the shared pointer, so the count can be read after the device is gone.
        ++*scans;
        // Reports one step of one; a false answer cancels before any prepared result is used.
        if (progress && !progress(1, 1))
            return {ScanResult::Status::Cancelled, {}, {}};
        // Results go out in the order they were given; once they run out, a default ScanResult is
        // returned.
        ScanResult r = results.empty() ? ScanResult{} : results.front();
        if (!results.empty())
            results.erase(results.begin());
        return r;
    }

    std::vector<ScanOption> options_;
    std::vector<ScanResult> results;
    std::vector<std::pair<int, OptionValue>> sets;
    // A case copies this pointer before the device is moved into the backend and on to the
    // acquirer, which destroys the device.
    std::shared_ptr<int> scans = std::make_shared<int>(0); // outlives the device
};

class StandInBackend : public ScanBackend {
public:
    std::vector<DeviceEntry> devices() override { return list; }
    std::unique_ptr<ScanDevice> open(const DeviceEntry& device, std::string& error) override {
        // Every attempt is recorded, failed ones too.
        opened.push_back(device.id);
        // With no device prepared, open fails with "busy". A prepared device serves only one open,
        // because it is moved out and next becomes null.
        if (!next) {
            error = "busy";
            return nullptr;
        }
        return std::move(next);
    }

    // Scanner B comes first here and camera A, with a lower-case initial, second; the cases below
    // expect camera A to be listed first.
    std::vector<DeviceEntry> list{{"Scanner B", 0, DeviceInterface::Sane, DeviceKind::Scanner, "b"},
                                  {"camera A", 1, DeviceInterface::Sane, DeviceKind::Camera, "a"}};
    std::unique_ptr<StandInDevice> next;
    std::vector<std::string> opened;
};

Picture grayPage() {
    Picture p(8, 4, PixelKind::Gray8);
    // One byte is set, so a blank page of the same size does not compare equal.
    p.mutableRow(0)[0] = 42;
    return p;
}

ScanResult done(Picture p) {
    return {ScanResult::Status::Done, std::move(p), {}};
}

} // namespace

TEST(DeviceSelectDialog, LooksAsDesignedAndFollowsItsSize) {
    // Kinds Camera, Scanner and None, in that order, so their icons can be compared.
    DeviceSelectDialog dialog({{"camera A", 1, DeviceInterface::Sane, DeviceKind::Camera, "a"},
                               {"Scanner B", 0, DeviceInterface::Sane, DeviceKind::Scanner, "b"},
                               {"Plain", 2, DeviceInterface::Sane, DeviceKind::None, "c"}},
                              nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Select Acquire Device");
    EXPECT_EQ(dialog.size(), QSize(314, 266));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(qm::testing::unnamedControls(&dialog), std::vector<std::string>());
    EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Select an acquisition device:");
    auto* list = dialog.findChild<QListWidget*>();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "camera A");
    // Cameras get the camera icon; scanners and plain devices the scanner icon.
    const auto image = [&](int row) { return list->item(row)->icon().pixmap(24).toImage(); };
    EXPECT_FALSE(image(0).isNull());
    EXPECT_NE(image(0), image(1));
    EXPECT_EQ(image(1), image(2));

    auto* ok = okButton(&dialog);
    auto* cancel = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_TRUE(ok->isDefault());
    // OK is enabled only while a row is selected.
    EXPECT_FALSE(ok->isEnabled()); // nothing selected yet
    list->setCurrentRow(1);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.selectedRow(), 1);
    list->clearSelection();
    EXPECT_FALSE(ok->isEnabled());

    // Larger: the list grows, the buttons keep to the bottom right corner.
    dialog.resize(500, 420);
    // Lets the layout apply the new size before the geometries are read.
    QApplication::processEvents();
    const QRect listBox = list->geometry();
    // The button rectangles are mapped into dialog coordinates, since the buttons sit inside the
    // button box.
    const QRect okBox(ok->mapTo(&dialog, QPoint(0, 0)), ok->size());
    const QRect cancelBox(cancel->mapTo(&dialog, QPoint(0, 0)), cancel->size());
    EXPECT_GT(listBox.width(), 400);
    EXPECT_GT(listBox.height(), 300);
    // The buttons must end within 30 pixels of the right and bottom edges after the resize.
    EXPECT_GT(cancelBox.right(), 500 - 30);
    EXPECT_GT(okBox.bottom(), 420 - 30);
    EXPECT_LT(okBox.left(), cancelBox.left());
    EXPECT_GT(okBox.left(), 250);
}

TEST(ScanAcquirer, NoDevicesShowsTheErrorAndChangesNothing) {
    StandInBackend backend;
    backend.list.clear();
    ScanAcquirer acquirer(backend);
    ShownBox box;
    answerNextBox(box);
    // With an empty list, selectDevice fails after the error box, and no device becomes current.
    EXPECT_FALSE(acquirer.selectDevice(nullptr));
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text, "No acquisition devices could be located on your computer.");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QStringList{"OK"});
    EXPECT_FALSE(acquirer.currentDevice());
}

TEST(ScanAcquirer, ChoiceIsKeptAndOfferedAgain) {
    StandInBackend backend;
    ScanAcquirer acquirer(backend);

    // Cancel, then Esc: nothing chosen.
    whenModal<DeviceSelectDialog>([](DeviceSelectDialog* d) {
        d->findChild<QListWidget*>()->setCurrentRow(0);
        // Selecting a row and then pressing Cancel still chooses nothing.
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(acquirer.selectDevice(nullptr));
    whenModal<DeviceSelectDialog>(
        [](DeviceSelectDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_FALSE(acquirer.selectDevice(nullptr));
    EXPECT_FALSE(acquirer.currentDevice());

    // camera A sorts first; choose it.
    QStringList shown;
    whenModal<DeviceSelectDialog>([&](DeviceSelectDialog* d) {
        auto* list = d->findChild<QListWidget*>();
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        // No row is preselected before the first choice.
        EXPECT_EQ(d->selectedRow(), -1);
        list->setCurrentRow(0);
        okButton(d)->click();
    });
    EXPECT_TRUE(acquirer.selectDevice(nullptr));
    EXPECT_EQ(shown, (QStringList{"camera A", "Scanner B"}));
    ASSERT_TRUE(acquirer.currentDevice());
    EXPECT_EQ(acquirer.currentDevice()->id, "a");
    // The kept entry is the backend's own, place 1 included.
    EXPECT_EQ(acquirer.currentDevice()->place, 1);

    // The next time it is selected already; cancelling keeps it current.
    int preselected = -2;
    whenModal<DeviceSelectDialog>([&](DeviceSelectDialog* d) {
        preselected = d->selectedRow();
        d->reject();
    });
    EXPECT_FALSE(acquirer.selectDevice(nullptr));
    // The chosen device is preselected at its sorted row, 0.
    EXPECT_EQ(preselected, 0);
    EXPECT_EQ(acquirer.currentDevice()->id, "a");

    // Closing the window counts as Cancel.
    whenModal<DeviceSelectDialog>([](DeviceSelectDialog* d) {
        d->findChild<QListWidget*>()->setCurrentRow(1);
        // Closing after selecting row 1 leaves camera A current.
        d->close();
    });
    EXPECT_FALSE(acquirer.selectDevice(nullptr));
    EXPECT_EQ(acquirer.currentDevice()->id, "a");
}

TEST(ScanAcquirer, AcquireOutcomes) {
    StandInBackend backend;
    ScanAcquirer acquirer(backend);
    whenModal<DeviceSelectDialog>([](DeviceSelectDialog* d) {
        // Row 1 in sorted order is Scanner B, with id b.
        d->findChild<QListWidget*>()->setCurrentRow(1);
        okButton(d)->click();
    });
    ASSERT_TRUE(acquirer.selectDevice(nullptr));

    // A device that cannot be opened: before any scan window, an error naming the
    // device and the backend's reason.
    try {
        // next is still null, so the backend's open fails and acquire throws before any scan
        // dialog is shown.
        acquirer.acquire(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The message joins the device's name and the backend's reason.
        EXPECT_STREQ(e.what(), "The device \"Scanner B\" cannot be opened (busy)");
    }
    EXPECT_EQ(backend.opened, std::vector<std::string>{"b"});

    // Scan gives the picture as it came.
    backend.next = std::make_unique<StandInDevice>();
    backend.next->results = {done(grayPage())};
    whenModal<ScanDialog>([](ScanDialog* d) { d->findChild<QPushButton*>("scanButton")->click(); });
    auto picture = acquirer.acquire(nullptr);
    ASSERT_TRUE(picture);
    // The picture comes back exactly as in the device's result.
    EXPECT_EQ(*picture, grayPage());

    // Cancel in the scan dialog: nothing.
    backend.next = std::make_unique<StandInDevice>();
    whenModal<ScanDialog>(
        [](ScanDialog* d) { d->findChild<QPushButton*>("cancelButton")->click(); });
    EXPECT_FALSE(acquirer.acquire(nullptr));

    // A failed scan is shown in the dialog, which stays for another try.
    backend.next = std::make_unique<StandInDevice>();
    // Copied before the device is moved, since the acquirer destroys it.
    const std::shared_ptr<int> scans = backend.next->scans;
    backend.next->results = {{ScanResult::Status::Failed, {}, "Document feeder jammed"},
                             done(grayPage())};
    QString problem;
    whenModal<ScanDialog>([&](ScanDialog* d) {
        d->findChild<QPushButton*>("scanButton")->click();
        // The scan runs on a worker, so the handler waits for it to end before reading the dialog.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d->scanning(); }, 10000));
        // Lets the dialog show the problem label before it is read.
        QApplication::processEvents();
        auto* label = d->findChild<QLabel*>("problem");
        problem = label->isVisible() ? label->text() : QString();
        // A second click after the failure; the device's second result, a page, closes the dialog.
        d->findChild<QPushButton*>("scanButton")->click();
    });
    picture = acquirer.acquire(nullptr);
    EXPECT_TRUE(problem.contains("Document feeder jammed")) << problem.toStdString();
    EXPECT_TRUE(picture);
    // Both prepared results were used: one failure and then one page.
    EXPECT_EQ(*scans, 2);

    // A device that goes away: a clear error for the application to report.
    backend.next = std::make_unique<StandInDevice>();
    backend.next->results = {
        {ScanResult::Status::Lost, {}, "The connection to the device \"camera A\" was lost"}};
    whenModal<ScanDialog>([](ScanDialog* d) { d->findChild<QPushButton*>("scanButton")->click(); });
    try {
        acquirer.acquire(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("camera A"), std::string::npos);
    }
}

// The scan dialog over SANE's test device.
class SaneDialogTest : public ::testing::Test {
protected:
    // Turns read-delay off, so scans here are quick unless a case turns it back on.
    void SetUp() override {
        const auto list = backend.devices();
        ASSERT_FALSE(list.empty());
        std::string error;
        device = backend.open(list[0], error);
        ASSERT_TRUE(device) << error;
        set(kOptionMode, std::string("Gray"));
        set("depth", 8.0);
        set("read-delay", false);
        set(kOptionResolution, 50.0);
    }
    // ASSERT_TRUE returns only from this helper, and an unknown name adds a failure.
    void set(const std::string& name, const OptionValue& value) {
        for (const ScanOption& o : device->options())
            if (o.name == name) {
                ASSERT_TRUE(device->setOption(o.index, value).ok) << name;
                return;
            }
        ADD_FAILURE() << name;
    }

    SaneBackend backend;
    std::unique_ptr<ScanDevice> device;
};

TEST_F(SaneDialogTest, BuiltFromTheDeviceOptions) {
    ScanDialog dialog(*device, "Noname frontend-tester");
    dialog.show();
    auto* mode = dialog.findChild<QComboBox*>("mode");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->currentText(), "Gray");
    EXPECT_TRUE(dialog.findChild<QComboBox*>("source"));
    auto* resolution = dialog.findChild<QDoubleSpinBox*>("resolution"); // fixed point in SANE
    ASSERT_TRUE(resolution);
    // The range 1 to 1200 and the value 50 come from the device's resolution option.
    EXPECT_EQ(resolution->minimum(), 1);
    EXPECT_EQ(resolution->maximum(), 1200);
    EXPECT_EQ(resolution->value(), 50);
    for (const char* name : {"tl-x", "tl-y", "br-x", "br-y"})
        EXPECT_TRUE(dialog.findChild<QWidget*>(name)) << name;
    // Inactive in gray: not offered.
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("three-pass"));

    // Colour makes it active; the dialog follows after the device asks for a reload.
    const int color = mode->findText("Color");
    ASSERT_GE(color, 0);
    mode->setCurrentIndex(color);
    // setCurrentIndex alone does not emit activated, so the case emits it as a user's pick would.
    emit mode->activated(color);
    // The new checkbox is not there right after the emit, so the case waits for the rebuild that
    // follows the reload request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.findChild<QCheckBox*>("three-pass"); }, 10000));
    // Looked up again, as the rebuild may have replaced the earlier widgets.
    EXPECT_EQ(dialog.findChild<QComboBox*>("mode")->currentText(), "Color");

    EXPECT_EQ(qm::testing::unnamedControls(&dialog), std::vector<std::string>());

    // Typing past the range is impossible; a value off the grid is snapped before it is set.
    resolution = dialog.findChild<QDoubleSpinBox*>("resolution");
    // QDoubleSpinBox clamps setValue to its maximum.
    resolution->setValue(5000);
    EXPECT_EQ(resolution->value(), 1200);
}

TEST_F(SaneDialogTest, ScanReadsOnAWorkerAndCancelReturnsToTheDialog) {
    // A slow page: a few megabytes, each piece held back 50 ms.
    set(kOptionResolution, 600.0);
    set("read-delay", true);
    set("read-delay-duration", 50000.0);

    ScanDialog dialog(*device, "Noname frontend-tester");
    dialog.show();
    // startScan returns while the page is still being read, so scanning() is already true.
    dialog.startScan();
    EXPECT_TRUE(dialog.scanning());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog.findChild<QProgressBar*>("progress")->isVisible(); }, 10000));
    // Scan stays disabled while a page is being read.
    EXPECT_FALSE(dialog.findChild<QPushButton*>("scanButton")->isEnabled());
    dialog.findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.scanning(); }, 10000));
    // Cancel stops the scan but keeps the dialog open for another try.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.findChild<QPushButton*>("scanButton")->isEnabled());
    EXPECT_EQ(dialog.scanResult().status, ScanResult::Status::Cancelled);

    // Closing the window while a page is read stops the scan, then closes.
    dialog.startScan();
    ASSERT_TRUE(dialog.scanning());
    // Closing during a read must cancel the scan first, then close the dialog as rejected.
    dialog.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.scanResult().status, ScanResult::Status::Cancelled);
    // Shown again, so the last part starts from an open dialog.
    dialog.show();

    // Without the delay, the page comes in and the dialog closes with it.
    set("read-delay", false);
    set(kOptionResolution, 50.0);
    dialog.startScan();
    // A completed page closes the dialog as accepted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.scanResult().status, ScanResult::Status::Done);
    EXPECT_EQ(dialog.scanResult().picture.kind(), PixelKind::Gray8);
}
