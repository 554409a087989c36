#pragma once

#include "cli/Command.h"
#include "cli/EngineSet.h"

namespace qm::cli {

// `ocr FILE --pdf OUT`: recognises the `pages` pages of FILE, `workers` at
// once, and writes them in order, each picture with its words as invisible
// text, into one searchable PDF, saved safely (a new file renamed over the
// old one). Nothing is written when a page cannot be read.
int writeSearchablePdf(const std::string& file, int pages, const std::string& out,
                       EngineSet& engines, int workers, const Streams& io);

} // namespace qm::cli
