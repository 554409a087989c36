#pragma once

#include "cli/Command.h"

namespace qm::cli {

// `ocr`: recognises a picture file the way the application's OCR command does.
int runOcr(std::span<const std::string> args, const Streams& io);
extern const std::string_view kOcrHelp;

} // namespace qm::cli
