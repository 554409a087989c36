#pragma once

#include "image/Picture.h"

#include <QString>

class QImage;
class QMimeData;

namespace qm {

// What a paste or a drop brings: a picture file to open like Open, a picture
// decoded from the data itself, or nothing usable.
struct IncomingPicture {
    enum class Kind { Nothing, File, Picture };
    Kind kind = Kind::Nothing;
    QString file;
    qm::Picture picture;
};

// Only decides, without decoding: worth accepting a drag for?
bool bringsPicture(const QMimeData* data);

// Decides (image/formats/Incoming.h) and decodes. Picture data goes through
// our own readers, best offered type first; what only Qt can decode is taken
// from Qt's image. Null or unusable data gives Nothing.
IncomingPicture readIncoming(const QMimeData* data);

// Qt's image as a picture: 24-bit RGB, with an alpha plane when it has one.
qm::Picture pictureFromImage(const QImage& image);

} // namespace qm
