/*
 * Turns clipboard or drag data into something the window can take: the name of a picture file, a
 * decoded Picture, or nothing. choose hands the offered MIME types to chooseIncoming, which both
 * bringsPicture and readIncoming rely on, so a drag accepted here is decided the same way as the
 * data later read. pictureFromImage converts Qt's image into the program's 24-bit picture with a
 * separate alpha plane.
 */
#include "app/IncomingPicture.h"

#include "image/formats/Incoming.h"

#include <QFile>
#include <QImage>
#include <QMimeData>

#include <exception>
#include <span>
#include <string>
#include <vector>

namespace qm {

namespace {

IncomingChoice choose(const QMimeData& data) {
    std::vector<std::string> offered;
    for (const QString& f : data.formats())
        offered.push_back(f.toStdString());
    return chooseIncoming(
        offered, [&data] { return data.data(QStringLiteral("text/uri-list")).toStdString(); },
        data.hasImage());
}

} // namespace

bool bringsPicture(const QMimeData* data) {
    return data && choose(*data).kind != IncomingChoice::Kind::Nothing;
}

IncomingPicture readIncoming(const QMimeData* data) {
    IncomingPicture in;
    if (!data)
        return in;
    const IncomingChoice choice = choose(*data);
    if (choice.kind == IncomingChoice::Kind::File) {
        in.kind = IncomingPicture::Kind::File;
        // decodeName turns the local 8-bit file name into a QString.
        in.file = QFile::decodeName(QByteArray::fromStdString(choice.file));
        return in;
    }
    // Types are tried in the order chooseIncoming gave them; the first that decodes wins and the
    // rest are not read.
    for (const std::string& type : choice.dataTypes) {
        const QByteArray bytes = data->data(QString::fromStdString(type));
        auto picture = decodeIncomingData(
            type, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            std::size_t(bytes.size())));
        if (picture) {
            in.kind = IncomingPicture::Kind::Picture;
            in.picture = std::move(*picture);
            return in;
        }
    }
    // Nothing of ours read it: whatever Qt makes of it, if anything.
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull()) {
            try {
                in.picture = pictureFromImage(image);
                in.kind = IncomingPicture::Kind::Picture;
            } catch (const std::exception&) {
                // Too large for a picture: as unusable as no picture at all.
            }
        }
    }
    return in;
}

qm::Picture pictureFromImage(const QImage& source) {
    const bool alpha = source.hasAlphaChannel();
    const QImage image =
        source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    qm::Picture picture(image.width(), image.height(), qm::PixelKind::Rgb24);
    if (alpha)
        picture.addAlpha();
    for (int y = 0; y < image.height(); ++y) {
        const uchar* in = image.constScanLine(y);
        std::uint8_t* out = picture.mutableRow(y);
        if (!alpha) {
            // Copied row by row, because a QImage scan line may be padded beyond width*3 bytes.
            std::copy(in, in + std::size_t(image.width()) * 3, out);
            continue;
        }
        // With alpha, each RGBA pixel is split: its first three bytes go to the colour row, the
        // fourth to the alpha plane.
        std::uint8_t* a = picture.mutableAlphaRow(y);
        for (int x = 0; x < image.width(); ++x) {
            out[3 * x] = in[4 * x];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x + 2];
            a[x] = in[4 * x + 3];
        }
    }
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        // Dots per metre to dots per inch: 11811 dots per metre times 0.0254 gives about 300 dpi.
        // A zero resolution on either axis leaves the picture's own values.
        picture.dpiX = image.dotsPerMeterX() * 0.0254;
        picture.dpiY = image.dotsPerMeterY() * 0.0254;
    }
    return picture;
}

} // namespace qm
