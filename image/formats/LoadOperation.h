#pragma once

#include "image/Picture.h"
#include "image/formats/FormatTable.h"
#include "image/formats/Reader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qm {

struct LoadOutcome {
    // The decoded picture, possibly partial; empty optional when the load
    // produced nothing (the view then keeps its own picture).
    std::optional<Picture> picture;
    bool aborted = true; // no complete picture
    int pageCount = 0;   // pages or frames of the file, when known
    std::optional<FormatId> format;
    // Why the load produced nothing or only part, when known (one sentence).
    std::string reason;
};

// Loads page `pageIndex` of a picture file, chosen by its extension.
// Throws qm::Error "Cannot open file \"<full path>\". <reason>" when the file
// cannot be opened; unknown extensions, unreadable formats and bad content
// raise nothing and come back aborted. Pictures larger than maxPixels are
// refused (fuzzers pass a small limit).
LoadOutcome loadPictureFile(const std::string& fileName, int pageIndex,
                            std::int64_t maxPixels = kDefaultMaxPixels);

// Counts the pages or frames of a file without keeping its pixels (0 when it
// cannot be read). Used by the open dialog's preview.
int countPictureFilePages(const std::string& fileName, std::int64_t maxPixels = kDefaultMaxPixels);

// The absolute, normalised form of a path, as error messages name it.
std::string fullPath(const std::string& fileName);

} // namespace qm
