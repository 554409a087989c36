#pragma once

#include "image/Picture.h"

#include <string>

namespace qm::pdf {

// How a page's picture is stored in the PDF.
enum class ImageCodec { CcittG4, Jpeg, Flate };

struct EncodedImage {
    ImageCodec codec = ImageCodec::Flate;
    int width = 0, height = 0;
    std::string dict; // image XObject entries, without /Length
    std::string data; // the stream's bytes, already encoded
};

// Black-and-white pictures losslessly as CCITT G4, photographs as JPEG,
// everything else losslessly with Flate. Alpha is not kept.
EncodedImage encodePageImage(const Picture& picture);

// True for pictures with the many colours of a photograph (JPEG suits them).
bool looksLikePhoto(const Picture& picture);

} // namespace qm::pdf
