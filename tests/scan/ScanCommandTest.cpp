/*
 * Drives the application's scan command on a Form with SANE's test backend. Handlers given to
 * whenModal before dxBarLargeButtonScanClick choose a device in DeviceSelectDialog and set up or
 * cancel the ScanDialog. Each case then checks the picture and the form's state. SetUp takes a
 * Snapshot first, so a cancelled or failed command can be checked with expectUnchanged.
 */
#include "SaneTestConfig.h"
#include "ScanWindowSupport.h"

#include "app/ribbon/ItemNames.h"
#include "app/ribbon/RibbonItem.h"
#include "base/Error.h"
#include "image/scan/SaneBackend.h"
#include "image/scan/widgets/DeviceSelectDialog.h"
#include "image/scan/widgets/ScanDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

namespace names = qm::ribbon::names;

using namespace qm;
using namespace qm::scan;
using namespace scantest;

namespace {

void chooseDevice(int row) {
    // Registered before the command runs, so it acts on the next DeviceSelectDialog: it selects
    // the row and clicks OK.
    whenModal<DeviceSelectDialog>([row](DeviceSelectDialog* d) {
        d->findChild<QListWidget*>()->setCurrentRow(row);
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
}

// Picks a value in one of the scan dialog's lists as the user would.
void pick(ScanDialog* d, const char* option, const QString& text) {
    QApplication::processEvents(); // a pending rebuild first
    // The control is looked up by object name, which the cases expect to be the option's name.
    auto* combo = d->findChild<QComboBox*>(option);
    ASSERT_TRUE(combo) << option;
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << option << " " << text.toStdString();
    combo->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted here to make the dialog react as it would to a user's pick.
    emit combo->activated(i);
    // Lets the dialog handle the change, including any rebuild, before the next pick.
    QApplication::processEvents();
}

void scanWith(std::function<void(ScanDialog*)> setUp) {
    whenModal<ScanDialog>([setUp](ScanDialog* d) {
        setUp(d);
        d->findChild<QPushButton*>("scanButton")->click();
    });
}

// The test backend keeps its settings for the whole process; put back what a test changed.
void resetTestDevice() {
    // A fresh backend opens test:0 and sets read-return-value back to Default; the other options
    // are left as they are.
    SaneBackend backend;
    std::string error;
    auto device = backend.open({"", 0, DeviceInterface::Sane, DeviceKind::None, "test:0"}, error);
    ASSERT_TRUE(device) << error;
    for (const ScanOption& o : device->options())
        if (o.name == "read-return-value")
            device->setOption(o.index, std::string("Default"));
}

class ScanCommand : public ::testing::Test {
protected:
    void SetUp() override {
        form.show();
        prepare(form);
        // Taken after prepare, so it records the state each case starts from.
        before = Snapshot::of(form);
    }
    Form form;
    Snapshot before;
};

} // namespace

TEST_F(ScanCommand, IsEnabledOnTheRibbon) {
    EXPECT_TRUE(form.item(names::dxBarLargeButtonScan).isEnabled());
    EXPECT_TRUE(before.undoEnabled); // so a scan is seen to disable them
    EXPECT_TRUE(before.redoEnabled);
}

TEST_F(ScanCommand, LineartPageKeepsItsOneBitZoomAndSelection) {
    chooseDevice(0);
    scanWith([](ScanDialog* d) {
        pick(d, "mode", "Gray");
        pick(d, "depth", "1");
        pick(d, "test-picture", "Solid white");
    });
    form.dxBarLargeButtonScanClick();

    const Picture& p = form.ImageEnVect->picture();
    ASSERT_EQ(p.kind(), PixelKind::Bw1); // not widened as a file load would
    EXPECT_EQ(p.row(0)[0], 0xFF);        // white stays white
    EXPECT_EQ(form.ImageEnVect->zoom(), 150);
    ASSERT_TRUE(form.ImageEnVect->hasSelection());
    // The expected selection is clamped to the page, because the scanned picture may be smaller
    // than the rectangle.
    EXPECT_EQ(form.ImageEnVect->selection(),
              PixelRect({20, 30, 350, 250}).clampedTo(p.width(), p.height()));
    // The scanned page starts with empty undo and redo history, which leaves both ribbon buttons
    // disabled.
    EXPECT_EQ(form.ImageEnVect->history().undoCount(), 0);
    EXPECT_EQ(form.ImageEnVect->history().redoCount(), 0);
    EXPECT_FALSE(form.item(names::dxBarLargeButtonUndo).isEnabled());
    EXPECT_FALSE(form.item(names::dxBarLargeButtonRedo).isEnabled());
    EXPECT_EQ(
        form.dxStatusBarPanel->text(),
        QStringLiteral(" Height: %1 pixels  Width: %2 pixels ").arg(p.height()).arg(p.width()));
    // A scan leaves the file name as it was.
    EXPECT_EQ(form.FFileName, before.fileName);
}

TEST_F(ScanCommand, GrayAndColourPagesArriveInTheirKind) {
    struct Case {
        const char* mode;
        const char* depth;
        PixelKind kind;
    };
    const Case cases[] = {{"Gray", "8", PixelKind::Gray8},
                          {"Gray", "16", PixelKind::Gray16},
                          {"Color", "8", PixelKind::Rgb24},
                          {"Color", "16", PixelKind::Rgb48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.depth);
        // Each case goes through both dialogs again, since every run of the command opens them.
        chooseDevice(0);
        scanWith([c](ScanDialog* d) {
            pick(d, "mode", c.mode);
            pick(d, "depth", c.depth);
        });
        form.dxBarLargeButtonScanClick();
        EXPECT_EQ(form.ImageEnVect->picture().kind(), c.kind);
    }
}

TEST_F(ScanCommand, CancelInTheSelectionWindowChangesNothing) {
    // Rejecting the selection ends the command before any scan dialog is shown.
    whenModal<DeviceSelectDialog>([](DeviceSelectDialog* d) { d->reject(); });
    form.dxBarLargeButtonScanClick();
    expectUnchanged(before, form);
    EXPECT_TRUE(form.item(names::dxBarLargeButtonScan).isEnabled());
}

TEST_F(ScanCommand, CancelInTheScanDialogChangesNothing) {
    chooseDevice(0);
    whenModal<ScanDialog>(
        [](ScanDialog* d) { d->findChild<QPushButton*>("cancelButton")->click(); });
    form.dxBarLargeButtonScanClick();
    expectUnchanged(before, form);
}

TEST_F(ScanCommand, SecondScanOffersTheDeviceChosenFirst) {
    chooseDevice(1);
    // Only closes the scan dialog; what matters is the row the next selection dialog preselects.
    whenModal<ScanDialog>([](ScanDialog* d) { d->reject(); });
    form.dxBarLargeButtonScanClick();

    int preselected = -1;
    QString name;
    whenModal<DeviceSelectDialog>([&](DeviceSelectDialog* d) {
        preselected = d->selectedRow();
        name = d->findChild<QListWidget*>()->currentItem()->text();
        d->reject();
    });
    form.dxBarLargeButtonScanClick();
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(name, "Noname frontend-tester (test:1)");
    expectUnchanged(before, form);
}

TEST_F(ScanCommand, DeviceLostMidScanIsReportedAndChangesNothing) {
    chooseDevice(0);
    // Makes the device answer reads with an I/O error, which the backend reports as a lost device.
    scanWith([](ScanDialog* d) { pick(d, "read-return-value", "SANE_STATUS_IO_ERROR"); });
    std::string message;
    try {
        form.dxBarLargeButtonScanClick();
    } catch (const Error& e) {
        message = e.what();
    }
    // Runs before the checks because the test backend keeps read-return-value for the whole
    // process, and later cases scan test:0.
    resetTestDevice();
    EXPECT_NE(message.find("Noname frontend-tester (test:0)"), std::string::npos) << message;
    EXPECT_NE(message.find("lost"), std::string::npos) << message;
    expectUnchanged(before, form);
}
