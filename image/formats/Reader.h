#pragma once

#include "image/Picture.h"
#include "image/formats/FormatTable.h"

#include <cstdint>
#include <span>
#include <string>

namespace qm {

// What a reader is given: the file's bytes, and its path for readers whose
// library insists on a file name (video). Fuzzers pass bytes only.
struct ReadSource {
    std::span<const std::uint8_t> bytes;
    std::string path; // may be empty
    // Largest width x height the caller accepts (0: kDefaultMaxPixels).
    // Fuzzers set it lower so that a forged header cannot ask for gigabytes.
    std::int64_t maxPixels = 0;
};

// 32768 x 32768: far beyond any scanned page (A0 at 600 dpi is 5.6e8 pixels),
// small enough that a forged 1-bit header cannot claim a gigabyte.
inline constexpr std::int64_t kDefaultMaxPixels = std::int64_t(1) << 30;

// True when a reader may make a picture of this size for `source`.
inline bool pictureSizeAllowed(const ReadSource& source, std::int64_t width, std::int64_t height,
                               PixelKind kind) {
    if (width <= 0 || height <= 0 || !Picture::fits(width, height, kind))
        return false;
    const std::int64_t limit = source.maxPixels > 0 ? source.maxPixels : kDefaultMaxPixels;
    return width <= limit / height;
}

// The picture's "too large" error (qm::Error), for a size pictureSizeAllowed
// refused in a file that could hold such a picture.
[[noreturn]] void throwTooLarge(std::int64_t width, std::int64_t height);

// For a size pictureSizeAllowed refused: throws the picture's "too large"
// error, unless the file is far too small to hold such a picture (no file of
// the format packs more than `maxPixelsPerByte` pixels into one of its
// bytes), which is a damaged header and returns, to be read quietly.
void refuseSize(std::int64_t width, std::int64_t height, std::size_t fileBytes,
                std::uint64_t maxPixelsPerByte);

// True when `fileBytes` could hold a picture of this size at the format's
// densest packing.
inline bool plausibleSize(std::int64_t width, std::int64_t height, std::size_t fileBytes,
                          std::uint64_t maxPixelsPerByte) {
    return std::uint64_t(width) * std::uint64_t(height) / maxPixelsPerByte <= fileBytes;
}

struct ReadResult {
    Picture picture;      // what was decoded; may be empty
    bool aborted = false; // content could not be fully decoded
    int pageCount = 1;    // pages or frames in the file, when known
    // Why nothing (or only part) was decoded, for the user, when the reader
    // can tell: one sentence, e.g. "Not a PNG file". Often empty.
    std::string reason;
};

// A reader decodes page `page` (0 = first). It never throws for bad content:
// it stops, keeps what it produced and sets `aborted`. It may throw qm::Error
// for things that are not the content's fault (memory, a refused size).
using ReadFn = ReadResult (*)(const ReadSource& source, int page);

// Counts pages or frames without decoding pixels where the format allows.
using CountFn = int (*)(const ReadSource& source);

struct ReaderEntry {
    FormatId format;
    ReadFn read;
    CountFn countPages; // may be null: one page
};

// The readers of this build, one row per format. A format without a row is
// not read.
std::span<const ReaderEntry> readers();
const ReaderEntry* readerFor(FormatId format);

// Video frames, when the build has them (null otherwise).
ReadFn videoReader();
CountFn videoFrameCounter();

} // namespace qm
