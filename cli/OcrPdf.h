#pragma once

#include "cli/Command.h"
#include "ocr/EngineBinding.h"
#include "ocr/EngineContract.h"

namespace qm::cli {

// `ocr FILE --pdf OUT`: recognises every page of FILE and writes them, each
// picture with its words as invisible text, into one searchable PDF, saved
// safely (a new file renamed over the old one).
int writeSearchablePdf(const std::string& file, const std::string& out,
                       const EngineBinding& binding, iev::TIEVisionOCR& recognizer,
                       const Streams& io);

} // namespace qm::cli
