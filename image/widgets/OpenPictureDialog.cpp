/*
 * Extends the non-native file dialog with a preview pane: a zoom choice, a picture view, an info
 * label and a strip of page thumbnails. A change of the current file restarts a short single-shot
 * timer, and loadPreviewPicture() then decodes the first page and fills the info text. For files
 * with several pages it adds thumbnails one per event-loop turn, each turn checking a generation
 * counter so a new file ends the previous chain. A chosen page is loaded by pickPage(), and
 * DialogPictureOpenPrompt::ask() returns the confirmed file with that page.
 */
#include "image/widgets/OpenPictureDialog.h"

#include "base/Error.h"
#include "image/PictureRenderer.h"
#include "image/formats/LoadOperation.h"
#include "image/widgets/PictureView.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

// Side of the square thumbnails in pixels; the strip's icon size and height are derived from it.
constexpr int kThumbSize = 72;
constexpr int kMaxThumbs = 200; // pages shown in the strip
constexpr int kPreviewDelayMs =
    120; // lets the user run through a folder without decoding each file

// When set through setPictureOpenPrompt(), pictureOpenPrompt() returns this instead of the
// built-in dialog; it is never deleted here.
PictureOpenPrompt* gStandIn = nullptr;

// Palette pictures report their palette's entry count; a picture with no pixel kind reads "none".
QString colourText(const Picture& p) {
    switch (p.kind()) {
    case PixelKind::Bw1:
        return QStringLiteral("2");
    case PixelKind::Palette8:
        return QString::number(p.palette().size());
    case PixelKind::Gray8:
        return QStringLiteral("256 grays");
    case PixelKind::Gray16:
        return QStringLiteral("65536 grays");
    case PixelKind::GrayFloat32:
        return QStringLiteral("floating-point grays");
    case PixelKind::Cmyk32:
        return QStringLiteral("CMYK");
    case PixelKind::Rgb48:
        return QStringLiteral("281 trillion");
    case PixelKind::CieLab24:
        return QStringLiteral("CIELab");
    case PixelKind::Rgb24:
    case PixelKind::Rgbx32:
        return QStringLiteral("16.7 million");
    case PixelKind::None:
        break;
    }
    return QStringLiteral("none");
}

// The zoom in percent makes the longer side fill the square: a 720 x 360 picture gives min(10, 20)
// = 10 %, so a 72 x 36 image drawn 18 pixels down. Rendering goes straight into the image's rows
// at that offset, with a row stride of bytesPerLine / 4 pixels. An empty picture gives a plain
// white square.
QImage thumbnail(const Picture& p) {
    QImage img(kThumbSize, kThumbSize, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (p.isEmpty())
        return img;
    PictureRenderer r;
    r.setPicture(&p);
    const double zoom = std::min(100.0 * kThumbSize / p.width(), 100.0 * kThumbSize / p.height());
    const int w = std::clamp(int(p.width() * zoom / 100.0 + 0.5), 1, kThumbSize);
    const int h = std::clamp(int(p.height() * zoom / 100.0 + 0.5), 1, kThumbSize);
    const int x = (kThumbSize - w) / 2, y = (kThumbSize - h) / 2;
    r.render(zoom, 0, 0, w, h, reinterpret_cast<std::uint32_t*>(img.scanLine(y)) + x,
             img.bytesPerLine() / 4);
    return img;
}

} // namespace

// The static dialog is made on first call and is used whenever no other prompt is set.
PictureOpenPrompt& pictureOpenPrompt() {
    static DialogPictureOpenPrompt dialog;
    return gStandIn ? *gStandIn : dialog;
}

void setPictureOpenPrompt(PictureOpenPrompt* prompt) {
    gStandIn = prompt;
}

