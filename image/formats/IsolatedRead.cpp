#include "image/formats/IsolatedRead.h"

#include "base/Error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qm {

namespace {

std::atomic<bool> isolationOn{true};

struct Header {
    std::int32_t ok, aborted, pageCount, width, height, kind, paletteSize, hasAlpha;
    double dpiX, dpiY;
    std::int32_t errorLength; // a qm::Error's message follows the header
};

constexpr std::int32_t kMaxErrorLength = 4096;

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// Reads exactly `size` bytes unless the deadline passes or the writer goes away.
bool readAll(int fd, void* data, std::size_t size, int timeoutMs) {
    auto* p = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

#if defined(__SANITIZE_ADDRESS__)
#define QM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_ADDRESS_SANITIZER 1
#endif
#endif

// A damaged file may make the library ask for absurd memory: bound what the
// child may add to the address space it inherited, so it fails instead of
// pressing the whole machine.
void boundAddressSpace(std::uint64_t extra) {
#ifdef QM_ADDRESS_SANITIZER
    // Shadow memory, redzones and the quarantine of freed blocks come on top.
    extra = extra * 2 + (std::uint64_t(512) << 20);
#endif
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return;
    unsigned long pages = 0;
    if (std::fscanf(statm, "%lu", &pages) == 1) {
        const rlim_t size = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + rlim_t(extra);
        const rlimit limit{size, size};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    std::fclose(statm);
}

[[noreturn]] void childMain(int fd, ReadFn read, const ReadSource& source, int page,
                            std::uint64_t memoryBytes) {
    boundAddressSpace(memoryBytes);
    Header h{};
    ReadResult r;
    std::string error;
    try {
        r = read(source, page);
        h.ok = 1;
    } catch (const Error& e) {
        // The reader's own message (a refused size, a locked document) is
        // for the user: carry it back.
        error = std::string(e.what()).substr(0, kMaxErrorLength);
        h.ok = 0;
    } catch (...) {
        h.ok = 0;
    }
    h.errorLength = std::int32_t(error.size());
    const Picture& p = r.picture;
    h.aborted = r.aborted;
    h.pageCount = r.pageCount;
    h.width = p.isEmpty() ? 0 : p.width();
    h.height = p.isEmpty() ? 0 : p.height();
    h.kind = int(p.kind());
    h.paletteSize = int(p.palette().size());
    h.hasAlpha = p.hasAlpha();
    h.dpiX = p.dpiX;
    h.dpiY = p.dpiY;
    bool sent = writeAll(fd, &h, sizeof h) && writeAll(fd, error.data(), error.size());
    if (sent && h.width > 0) {
        sent = writeAll(fd, p.palette().data(), p.palette().size() * sizeof(Rgb)) &&
               writeAll(fd, p.bits(), std::size_t(p.stride()) * p.height());
        for (int y = 0; sent && p.hasAlpha() && y < p.height(); ++y)
            sent = writeAll(fd, p.alphaRow(y), std::size_t(p.width()));
    }
    ::_exit(sent ? 0 : 1);
}

} // namespace

void setReadIsolation(bool on) {
    isolationOn = on;
}

std::uint64_t isolatedMemoryBound(const ReadSource& source,
                                  const std::optional<DeclaredPicture>& declared,
                                  const DecodeCost& cost) {
    const std::uint64_t cap = kMaxIsolatedMemory;
    auto add = [&](std::uint64_t total, std::uint64_t a, std::uint64_t b) {
        // Saturating: a forged header only ever reaches the cap.
        if (b != 0 && a > (cap - std::min(total, cap)) / b)
            return cap;
        return std::min(cap, total + a * b);
    };
    // The file's own share is real data, not a claim: it comes on top, so a
    // large file keeps the room it needs.
    const std::uint64_t fileShare = std::uint64_t(source.bytes.size()) * cost.perFileByte;
    std::uint64_t claimed = std::min(cost.fixedBytes, cap);
    if (!declared || declared->width <= 0 || declared->height <= 0 || declared->frames <= 0)
        return claimed + fileShare;
    // Beyond the pixel limit the reader refuses the picture: it is needed no larger.
    const std::uint64_t limit =
        std::uint64_t(source.maxPixels > 0 ? source.maxPixels : kDefaultMaxPixels);
    const std::uint64_t width = std::uint64_t(declared->width);
    const std::uint64_t height = std::uint64_t(declared->height);
    const std::uint64_t framePixels = width > limit / height ? limit : width * height;
    const std::uint64_t allPixels = framePixels > limit / std::uint64_t(declared->frames)
                                        ? limit
                                        : framePixels * std::uint64_t(declared->frames);
    claimed = add(claimed, allPixels * std::uint64_t(std::max(declared->bytesPerPixel, 0)),
                  cost.perSampleByte);
    return add(claimed, framePixels, cost.perPixel) + fileShare;
}

ReadResult readIsolated(ReadFn read, const ReadSource& source, int page,
                        const IsolationLimits& limits) {
    if (!isolationOn)
        return read(source, page);
    ReadResult failed;
    failed.aborted = true;
    int fds[2];
    if (::pipe(fds) != 0)
        return read(source, page); // no pipe: decode here rather than not at all
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return read(source, page);
    }
    if (child == 0) {
        ::close(fds[0]);
        childMain(fds[1], read, source, page, limits.memoryBytes);
    }
    ::close(fds[1]);
    const int timeoutMs = limits.timeoutSeconds * 1000;
    ReadResult result = failed;
    Header h{};
    bool ok = readAll(fds[0], &h, sizeof h, timeoutMs);
    std::string error;
    if (ok && h.errorLength > 0 && h.errorLength <= kMaxErrorLength) {
        error.resize(std::size_t(h.errorLength));
        ok = readAll(fds[0], error.data(), error.size(), timeoutMs);
    }
    // The reader raised an error: the child ends by itself after saying so.
    const bool reported = ok && !h.ok && !error.empty();
    ok = ok && h.ok;
    if (ok) {
        result.aborted = h.aborted;
        result.pageCount = h.pageCount;
        const auto kind = PixelKind(h.kind);
        if (h.width > 0 && h.height > 0 && h.kind > 0 && h.kind <= int(PixelKind::Rgbx32) &&
            h.paletteSize >= 0 && h.paletteSize <= 65536 &&
            Picture::fits(h.width, h.height, kind)) {
            Picture p(h.width, h.height, kind);
            std::vector<Rgb> palette(std::size_t(h.paletteSize));
            ok = readAll(fds[0], palette.data(), palette.size() * sizeof(Rgb), timeoutMs) &&
                 readAll(fds[0], p.mutableBits(), std::size_t(p.stride()) * p.height(), timeoutMs);
            if (ok && !palette.empty())
                p.setPalette(std::move(palette));
            if (ok && h.hasAlpha) {
                p.addAlpha();
                for (int y = 0; ok && y < p.height(); ++y)
                    ok = readAll(fds[0], p.mutableAlphaRow(y), std::size_t(p.width()), timeoutMs);
            }
            p.dpiX = h.dpiX;
            p.dpiY = h.dpiY;
            if (ok)
                result.picture = std::move(p);
        }
    }
    ::close(fds[0]);
    if (!ok && !reported)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (reported && exited)
        throw Error(error);
    if (!ok || !exited)
        return failed;
    return result;
}

} // namespace qm
