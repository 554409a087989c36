// Defined before SaneTestConfig.h so that SANE reads the sane-none configuration. With it, the
// scan command must show the no-device error and leave the form as the Snapshot found it.
#define QM_SANE_CONFIG "sane-none"
#include "SaneTestConfig.h"
#include "ScanWindowSupport.h"

#include "app/ribbon/RibbonItem.h"

#include <QAbstractButton>
#include <QMessageBox>

using namespace scantest;

namespace {} // namespace

// A computer without scanners or cameras.
TEST(ScanCommandWithoutDevices, ShowsTheErrorAndChangesNothing) {
    Form form;
    form.show();
    prepare(form);
    const Snapshot before = Snapshot::of(form);
    ShownBox box;
    // Registered before the click, so the next message box is answered and its contents recorded
    // in box.
    answerNextBox(box);
    form.dxBarLargeButtonScanClick();
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text, "No acquisition devices could be located on your computer.");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QStringList{"OK"});
    expectUnchanged(before, form);
}
