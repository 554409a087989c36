#pragma once

#include "cli/Command.h"
#include "image/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace qm::cli {

// Engine instances a run may hold at once: each keeps its own copy of the
// language model (about 30 MB with English), so -j is capped.
inline constexpr int kMaxJobs = 16;

struct OcrOptions {
    std::vector<std::string> files;
    std::optional<int> page; // --page
    bool allPages = false;
    std::optional<PixelRect> rect;
    bool timings = false;
    std::string language = ":ENG";
    std::optional<std::string> pdfOut;
    int jobs = 0; // pages or files read at once; 0 = one per core
};

// Parses the arguments of `ocr`; on bad ones writes why to io.err and
// returns false.
bool parseOcrArgs(std::span<const std::string> args, OcrOptions& options, const Streams& io);

// -j's default: the cores, at most kMaxJobs.
int defaultJobs();

} // namespace qm::cli
