/*
 * Builds a modal settings window from a scan device's option list and runs the scan on a worker
 * thread. rebuild() reads device_.options() and lays out editors in three parts: the basic options
 * in a fixed order, a "Scan area" group, and everything else in a collapsible scroll area grouped
 * by the device's Group options. Each editor sends changes through apply() to device_.setOption(),
 * which may ask for a deferred rebuild. startScan() starts a thread whose progress callback writes
 * atomics; poll() reads them every 40 ms and calls finishScan() to join the thread and close or
 * rebuild the window. scanning() is true from thread start until that join.
 */
#include "image/scan/widgets/ScanDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace qm::scan {
namespace {

// Dynamic property on each editor holding its option's index, so rebuild() can find the matching
// new editor and give back focus after the old widgets are deleted.
const char* const kOptionProperty = "qmScanOption";

// Shown at the top, in this order, where the device has them.
const char* const kBasicOptions[] = {kOptionSource,     kOptionMode,    "depth",
                                     kOptionResolution, "x-resolution", "y-resolution"};
// The four corners of the scan area, shown in their own "Scan area" group; options named in either
// list are left out of the "More settings" part.
const char* const kAreaOptions[] = {kOptionTopLeftX, kOptionTopLeftY, kOptionBottomRightX,
                                    kOptionBottomRightY};

// The suffix starts with a space so it can be appended straight after a number or set on a spin
// box; units not listed get no suffix.
QString unitSuffix(ScanOption::Unit unit) {
    switch (unit) {
    case ScanOption::Unit::Pixel:
        return QStringLiteral(" px");
    case ScanOption::Unit::Bit:
        return QStringLiteral(" bit");
    case ScanOption::Unit::Mm:
        return QStringLiteral(" mm");
    case ScanOption::Unit::Dpi:
        return QStringLiteral(" dpi");
    case ScanOption::Unit::Percent:
        return QStringLiteral(" %");
    case ScanOption::Unit::Microsecond:
        return QStringLiteral(" \u00b5s");
    default:
        return {};
    }
}

// Fixed values keep up to six significant digits; every other type is rounded to the nearest
// integer, so an Int word of 299.6 with unit Dpi reads "300 dpi".
QString numberText(const ScanOption& o, double v) {
    return (o.type == ScanOption::Type::Fixed ? QString::number(v, 'g', 6)
                                              : QString::number(qint64(std::llround(v)))) +
           unitSuffix(o.unit);
}

// Decimals follow the quantisation step: quant 0.01 gives ceil(2) = 2, quant 0.25 gives ceil(0.60)
// = 1, and quant 0.000001 gives 6, clamped to 4. Steps of 1 or more give 0, and a zero or negative
// step gives 2.
int decimalsFor(const ScanOption& o) {
    if (o.quant > 0 && o.quant < 1)
        return std::clamp(int(std::ceil(-std::log10(o.quant))), 1, 4);
    return o.quant >= 1 ? 0 : 2;
}

// Works on any range of C strings, here the two option-name arrays, comparing by content against
// the std::string name.
bool isIn(const std::string& name, const auto& list) {
    return std::any_of(std::begin(list), std::end(list), [&](const char* n) { return name == n; });
}

// Inactive or non-editable options get no editor and no row at all.
bool shown(const ScanOption& o) {
    return o.active && o.isEditable();
}

} // namespace

