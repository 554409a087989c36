/*
 * Turns an ItemDef table entry into a live command item, along with helpers that map stored key
 * codes to key combinations, strip accelerator marks from captions, map picture indexes to SVG
 * resource icons and build tooltips from hint and shortcut. Each RibbonItem owns a QAction that
 * mirrors its text, icon, tooltip, status tip and enabled flag, and whose trigger goes through
 * click. Buttons and menus therefore share a single enabled check. Choice items also own a list of
 * checkable actions; setChoices rebuilds that list and emits choicesChanged so that menus can add
 * the new entries again.
 */
#include "app/ribbon/RibbonItem.h"

#include <QAction>
#include <QSignalBlocker>

#include <array>

namespace qm::ribbon {

QKeyCombination keyFromStoredCode(int code) {
    if (code == 0)
        return QKeyCombination();
    // Each modifier bit is tested on its own, so any mix of them combines, and bits outside these
    // three and the low byte are ignored; for example 0x4000 with the low byte 0x4F gives Ctrl+O.
    Qt::KeyboardModifiers mods;
    if (code & 0x2000)
        mods |= Qt::ShiftModifier;
    if (code & 0x4000)
        mods |= Qt::ControlModifier;
    if (code & 0x8000)
        mods |= Qt::AltModifier;
    // Letters and digits share their codes with Qt's keys.
    return QKeyCombination(mods, Qt::Key(code & 0xFF));
}

QString plainCaption(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An '&' with a character after it is skipped and that character is copied as is, so "&&"
        // yields one '&'; a trailing '&' is dropped by the continue branch.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        else if (caption[i] == u'&')
            continue;
        out += caption[i];
    }
    return out;
}

namespace {
constexpr std::array<const char*, kPictureCount> kPictureFiles = {
    "copy-to-clipboard", "contrast",     "eraser",        "open",
    "picture",           "zoom-in",      "zoom-out",      "copy-text",
    "export-word",       "scan",         "crop",          "rotate-acw",
    "rotate-cw",         "sharpen",      "remove-breaks", "ocr",
    "fit-width",         "fit-image",    "save-text",     "selection",
    "clear-text",        "clear-select", "tour",          "help",
    "homepage",          "redo",         "undo",          "all-pages",
    "searchable-pdf",
};
} // namespace

QString picturePath(int index) {
    // Out-of-range indexes, including the -1 that ItemDef uses for no picture, give an empty path,
    // which picture turns into a null icon.
    if (index < 0 || index >= kPictureCount)
        return {};
    // The resource name is the index padded to two digits followed by the file stem; for example,
    // index 5 gives ":/icons/05-zoom-in.svg".
    return QStringLiteral(":/icons/%1-%2.svg")
        .arg(index, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(kPictureFiles[size_t(index)]));
}

QIcon picture(int index) {
    const QString path = picturePath(index);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QString toolTipOf(const RibbonItem* item) {
    QString tip = item->hint();
    if (tip.isEmpty())
        tip = item->plainCaption();
    // An empty combination means no shortcut, so nothing is appended; otherwise the key is added
    // in the platform's native text, as in "Open (Ctrl+O)".
    if (item->shortcut() != QKeyCombination())
        tip += QStringLiteral(" (%1)").arg(
            QKeySequence(item->shortcut()).toString(QKeySequence::NativeText));
    return tip;
}

RibbonItem::RibbonItem(const ItemDef& def, QObject* parent)
    : QObject(parent), def_(def), caption_(QString::fromUtf8(def.caption)),
      hint_(def.hint ? QString::fromUtf8(def.hint) : QString()),
      shortcut_(keyFromStoredCode(def.shortcut)), action_(new QAction(this)) {
    setObjectName(name());
    action_->setObjectName(name());
    action_->setText(caption_);
    action_->setIcon(icon());
    action_->setToolTip(toolTipOf(this));
    action_->setStatusTip(hint_);
    // Triggering the action goes through click, so a disabled item stays silent even when a menu
    // entry fires it.
    connect(action_, &QAction::triggered, this, &RibbonItem::click);
}

QString RibbonItem::plainCaption() const {
    return ribbon::plainCaption(caption_);
}

QString RibbonItem::description() const {
    return def_.description ? QString::fromUtf8(def_.description) : QString();
}

QIcon RibbonItem::icon() const {
    return picture(def_.picture);
}

void RibbonItem::setHint(const QString& hint) {
    if (hint == hint_)
        return;
    hint_ = hint;
    action_->setToolTip(toolTipOf(this));
    action_->setStatusTip(hint_);
    emit changed();
}

void RibbonItem::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    action_->setEnabled(enabled);
    emit changed();
}

void RibbonItem::setChoices(const QStringList& labels) {
    // The old entry actions are deleted before the new ones are built, and Qt drops a deleted
    // action from every widget that shows it; the closing choicesChanged lets buttons refill their
    // menus.
    qDeleteAll(choices_);
    choices_.clear();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto* entry = new QAction(labels[i], this);
        entry->setCheckable(true);
        const int index = int(i);
        // The index is captured by value for each entry, so every toggle reports its own position
        // in the list.
        connect(entry, &QAction::toggled, this,
                [this, index](bool chosen) { emit choiceToggled(index, chosen); });
        choices_.append(entry);
    }
    emit choicesChanged();
}

void RibbonItem::setChosen(int index, bool chosen) {
    if (index < 0 || index >= choices_.size())
        return;
    // Blocking the entry's signals keeps toggled, and with it choiceToggled, from firing, so a
    // mark set by code is not taken as the user's choice; indexes outside the list are ignored.
    const QSignalBlocker quiet(choices_[index]);
    choices_[index]->setChecked(chosen);
}

void RibbonItem::click() {
    if (enabled_)
        emit clicked();
}

} // namespace qm::ribbon