// Turns each entry into one Qt name filter: text "PNG files (*.png)" with patterns "*.png;*.apng"
// becomes "PNG files (*.png *.apng)".
QStringList toQtNameFilters(const std::vector<FilterEntry>& entries) {
    QStringList out;
    for (const FilterEntry& e : entries) {
        QString text = QString::fromStdString(e.text);
        const QString patterns =
            QString::fromStdString(e.patterns).split(u';', Qt::SkipEmptyParts).join(u' ');
        // Qt reads the patterns from the text's trailing brackets, split at blanks.
        const qsizetype open = text.lastIndexOf(QStringLiteral(" ("));
        // The existing bracket is cut only when the text both contains " (" and ends with ')'.
        if (open >= 0 && text.endsWith(u')'))
            text.truncate(open);
        out << text + QStringLiteral(" (") + patterns + u')';
    }
    return out;
}

// Frames read at least 1 even for a page count of 0. Alpha adds 8 to the bits per pixel and one
// byte per pixel to the memory size, so a 100 x 50 picture with alpha adds 5000 bytes.
QStringList pictureInfoLines(const Picture& p, int pageCount, qint64 fileBytes,
                             const QString& formatName) {
    const QLocale locale;
    QStringList lines;
    lines << QObject::tr("Size: %1 x %2 pixels").arg(p.width()).arg(p.height());
    lines << QObject::tr("Frames: %1").arg(std::max(1, pageCount));
    if (p.dpiX > 0 || p.dpiY > 0)
        lines << QObject::tr("Resolution: %1 x %2 dpi").arg(p.dpiX).arg(p.dpiY);
    else
        lines << QObject::tr("Resolution: not given");
    const int bpp = bitsPerPixel(p.kind()) + (p.hasAlpha() ? 8 : 0);
    lines << QObject::tr("Colours: %1; bits per pixel: %2").arg(colourText(p)).arg(bpp);
    lines << QObject::tr("File size: %1").arg(locale.formattedDataSize(fileBytes));
    const qint64 memory =
        qint64(p.byteCount()) + (p.hasAlpha() ? qint64(p.width()) * p.height() : 0);
    lines << QObject::tr("Memory size: %1").arg(locale.formattedDataSize(memory));
    lines << QObject::tr("Format: %1").arg(formatName);
    return lines;
}