ScanDialog::ScanDialog(ScanDevice& device, const QString& deviceName, QWidget* parent)
    : QDialog(parent), device_(device) {
    setWindowTitle(deviceName);
    // Modal, so the rest of the application waits while options are set and the page is read.
    setModal(true);
    setSizeGripEnabled(true);

    // Top-level layout of the dialog; rebuild() puts the basic part at index 0, above the toggle.
    basicLayout_ = new QVBoxLayout(this);

    moreToggle_ = new QToolButton(this);
    moreToggle_->setObjectName(QStringLiteral("moreSettings"));
    moreToggle_->setText(tr("More settings"));
    moreToggle_->setCheckable(true);
    moreToggle_->setArrowType(Qt::RightArrow);
    moreToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    moreToggle_->setAutoRaise(true);

    moreArea_ = new QScrollArea(this);
    moreArea_->setWidgetResizable(true);
    moreArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Minimum height of the scroll area, used once "More settings" is opened.
    moreArea_->setMinimumHeight(220);
    moreArea_->hide();
    // The arrow shows the open state, and adjustSize() lets the window grow or shrink with the
    // area.
    connect(moreToggle_, &QToolButton::toggled, this, [this](bool on) {
        moreToggle_->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        moreArea_->setVisible(on);
        adjustSize();
    });

    // Message line for rejected values and failed scans; hidden until showProblem() is called.
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #b00020;"));
    problem_->hide();

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    // Its room is kept while hidden, so the buttons do not jump when a scan starts.
    QSizePolicy keepRoom = progress_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    progress_->setSizePolicy(keepRoom);
    progress_->hide();

    buttons_ = new QDialogButtonBox(this);
    // Clicking "Scan" (or Enter, as the default button) starts the worker instead of accepting; in
    // this code the dialog is accepted only by finishScan() when the scan is Done.
    scanButton_ = buttons_->addButton(tr("Scan"), QDialogButtonBox::AcceptRole);
    scanButton_->setObjectName(QStringLiteral("scanButton"));
    scanButton_->setDefault(true);
    QPushButton* cancel = buttons_->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(scanButton_, &QPushButton::clicked, this, &ScanDialog::startScan);
    // Goes to the reject() override, which during a scan only asks the worker to stop.
    connect(cancel, &QPushButton::clicked, this, &ScanDialog::reject);

    basicLayout_->addWidget(moreToggle_);
    // The scroll area takes the spare height when the window is enlarged.
    basicLayout_->addWidget(moreArea_, 1);
    basicLayout_->addWidget(problem_);
    basicLayout_->addWidget(progress_);
    basicLayout_->addStretch(0);
    basicLayout_->addWidget(buttons_);

    pollTimer_ = new QTimer(this);
    // Progress is polled from the GUI thread instead of being pushed from the worker, so no widget
    // is touched off the GUI thread.
    pollTimer_->setInterval(40);
    connect(pollTimer_, &QTimer::timeout, this, &ScanDialog::poll);

    // First build: basic_ is still null here, so rebuild() inserts instead of replacing.
    rebuild();
    setMinimumWidth(380);
}

// If the dialog is destroyed mid-scan, the progress callback is made to return false and the
// thread is waited for, because it uses this object's members.
ScanDialog::~ScanDialog() {
    if (worker_.joinable()) {
        cancelRequested_ = true;
        worker_.join();
    }
}

