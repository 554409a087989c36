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
};

struct ReadResult {
    Picture picture;      // what was decoded; may be empty
    bool aborted = false; // content could not be fully decoded
    int pageCount = 1;    // pages or frames in the file, when known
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
