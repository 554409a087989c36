/*
 * Builds the list a plain driver replays and reads each listed file whole; replayFiles gathers and
 * sorts the paths, and fileBytes returns one file's bytes.
 */
#include "fuzz/replay.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace qm::fuzz {

std::vector<fs::path> replayFiles(int argc, char** argv) {
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        // Any argument that starts with a dash is taken as a flag, so a file whose name starts
        // with '-' is never replayed.
        if (argv[i][0] == '-')
            continue;
        const fs::path p = argv[i];
        std::error_code ec;
        // Filesystem errors land in ec instead of throwing; a failed walk stops that folder early
        // and the remaining arguments are still read.
        if (fs::is_directory(p, ec)) {
            for (auto it = fs::recursive_directory_iterator(p, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file())
                    files.push_back(it->path());
        } else if (fs::is_regular_file(p, ec)) {
            files.push_back(p);
        }
    }
    // Sorting by path keeps the replay order the same from run to run for the same set of files.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace qm::fuzz