// Rebuilds every option editor from a fresh read of the device, swaps the new widgets in for the
// old ones, and keeps the "More settings" state and the focused option.
void ScanDialog::rebuild() {
    // Cleared first, so that a change made after this point can schedule another rebuild.
    rebuildPending_ = false;
    if (scanning())
        return; // the device is busy on the worker; finishScan() rebuilds
    // Focus is remembered by option index, not by widget, because the focused widget is about to
    // be deleted.
    int focusOption = -1;
    if (QWidget* f = focusWidget(); f && f->property(kOptionProperty).isValid())
        focusOption = f->property(kOptionProperty).toInt();

    // The copy kept here is what the editors were built from; each editor also captures its own
    // copy of its option.
    options_ = device_.options();
    // Read before the swap, so an open "More settings" area stays open when it still has content.
    const bool hadMore = moreToggle_->isChecked();

    // Basic settings and the scan area, at the top.
    auto* basic = new QWidget(this);
    auto* basicBox = new QVBoxLayout(basic);
    basicBox->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The outer loop over names puts the basic rows in the list's order whatever order the device
    // reports.
    for (const char* name : kBasicOptions)
        for (const ScanOption& o : options_)
            if (o.name == name && shown(o))
                form->addRow(QString::fromStdString(o.title) + QLatin1Char(':'), editorFor(o));
    basicBox->addLayout(form);

    // The group is parented to the basic widget, so it is deleted with it on the next rebuild.
    auto* area = new QGroupBox(tr("Scan area"), basic);
    auto* areaForm = new QFormLayout(area);
    areaForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const char* name : kAreaOptions)
        for (const ScanOption& o : options_)
            if (o.name == name && shown(o))
                areaForm->addRow(QString::fromStdString(o.title) + QLatin1Char(':'), editorFor(o));
    // With no corner option shown, the empty group box is hidden.
    area->setVisible(areaForm->rowCount() > 0);
    basicBox->addWidget(area);

    // Everything else the device offers, under its own group titles.
    auto* more = new QWidget;
    auto* moreBox = new QVBoxLayout(more);
    QGroupBox* group = nullptr;
    QFormLayout* groupForm = nullptr;
    // A group that ended with no rows (all its options hidden or shown above) is deleted, which
    // also takes it out of moreBox.
    auto closeGroup = [&] {
        if (group && groupForm->rowCount() == 0)
            delete group;
        group = nullptr;
        groupForm = nullptr;
    };
    for (const ScanOption& o : options_) {
        // A Group option opens a new titled box; the options after it go in that box until the
        // next Group option.
        if (o.type == ScanOption::Type::Group) {
            closeGroup();
            group = new QGroupBox(QString::fromStdString(o.title), more);
            groupForm = new QFormLayout(group);
            moreBox->addWidget(group);
            continue;
        }
        if (!shown(o) || isIn(o.name, kBasicOptions) || isIn(o.name, kAreaOptions))
            continue;
        // Options that come before any Group option go into an untitled box.
        if (!group) {
            group = new QGroupBox(more);
            groupForm = new QFormLayout(group);
            moreBox->addWidget(group);
        }
        // A push button shows the option's title on itself, so its row has no label.
        if (o.type == ScanOption::Type::Button)
            groupForm->addRow(editorFor(o));
        else
            groupForm->addRow(QString::fromStdString(o.title) + QLatin1Char(':'), editorFor(o));
    }
    closeGroup();
    moreBox->addStretch(1);
    // The stretch always counts as one item, so a count of 1 means no group survived and the
    // toggle is hidden.
    const bool anyMore = moreBox->count() > 1;

    // Replacing in place keeps the basic part at the top of the layout; deleting the old widget
    // deletes its editors too, which is why apply() defers the rebuild.
    if (basic_) {
        basicLayout_->replaceWidget(basic_, basic);
        delete basic_;
    } else {
        basicLayout_->insertWidget(0, basic);
    }
    basic_ = basic;
    // takeWidget() hands back the previous contents, which are deleted here.
    if (QWidget* old = moreArea_->takeWidget())
        delete old;
    moreArea_->setWidget(more);
    more_ = more;
    // Wide enough for its rows: only the vertical scroll bar is ever needed.
    moreArea_->setMinimumWidth(more->sizeHint().width() +
                               moreArea_->verticalScrollBar()->sizeHint().width() +
                               2 * moreArea_->frameWidth());
    moreToggle_->setVisible(anyMore);
    // The toggle's checked state is kept even when it is hidden; the area is shown again only if
    // it was open and still has rows.
    moreArea_->setVisible(anyMore && hadMore);

    // The first visible widget whose stored index matches the remembered option gets the focus
    // back.
    if (focusOption >= 0)
        for (QWidget* w : findChildren<QWidget*>())
            if (w->property(kOptionProperty).toInt() == focusOption && w->isVisibleTo(this)) {
                w->setFocus();
                break;
            }
}

