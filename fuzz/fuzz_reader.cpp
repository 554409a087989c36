// One fuzz target per reader: this file is compiled once per row of the reader
// table with QM_FUZZ_FORMAT set to the row's FormatId. With libFuzzer
// (QM_LIBFUZZER) the engine drives it; otherwise main() below replays files
// and folders given on the command line, which is what the smoke tests run.
#include "base/Error.h"
#include "fuzz/library_asserts.h"
#include "fuzz/replay.h"
#include "image/formats/IsolatedRead.h"
#include "image/formats/Reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef QM_FUZZ_FORMAT
#error "QM_FUZZ_FORMAT must name a FormatId"
#endif

namespace {

// 4 megapixels (2048 x 2048): most test pictures fit, and a forged header
// cannot make a reader allocate and clear more than about 25 MB per input,
// which under AddressSanitizer already takes about a second.
constexpr std::int64_t kMaxPixels = std::int64_t(2048) * 2048;

const qm::ReaderEntry& entry() {
    static const qm::ReaderEntry* e = [] {
        // Decoders that normally run in a child process run here instead, so
        // the engine sees their coverage (scripts/fuzz.sh sets this and keeps
        // going past the library's own aborts).
        if (std::getenv("QM_FUZZ_IN_PROCESS"))
            qm::setReadIsolation(false);
        return qm::readerFor(qm::FormatId::QM_FUZZ_FORMAT);
    }();
    if (!e) {
        std::fprintf(stderr, "no reader for this format\n");
        std::abort();
    }
    return *e;
}

struct Outcome {
    bool aborted = false, refused = false;
};

Outcome runOne(const std::uint8_t* data, std::size_t size) {
    const qm::ReaderEntry& reader = entry();
    const qm::ReadSource source{std::span<const std::uint8_t>(data, size), {}, kMaxPixels};
    Outcome outcome;
    const bool finished = qm::fuzz::guarded([&] {
        try {
            int pages = 1;
            if (reader.countPages)
                pages = reader.countPages(source);
            const qm::ReadResult first = reader.read(source, 0);
            outcome.aborted = first.aborted;
            // A later page walks other code (directory chains, frame composition).
            if (pages > 1)
                (void)reader.read(source, std::min(pages - 1, 2));
        } catch (const qm::Error&) {
            outcome.refused = true; // a refused size or similar: a clean, reported failure
        }
    });
    if (!finished)
        outcome.aborted = true; // the library failed one of its assertions
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    runOne(data, size);
    return 0;
}

#ifndef QM_LIBFUZZER
int main(int argc, char** argv) {
    std::size_t aborted = 0, refused = 0;
    const std::size_t n =
        qm::fuzz::replayEach(argc, argv, [&](const auto&, const std::vector<std::uint8_t>& bytes) {
            const Outcome o = runOne(bytes.data(), bytes.size());
            aborted += o.aborted;
            refused += o.refused;
        });
    std::printf("%zu inputs: %zu decoded, %zu aborted, %zu refused\n", n, n - aborted - refused,
                aborted, refused);
    return 0;
}
#endif
