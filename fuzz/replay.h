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

// Calls one(path, bytes) for every replayed file; returns how many there were.
template <class F> std::size_t replayEach(int argc, char** argv, F&& one) {
    const auto files = replayFiles(argc, argv);
    for (const auto& file : files)
        one(file, fileBytes(file));
    return files.size();
}

} // namespace qm::fuzz