// Makes one editor widget for an option and connects its edits to apply(); each lambda holds a
// copy of the option, so it does not depend on options_ after a rebuild.
QWidget* ScanDialog::editorFor(const ScanOption& o) {
    QWidget* editor = nullptr;
    const QString tip = QString::fromStdString(o.description);
    switch (o.type) {
    case ScanOption::Type::Bool: {
        auto* box = new QCheckBox;
        box->setChecked(o.boolValue);
        // The new checked state is sent to the device as soon as the box is toggled.
        connect(box, &QCheckBox::toggled, this, [this, o](bool on) { apply(o, on); });
        editor = box;
        break;
    }
    case ScanOption::Type::Button: {
        auto* button = new QPushButton(QString::fromStdString(o.title));
        // A button option is applied with the value true; apply() always schedules a rebuild
        // afterwards.
        connect(button, &QPushButton::clicked, this, [this, o] { apply(o, true); });
        editor = button;
        break;
    }
    case ScanOption::Type::String: {
        if (o.constraint == ScanOption::Constraint::StringList) {
            auto* combo = new QComboBox;
            for (const std::string& s : o.strings)
                combo->addItem(QString::fromStdString(s));
            // Finds the device's current string among the allowed strings to preselect it.
            const auto it = std::find(o.strings.begin(), o.strings.end(), o.text);
            // A non-empty current value that is not in the list is shown as an extra last item;
            // choosing it later sends nothing, because its index equals strings.size() and fails
            // the bound check below.
            if (it == o.strings.end() && !o.text.empty()) {
                combo->addItem(QString::fromStdString(o.text)); // the device's value, off its list
                combo->setCurrentIndex(combo->count() - 1);
            } else {
                combo->setCurrentIndex(int(it - o.strings.begin()));
            }
            // activated fires only on a user choice, not on setCurrentIndex() above, so building
            // the combo sends nothing to the device.
            connect(combo, &QComboBox::activated, this, [this, o](int i) {
                if (i >= 0 && i < int(o.strings.size()))
                    apply(o, o.strings[std::size_t(i)]);
            });
            editor = combo;
        } else {
            auto* line = new QLineEdit(QString::fromStdString(o.text));
            // editingFinished fires on Return and on focus loss; the modified flag keeps unchanged
            // text from being sent again, and is reset before apply() in case apply() leads to
            // more events.
            connect(line, &QLineEdit::editingFinished, this, [this, o, line] {
                if (line->isModified()) {
                    line->setModified(false);
                    apply(o, line->text().toStdString());
                }
            });
            editor = line;
        }
        break;
    }
    case ScanOption::Type::Int:
    case ScanOption::Type::Fixed: {
        // For a word list, the word nearest the current value is preselected: with words 75, 150
        // and 300 and a value of 290, index 2. The strict comparison keeps the earlier word on a
        // tie.
        if (o.constraint == ScanOption::Constraint::WordList) {
            auto* combo = new QComboBox;
            int current = 0;
            for (std::size_t i = 0; i < o.words.size(); ++i) {
                combo->addItem(numberText(o, o.words[i]));
                if (std::abs(o.words[i] - o.number) <
                    std::abs(o.words[std::size_t(current)] - o.number))
                    current = int(i);
            }
            combo->setCurrentIndex(current);
            connect(combo, &QComboBox::activated, this, [this, o](int i) {
                if (i >= 0 && i < int(o.words.size()))
                    apply(o, o.words[std::size_t(i)]);
            });
            editor = combo;
            break;
        }
        const bool ranged = o.constraint == ScanOption::Constraint::Range;
        if (o.type == ScanOption::Type::Int) {
            auto* spin = new QSpinBox;
            // The device's range is held in doubles and clamped to the int range before
            // conversion; without a range constraint the full int range is allowed.
            spin->setRange(ranged ? int(std::max<double>(o.min, INT_MIN)) : INT_MIN,
                           ranged ? int(std::min<double>(o.max, INT_MAX)) : INT_MAX);
            // Steps below 1, such as 0.5, fall back to 1 for an integer spin box.
            spin->setSingleStep(ranged && o.quant >= 1 ? int(o.quant) : 1);
            spin->setSuffix(unitSuffix(o.unit));
            spin->setValue(int(std::llround(o.number)));
            // With keyboard tracking off, valueChanged comes on Return, focus loss or the arrows,
            // not on every typed digit, so partial numbers are not sent to the device.
            spin->setKeyboardTracking(false);
            connect(spin, &QSpinBox::valueChanged, this,
                    [this, o](int v) { apply(o, constrainNumber(o, v)); });
            editor = spin;
        } else {
            auto* spin = new QDoubleSpinBox;
            spin->setDecimals(decimalsFor(o));
            // Without a range constraint a Fixed value is limited to -32768 up to 32767.9999.
            spin->setRange(ranged ? o.min : -32768.0, ranged ? o.max : 32767.9999);
            spin->setSingleStep(ranged && o.quant > 0 ? o.quant : 1.0);
            spin->setSuffix(unitSuffix(o.unit));
            spin->setValue(o.number);
            spin->setKeyboardTracking(false);
            connect(spin, &QDoubleSpinBox::valueChanged, this,
                    [this, o](double v) { apply(o, constrainNumber(o, v)); });
            editor = spin;
        }
        break;
    }
    case ScanOption::Type::Group:
        break;
    }
    // The index is what rebuild() uses to restore focus; the object name is the option's name.
    editor->setProperty(kOptionProperty, o.index);
    editor->setObjectName(QString::fromStdString(o.name));
    if (!tip.isEmpty())
        editor->setToolTip(tip);
    return editor;
}

