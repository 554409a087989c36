/*
 * Modal picker showing the entries as an icon list; the caller reads selectedRow() after exec()
 * and indexes entries() with it. OK stays enabled only while a row is selected, and the dialog
 * centres itself on the screen when first shown.
 */
#include "image/scan/widgets/DeviceSelectDialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qm::scan {

QIcon deviceIcon(DeviceKind kind) {
    return QIcon(kind == DeviceKind::Camera ? QStringLiteral(":/scan/camera.svg")
                                            : QStringLiteral(":/scan/scanner.svg"));
}

DeviceSelectDialog::DeviceSelectDialog(std::vector<DeviceEntry> entries, const DeviceEntry* current,
                                       QWidget* parent)
    : QDialog(parent), entries_(std::move(entries)) {
    setWindowTitle(tr("Select Acquire Device"));
    setModal(true);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Select an acquisition device:"), this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("deviceList"));
    list_->setAccessibleName(tr("Acquisition devices"));
    label->setBuddy(list_);
    list_->setIconSize(QSize(24, 24));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    label->setBuddy(list_);
    // One row per entry in entries_ order, so a row number is also an index into entries_.
    for (const DeviceEntry& e : entries_)
        new QListWidgetItem(deviceIcon(e.kind), QString::fromStdString(e.name), list_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Plain text buttons, as in the scan dialog and the message boxes.
    for (auto [which, text] : {std::pair{QDialogButtonBox::Ok, tr("OK")},
                               std::pair{QDialogButtonBox::Cancel, tr("Cancel")}}) {
        buttons_->button(which)->setText(text);
        buttons_->button(which)->setIcon(QIcon());
    }
    buttons_->button(QDialogButtonBox::Ok)->setDefault(true);

    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons_, 0, Qt::AlignRight);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemSelectionChanged, this, &DeviceSelectDialog::updateOk);
    // Activating an item accepts only when a row is selected, the same rule as for OK.
    connect(list_, &QListWidget::itemActivated, this, [this] {
        if (selectedRow() >= 0)
            accept();
    });

    // Compares interface and id only, ignoring place and the shown name; the first match is
    // selected, and with no match nothing is.
    if (current) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const DeviceEntry& e = entries_[i];
            if (e.iface == current->iface && e.id == current->id) {
                list_->setCurrentRow(int(i));
                break;
            }
        }
    }
    // With no match no selection signal fires, so OK is disabled here.
    updateOk();
    resize(kClientWidth, kClientHeight);
}

// Uses the selection rather than the current item, since a row can be current without being
// selected.
int DeviceSelectDialog::selectedRow() const {
    const auto selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.first());
}

void DeviceSelectDialog::updateOk() {
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(selectedRow() >= 0);
}

// Placement waits for the show event because the frame geometry is known then; placed_ keeps a
// later re-show from moving the dialog back.
void DeviceSelectDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    // Centred on the screen, not on the main window.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace qm::scan
