// Fuzz target for the load operation: file by extension, reader choice, page
// count, a later page, on arbitrary bytes.
//
// Input: "<extension>\n<file bytes>". The extension is at most 16 bytes with
// no '/' or NUL; an input without such a first line is all content, loaded as
// "x.bin". scripts/fuzz.sh seeds the corpus with every test picture in this
// form ("png\n" followed by the bytes of a .png file, and so on).
//
// With libFuzzer (QM_LIBFUZZER) the engine drives it; otherwise main() below
// replays files and folders. The plain driver prefixes a file that carries an
// extension with that extension, so the test pictures replay as themselves;
// a file without one (a saved corpus entry or finding) is replayed as it is.
#include "base/Error.h"
#include "fuzz/library_asserts.h"
#include "fuzz/replay.h"
#include "image/formats/IsolatedRead.h"
#include "image/formats/LoadOperation.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// As in fuzz_reader.cpp: a forged header cannot make a reader take more than
// about 25 MB per input.
constexpr std::int64_t kMaxPixels = std::int64_t(2048) * 2048;
constexpr std::size_t kMaxExtension = 16;

// Folders of runs that crashed (fork mode carries on past them) hold the
// input they died on; remove those whose process is gone.
void sweepStaleFolders(const std::string& base) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(base, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        static constexpr std::string_view kPrefix = "qm-fuzz-load-";
        if (name.rfind(kPrefix, 0) != 0)
            continue;
        const long pid = std::strtol(name.c_str() + kPrefix.size(), nullptr, 10);
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            std::error_code e;
            fs::remove_all(it->path(), e);
        }
    }
}

// A private folder for the input files, removed at exit. RAM-backed where
// possible: every input is written once.
const fs::path& workFolder() {
    // Never destroyed: the exit handler below still needs it.
    static const fs::path* folder = [] {
        if (std::getenv("QM_FUZZ_IN_PROCESS"))
            qm::setReadIsolation(false);
        std::string base = "/tmp";
        if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
            base = tmp;
        std::error_code ec;
        if (fs::is_directory("/dev/shm", ec))
            base = "/dev/shm";
        sweepStaleFolders(base);
        std::string pattern = base + "/qm-fuzz-load-" + std::to_string(::getpid()) + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        auto* made = new fs::path(pattern);
        std::atexit([] {
            std::error_code e;
            fs::remove_all(workFolder(), e);
        });
        return made;
    }();
    return *folder;
}

struct Outcome {
    bool decoded = false, refused = false;
};

Outcome runOne(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string ext = "bin";
    const std::size_t nl = input.find('\n');
    if (nl != std::string_view::npos && nl <= kMaxExtension) {
        const std::string_view head = input.substr(0, nl);
        if (head.find('/') == std::string_view::npos && head.find('\0') == std::string_view::npos) {
            ext = std::string(head);
            input.remove_prefix(nl + 1);
        }
    }

    const fs::path file = workFolder() / ("x." + ext);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(input.data(), std::streamsize(input.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            std::abort();
        }
    }

    Outcome outcome;
    const std::string name = file.string();
    qm::fuzz::guarded([&] {
        try {
            const qm::LoadOutcome first = qm::loadPictureFile(name, 0, kMaxPixels);
            outcome.decoded = !first.aborted;
            // A later page walks other code (directory chains, frame composition).
            if (first.pageCount > 1)
                (void)qm::loadPictureFile(name, std::min(first.pageCount - 1, 2), kMaxPixels);
        } catch (const qm::Error&) {
            outcome.refused = true; // a reported failure is a clean outcome
        }
        (void)qm::countPictureFilePages(name, kMaxPixels);
    });

    std::error_code ec;
    fs::remove(file, ec);
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    runOne(data, size);
    return 0;
}

#ifndef QM_LIBFUZZER
int main(int argc, char** argv) {
    std::size_t decoded = 0, refused = 0;
    const std::size_t n = qm::fuzz::replayEach(
        argc, argv, [&](const fs::path& file, const std::vector<std::uint8_t>& content) {
            // A picture file replays under its own extension; a corpus entry has none.
            std::vector<std::uint8_t> bytes;
            const std::string ext = file.extension().string();
            if (ext.size() > 1 && ext.size() <= kMaxExtension + 1) {
                bytes.assign(ext.begin() + 1, ext.end());
                bytes.push_back('\n');
            }
            bytes.insert(bytes.end(), content.begin(), content.end());
            const Outcome o = runOne(bytes.data(), bytes.size());
            decoded += o.decoded;
            refused += o.refused;
        });
    std::printf("%zu inputs: %zu decoded, %zu refused, %zu not decoded\n", n, decoded, refused,
                n - decoded - refused);
    return 0;
}
#endif