// Ignored while scanning, since the device is in use on the worker thread.
void ScanDialog::apply(const ScanOption& option, const OptionValue& value) {
    if (scanning())
        return;
    const SetOutcome outcome = device_.setOption(option.index, value);
    // A rejected value is reported with the device's message; an accepted one hides any earlier
    // message.
    if (!outcome.ok)
        showProblem(tr("The device did not take this value for \"%1\": %2.")
                        .arg(QString::fromStdString(option.title),
                             QString::fromStdString(outcome.message)));
    else
        problem_->hide();
    // Rebuilt later, so the editor that sent this change is not deleted under it.
    if (!outcome.ok || outcome.reloadOptions || outcome.inexact ||
        option.type == ScanOption::Type::Button)
        scheduleRebuild();
}

// Many requests within one pass of the event loop lead to a single rebuild, since rebuild() is the
// only place that clears the flag.
void ScanDialog::scheduleRebuild() {
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, &ScanDialog::rebuild);
}

void ScanDialog::showProblem(const QString& text) {
    problem_->setText(text);
    problem_->show();
}

// Locks the editors, shows a busy bar and starts the worker thread that reads the page; poll()
// then watches it.
void ScanDialog::startScan() {
    if (scanning())
        return;
    problem_->hide();
    // The editors are disabled for the whole scan; apply() also refuses changes while scanning.
    basic_->setEnabled(false);
    moreArea_->setEnabled(false);
    moreToggle_->setEnabled(false);
    scanButton_->setEnabled(false);
    // A range of 0 to 0 shows a busy bar until the device reports a total.
    progress_->setRange(0, 0);
    progress_->show();
    done_ = 0;
    // All shared state is reset before the thread starts, so poll() never sees values from an
    // earlier scan; a total of -1 means not known yet.
    total_ = -1;
    workerDone_ = false;
    result_ = {};
    cancelRequested_ = false;
    closeAfterScan_ = false;
    // The worker writes result_ only, and it is read after join() in finishScan(); the callback's
    // return value of false asks the device to stop.
    worker_ = std::thread([this] {
        result_ = device_.scan([this](std::int64_t done, std::int64_t total) {
            done_ = done;
            total_ = total;
            return !cancelRequested_;
        });
        workerDone_ = true;
    });
    pollTimer_->start();
}

// Maps the reported progress to 0 to 1000: 3,000,000 done of 12,000,000 gives 250. While the total
// is not positive the busy bar stays.
void ScanDialog::poll() {
    const std::int64_t total = total_, done = done_;
    if (total > 0) {
        progress_->setRange(0, 1000);
        progress_->setValue(int(std::min<std::int64_t>(1000, done * 1000 / total)));
    }
    // finishScan() is reached only after the worker has flagged itself done, so its join() does
    // not wait on the scan.
    if (workerDone_)
        finishScan();
}

// The timer is stopped first so poll() cannot call this twice; join() makes scanning() false,
// which reject(), apply() and rebuild() rely on.
void ScanDialog::finishScan() {
    pollTimer_->stop();
    worker_.join();
    progress_->hide();
    basic_->setEnabled(true);
    moreArea_->setEnabled(true);
    moreToggle_->setEnabled(true);
    scanButton_->setEnabled(true);
    switch (result_.status) {
    case ScanResult::Status::Done:
        // On success result_ holds the picture for scanResult() after exec().
        accept();
        return;
    case ScanResult::Status::Lost:
        // Lost and the later close go to QDialog::reject() directly, because the override would
        // overwrite result_ with Cancelled.
        QDialog::reject();
        return;
    case ScanResult::Status::Cancelled:
        break;
    case ScanResult::Status::Failed:
        showProblem(
            tr("The scan did not complete: %1.").arg(QString::fromStdString(result_.message)));
        break;
    }
    // A close asked for during the scan is carried out now; otherwise the options are read again.
    if (closeAfterScan_)
        QDialog::reject();
    else
        scheduleRebuild(); // a scan may change what the device reports
}

// Closing the window during a scan is refused for now: the scan is asked to stop, and finishScan()
// closes the window when the worker ends.
void ScanDialog::closeEvent(QCloseEvent* event) {
    if (scanning()) {
        closeAfterScan_ = true;
        cancelRequested_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Reached by "Cancel" and by Escape. Outside a scan it records a Cancelled result before closing.
void ScanDialog::reject() {
    if (scanning()) {
        // "Cancel" while reading stops the scan; the window stays for another try.
        cancelRequested_ = true;
        return;
    }
    result_ = {ScanResult::Status::Cancelled, {}, {}};
    QDialog::reject();
}

} // namespace qm::scan
