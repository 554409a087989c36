/*
 * Turns a picture size that pictureSizeAllowed refused into the user's "too large" error, unless
 * the file is too small to plausibly hold such a picture, in which case it returns quietly.
 */
#include "image/formats/Reader.h"

#include "base/Error.h"

namespace qm {

void refuseSize(std::int64_t width, std::int64_t height, std::size_t fileBytes,
                std::uint64_t maxPixelsPerByte) {
    if (plausibleSize(width, height, fileBytes, maxPixelsPerByte))
        throwTooLarge(width, height);
}

void throwTooLarge(std::int64_t width, std::int64_t height) {
    throw Error("The picture is too large (" + std::to_string(width) + " x " +
                std::to_string(height) + " pixels)");
}

} // namespace qm
