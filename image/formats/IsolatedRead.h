#pragma once

#include "image/formats/Reader.h"

#include <cstdint>
#include <optional>

namespace qm {

// The most a decode in a child process may add to the memory it inherited,
// beyond the file's own share: with what a process of the application holds
// besides, no small file, however crafted, takes one past 1.5 GiB.
inline constexpr std::uint64_t kMaxIsolatedMemory = std::uint64_t(1280) << 20;

struct IsolationLimits {
    // What the child may add to the address space it inherited.
    std::uint64_t memoryBytes = kMaxIsolatedMemory;
    int timeoutSeconds = 60;
};

// The picture a header declares, read cheaply before the library sees the file.
struct DeclaredPicture {
    std::int64_t width = 0, height = 0, frames = 1;
    // The bytes of one pixel's samples in the library's own working size.
    int bytesPerPixel = 0;
};

// What a reader's library needs beside the file's bytes and its declared
// picture: a fixed part, so many times the file, so many times the declared
// samples, and so many bytes per pixel of one frame (the converted picture and
// the reader's own working rows).
struct DecodeCost {
    std::uint64_t fixedBytes = 0;
    std::uint64_t perFileByte = 0;
    std::uint64_t perSampleByte = 0;
    std::uint64_t perPixel = 0;
};

// The memory bound of one isolated decode of `source`: what `declared` can
// need at `cost`, its size taken no larger than the caller's pixel limit,
// never more than kMaxIsolatedMemory, and the file's share on top. Without a
// readable header the library cannot decode a picture either: the fixed part
// and the file's share only.
std::uint64_t isolatedMemoryBound(const ReadSource& source,
                                  const std::optional<DeclaredPicture>& declared,
                                  const DecodeCost& cost);

// Runs a reader in a child process and takes its picture back through a pipe.
// For libraries that abort() on bad input (assertions left on in their build)
// or ask for memory on forged lengths: a crash, a decode running past the
// time limit, or one asking for more than its memory bound ends as an aborted
// load instead of taking the application down or pressing the machine.
ReadResult readIsolated(ReadFn read, const ReadSource& source, int page,
                        const IsolationLimits& limits = {});

// Off: readIsolated decodes in the calling process. For fuzzing, where the
// engine must see the decoder's coverage and crashes.
void setReadIsolation(bool on);

} // namespace qm
