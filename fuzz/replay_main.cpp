// The plain driver's main() for targets that need nothing of their own:
// every replayed file goes through the fuzz entry point once.
#include "fuzz/replay.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    const std::size_t n =
        qm::fuzz::replayEach(argc, argv, [](const auto&, const std::vector<std::uint8_t>& bytes) {
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        });
    std::printf("%zu inputs checked\n", n);
    return 0;
}
