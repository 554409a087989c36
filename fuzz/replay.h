#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qm::fuzz {

// What a plain driver (built without libFuzzer) replays: the files named on
// its command line and every file below the folders named there, sorted.
// libFuzzer-style flags ("-runs=0") are skipped.
std::vector<std::filesystem::path> replayFiles(int argc, char** argv);

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file);

} // namespace qm::fuzz