OpenPictureDialog::OpenPictureDialog(QWidget* parent) : QFileDialog(parent) {
    // The Qt-drawn dialog is needed so its own widgets, the splitter and the file name edit, can
    // be found and extended below.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::AnyFile); // a typed name need not exist
    setSizeGripEnabled(true);
    const QStringList filters = toQtNameFilters(openDialogFilter());
    setNameFilters(filters);
    if (!filters.isEmpty())
        selectNameFilter(filters.first());

    pane_ = new QWidget(this);
    pane_->setObjectName("previewPane");
    auto* box = new QVBoxLayout(pane_);
    box->setContentsMargins(6, 0, 0, 0);
    zoomChoice_ = new QComboBox(pane_);
    zoomChoice_->setObjectName("previewZoom");
    zoomChoice_->setAccessibleName(tr("Preview zoom"));
    // "Fit" carries 0, which applyPreviewZoom() takes as fit the whole picture; the other items
    // carry their percentage.
    zoomChoice_->addItem(tr("Fit"), 0.0);
    for (int z : {25, 50, 100, 200})
        zoomChoice_->addItem(QStringLiteral("%1%").arg(z), double(z));
    view_ = new PictureView(pane_);
    view_->setObjectName("previewView");
    view_->setAccessibleName(tr("Preview"));
    view_->setSelectable(false);
    view_->setMinimumSize(220, 220);
    view_->installEventFilter(this); // "Fit" follows the pane's size
    auto* shadow = new QGraphicsDropShadowEffect(view_);
    shadow->setBlurRadius(10);
    shadow->setOffset(3, 3);
    shadow->setColor(QColor(0, 0, 0, 110));
    view_->setGraphicsEffect(shadow);
    info_ = new QLabel(pane_);
    info_->setObjectName("previewInfo");
    info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    strip_ = new QListWidget(pane_);
    strip_->setObjectName("pageStrip");
    strip_->setAccessibleName(tr("Pages"));
    strip_->setViewMode(QListView::IconMode);
    strip_->setFlow(QListView::LeftToRight);
    strip_->setWrapping(false);
    strip_->setMovement(QListView::Static);
    strip_->setIconSize(QSize(kThumbSize, kThumbSize));
    // Fixed height of a thumbnail plus 44 pixels for the label and scroll bar.
    strip_->setFixedHeight(kThumbSize + 44);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip_->hide();
    box->addWidget(zoomChoice_);
    box->addWidget(view_, 1);
    box->addWidget(info_);
    box->addWidget(strip_);

    // Beside the file list, inside the dialog's own splitter when it has one.
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"))) {
        splitter->addWidget(pane_);
        splitter->setStretchFactor(splitter->indexOf(pane_), 1);
    } else if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addWidget(pane_, 0, grid->columnCount(), grid->rowCount(), 1);
    }
    resize(960, 560);

    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(kPreviewDelayMs);
    connect(debounce_, &QTimer::timeout, this, &OpenPictureDialog::loadPreviewPicture);
    // Each change restarts the timer, so moving quickly through files only loads the one still
    // current after 120 ms.
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
        previewFile_ = path;
        debounce_->start();
    });
    // A typed name of an existing file is previewed too (it may be hidden by the filter).
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        // The typed text is read relative to the shown folder, and only names of existing files
        // are previewed.
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
            const QFileInfo typed(QDir(directory()).filePath(text));
            if (!text.isEmpty() && typed.isFile()) {
                previewFile_ = typed.absoluteFilePath();
                debounce_->start();
            }
        });
    }
    connect(zoomChoice_, &QComboBox::currentIndexChanged, this,
            &OpenPictureDialog::applyPreviewZoom);
    // Programmatic row changes are made with signals blocked, so this reacts only to the user;
    // picking the page already shown does nothing.
    connect(strip_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != pickedPage_)
            pickPage(row);
    });
}

OpenPictureDialog::~OpenPictureDialog() = default;

QString OpenPictureDialog::infoText() const {
    return info_->text();
}

// Loads the preview at once and drops any pending delayed load.
void OpenPictureDialog::showPreview(const QString& fileName) {
    previewFile_ = fileName;
    debounce_->stop();
    loadPreviewPicture();
}

// Raising the generation makes every queued thumbnail callback from the previous file return
// without doing anything.
void OpenPictureDialog::loadPreviewPicture() {
    ++generation_;
    pickedPage_ = 0;
    pageCount_ = 0;
    // The strip is cleared with signals blocked, so currentRowChanged cannot call pickPage()
    // during the reset.
    strip_->blockSignals(true);
    strip_->clear();
    strip_->blockSignals(false);
    strip_->hide();
    const QFileInfo fi(previewFile_);
    // An empty path, a folder or a missing file gives an empty view and no info text.
    if (previewFile_.isEmpty() || !fi.isFile()) {
        view_->setPicture(Picture());
        info_->clear();
        return;
    }
    const std::string name = previewFile_.toLocal8Bit().toStdString();
    LoadOutcome out;
    try {
        // A load that throws leaves the view empty and shows the exception's message in place of
        // the info text.
        out = loadPictureFile(name, 0);
    } catch (const std::exception& e) {
        view_->setPicture(Picture());
        info_->setText(QString::fromUtf8(e.what()));
        return;
    }
    if (!out.picture) {
        view_->setPicture(Picture());
        info_->setText(tr("No preview"));
        return;
    }
    // The larger of the two page counts is used.
    pageCount_ = std::max(out.pageCount, countPictureFilePages(name));
    view_->setPicture(std::move(*out.picture));
    applyPreviewZoom();
    // A result with no format row is described as "Video".
    const QString format =
        out.format ? QString::fromUtf8(formatRow(*out.format).description.data(),
                                       qsizetype(formatRow(*out.format).description.size()))
                   : tr("Video");
    info_->setText(pictureInfoLines(view_->picture(), pageCount_, fi.size(), format).join(u'\n'));
    if (pageCount_ > 1) {
        strip_->show();
        nextThumb_ = 0;
        const unsigned gen = generation_;
        // The first thumbnail is queued rather than made here, so the preview and info are shown
        // before any further page is decoded.
        QTimer::singleShot(0, this, [this, gen] {
            if (gen == generation_)
                addNextThumbnail();
        });
    }
}

