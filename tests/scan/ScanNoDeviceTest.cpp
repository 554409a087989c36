#define QM_SANE_CONFIG "sane-none"
#include "SaneTestConfig.h"
#include "ScanWindowSupport.h"

#include "app/ribbon/RibbonItem.h"

#include <QAbstractButton>
#include <QMessageBox>

using namespace scantest;

namespace {
[[maybe_unused]] auto* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
} // namespace

// A computer without scanners or cameras.
TEST(ScanCommandWithoutDevices, ShowsTheErrorAndChangesNothing) {
    Form form;
    form.show();
    prepare(form);
    const Snapshot before = Snapshot::of(form);
    QString title, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        box->button(QMessageBox::Ok)->click();
    });
    form.dxBarLargeButtonScanClick();
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(text, "No acquisition devices could be located on your computer.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QStringList{"OK"});
    expectUnchanged(before, form);
}
