/*
 * Runs one picture load in a forked child and reports how it ended, how long it took and how much
 * memory it used. The child fills a fixed-size Report, writes it raw through a pipe and exits at
 * once. The parent polls for the exit, kills the child at the watchdog, and only then reads the
 * report. A missing report, a signal or a non-zero exit leaves the outcome unfinished.
 */
#include "tests/hostile/ChildLoad.h"

#include "base/Error.h"
#include "image/formats/LoadOperation.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <sstream>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::test {
namespace {

// Copied raw through the pipe: parent and child are the same forked program, so the layout
// matches, and the fixed-size message holds no pointers.
struct Report {
    int error, aborted, width, height, pageCount;
    long selfPeakKiB, childrenPeakKiB;
    char message[512];
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Loops over partial writes and gives up silently on an error or a zero-byte write.
void writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return;
        p += n;
        size -= std::size_t(n);
    }
}

} // namespace

bool sanitized() {
    return kSanitized;
}

long rssBoundKiB(long plainKiB) {
    // Under AddressSanitizer the bound is doubled and 512 MiB is added: 256 MiB (262144 KiB)
    // becomes 1 GiB.
    return kSanitized ? plainKiB * 2 + 512 * 1024 : plainKiB;
}

ChildOutcome loadInChild(const std::string& path, int page, bool countPages, int watchdogSeconds) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Report r{};
        // Only qm::Error is caught; any other exception ends the child without a report, and the
        // parent sees it as unfinished.
        try {
            if (countPages)
                r.pageCount = countPictureFilePages(path);
            const LoadOutcome out = loadPictureFile(path, page);
            r.aborted = out.aborted;
            if (out.picture) {
                r.width = out.picture->width();
                r.height = out.picture->height();
            }
        } catch (const Error& e) {
            r.error = 1;
            std::strncpy(r.message, e.what(), sizeof r.message - 1);
        }
        rusage self{}, children{};
        ::getrusage(RUSAGE_SELF, &self);
        ::getrusage(RUSAGE_CHILDREN, &children);
        r.selfPeakKiB = self.ru_maxrss;
        r.childrenPeakKiB = children.ru_maxrss;
        // The parent reads only after the child has exited, so the whole report must fit in the
        // pipe's buffer; _exit then skips exit handlers and stdio flushing in the forked copy.
        writeAll(fds[1], &r, sizeof r);
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildOutcome o;
    int status = 0;
    rusage usage{};
    // Polls every 5 ms so the watchdog can fire; after SIGKILL, a blocking wait reaps the child
    // and fills usage.
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(watchdogSeconds)) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            o.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.maxRssKiB = usage.ru_maxrss;
    Report r{};
    // A child killed before its write leaves nothing to read, so got is false and the tree peak
    // falls back to the child's own peak.
    const bool got = ::read(fds[0], &r, sizeof r) == ssize_t(sizeof r);
    o.treePeakKiB = got ? r.selfPeakKiB + r.childrenPeakKiB : o.maxRssKiB;
    ::close(fds[0]);
    if (WIFSIGNALED(status))
        o.signal = WTERMSIG(status);
    // Fields come from the report only on a clean exit with a full report; otherwise finished
    // stays false and describe calls the load a crash or a hang.
    if (!o.timedOut && got && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        o.finished = true;
        o.error = r.error;
        o.aborted = r.aborted;
        o.width = r.width;
        o.height = r.height;
        o.pageCount = r.pageCount;
        o.message = r.message;
    }
    return o;
}

std::string describe(const ChildOutcome& o) {
    std::ostringstream s;
    if (o.timedOut)
        s << "hung";
    else if (!o.finished)
        s << "crashed (signal " << o.signal << ")";
    else if (o.error)
        s << "error \"" << o.message << "\"";
    else
        s << (o.aborted ? "aborted" : "complete") << " " << o.width << " x " << o.height;
    if (o.pageCount)
        s << ", " << o.pageCount << " pages";
    s << "; " << o.maxRssKiB / 1024 << " MiB peak (" << o.treePeakKiB / 1024 << " MiB tree), "
      << o.seconds << " s";
    return s.str();
}

} // namespace qm::test