// Decodes one page per call and queues the next call, stopping at the page count or 200 pages,
// whichever is smaller. A page that fails to load gets a white thumbnail. Items are added in page
// order after a cleared strip, so a row number equals its page number.
void OpenPictureDialog::addNextThumbnail() {
    if (nextThumb_ >= std::min(pageCount_, kMaxThumbs))
        return;
    const int page = nextThumb_++;
    Picture p;
    try {
        if (auto out = loadPictureFile(previewFile_.toLocal8Bit().toStdString(), page); out.picture)
            p = std::move(*out.picture);
    } catch (const std::exception&) {
    }
    auto* item =
        new QListWidgetItem(QIcon(QPixmap::fromImage(thumbnail(p))), tr("Page %1").arg(page + 1));
    strip_->blockSignals(true);
    strip_->addItem(item);
    // The picked page is highlighted as soon as its thumbnail arrives.
    if (page == pickedPage_)
        strip_->setCurrentRow(page);
    strip_->blockSignals(false);
    const unsigned gen = generation_;
    QTimer::singleShot(0, this, [this, gen] {
        if (gen == generation_)
            addNextThumbnail();
    });
}

// Out-of-range pages are ignored, with at least page 0 allowed. The strip row is set only if that
// thumbnail already exists, and a page that fails to load leaves the previous picture in the view.
void OpenPictureDialog::pickPage(int page) {
    if (page < 0 || page >= std::max(1, pageCount_))
        return;
    pickedPage_ = page;
    strip_->blockSignals(true);
    if (page < strip_->count())
        strip_->setCurrentRow(page);
    strip_->blockSignals(false);
    try {
        if (auto out = loadPictureFile(previewFile_.toLocal8Bit().toStdString(), page);
            out.picture) {
            view_->setPicture(std::move(*out.picture));
            applyPreviewZoom();
        }
    } catch (const std::exception&) {
    }
}

// While "Fit" is chosen, a resize of the view queues a refit for the next event-loop turn, after
// the resize is complete; the choice is checked again then. The event is always passed on.
bool OpenPictureDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Resize && zoomChoice_->currentIndex() == 0)
        QTimer::singleShot(0, this, [this] {
            if (zoomChoice_->currentIndex() == 0)
                view_->fitWhole();
        });
    return QFileDialog::eventFilter(watched, event);
}

// A positive value is a zoom in percent; the "Fit" value 0 fits the whole picture instead.
void OpenPictureDialog::applyPreviewZoom() {
    const double z = zoomChoice_->currentData().toDouble();
    if (z > 0)
        view_->setZoom(z);
    else
        view_->fitWhole();
}

// Returns nothing when the dialog is cancelled or no file name was confirmed.
std::optional<PictureOpenPrompt::Choice> DialogPictureOpenPrompt::ask(QWidget* parent) {
    OpenPictureDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    // The preview may still show an earlier file than the one confirmed.
    const bool sameFile = QFileInfo(files.first()) == QFileInfo(dialog.previewFile());
    // The page picked in the strip is kept only when the preview is of the confirmed file;
    // otherwise page 0 is returned.
    return Choice{QFileInfo(files.first()).absoluteFilePath(), sameFile ? dialog.pickedPage() : 0};
}

} // namespace qm
