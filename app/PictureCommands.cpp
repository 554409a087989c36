#include "app/MainWindow.h"

#include "app/ErrorReport.h"
#include "image/ClipboardCopy.h"
#include "image/PictureEdits.h"
#include "image/widgets/PictureView.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QMimeData>
#include <QThread>

#include <optional>
#include <utility>

namespace {

constexpr char kCropNeedsSelection[] = "Please select an area of the image to crop.";

// Qt's clipboard: the bitmap as image/bmp, beside a standard image so any
// program can paste it. Qt reports no busy clipboard, so a try always places.
class QtClipboard : public qm::ClipboardPort {
public:
    bool tryPlace(const std::vector<std::uint8_t>& bmp) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return false;
        const QByteArray bytes(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size()));
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/bmp"), bytes);
        const QImage image = QImage::fromData(bytes, "BMP");
        if (!image.isNull())
            data->setImageData(image);
        clipboard->setMimeData(data);
        return true;
    }
    void pause(int milliseconds) override {
        QThread::msleep(static_cast<unsigned long>(milliseconds));
    }
};

std::string decimalSeparator() {
    return QLocale().decimalPoint().toStdString(); // the system locale unless set otherwise
}

} // namespace

void TMainForm::dxBarLargeButtonFitImageClick() {
    ImageEnVect->fitWhole();
}

void TMainForm::dxBarButtonFitWidthClick() {
    ImageEnVect->fitWidth();
}

void TMainForm::dxBarLargeButtonEnlargeClick() {
    ImageEnVect->stepZoom(true);
}

void TMainForm::dxBarLargeButtonReduceClick() {
    ImageEnVect->stepZoom(false);
}

// A quarter turn keeps the zoom and the selection (trimmed by the view). The
// status line follows every change of the picture, so it never shows a size
// that is no longer there.
void TMainForm::dxBarLargeButtonRotateACWClick() {
    qm::rotatePicture(ImageEnVect->document(), qm::Direction::Anticlockwise, decimalSeparator());
    UpdateUndoRedoButtons();
    WriteStatusLine();
}

void TMainForm::dxBarLargeButtonRotateCWClick() {
    qm::rotatePicture(ImageEnVect->document(), qm::Direction::Clockwise, decimalSeparator());
    UpdateUndoRedoButtons();
    WriteStatusLine();
}

void TMainForm::dxBarLargeButtonCropClick() {
    if (!qm::cropToSelection(ImageEnVect->document())) {
        qm::showInformation(QString::fromLatin1(kCropNeedsSelection));
        return;
    }
    UpdateUndoRedoButtons();
    WriteStatusLine();
}

void TMainForm::dxBarLargeButtonCopyimageselectionClick() {
    std::optional<qm::PixelRect> area;
    if (ImageEnVect->hasSelection())
        area = ImageEnVect->selection();
    QtClipboard clipboard;
    qm::copyPictureToClipboard(ImageEnVect->picture(), area, clipboard);
}

void TMainForm::dxBarLargeButtonClearimageselectionClick() {
    if (ImageEnVect->hasSelection())
        ImageEnVect->removeSelection();
}

void TMainForm::dxBarLargeButtonUndoClick() {
    qm::undoPicture(ImageEnVect->document());
    UpdateUndoRedoButtons();
    WriteStatusLine();
}

void TMainForm::dxBarLargeButtonRedoClick() {
    qm::redoPicture(ImageEnVect->document());
    UpdateUndoRedoButtons();
    WriteStatusLine();
}
