#pragma once

#include <functional>
#include <string>

namespace qm::test {

// What a load did in its child process.
struct ChildOutcome {
    bool finished = false; // the child reported back (no crash, no hang)
    bool timedOut = false;
    int signal = 0;     // the signal that ended the child, if any
    bool error = false; // a qm::Error came out of the load
    bool aborted = false;
    int width = 0, height = 0;
    int pageCount = 0;
    std::string message;
    long maxRssKiB = 0; // peak resident memory of the child and its own children
    // Peak of the whole tree: the child's own peak plus the largest of its
    // children's (the decoders it ran one after another), an upper bound of
    // what they held at once.
    long treePeakKiB = 0;
    double seconds = 0;
};

// Runs loadPictureFile(path, page) in a child; with `countPages` it also runs
// countPictureFilePages first. The child is killed after `watchdogSeconds`.
ChildOutcome loadInChild(const std::string& path, int page, bool countPages, int watchdogSeconds);

// Peak-memory bounds scale with the sanitizers' own overhead.
long rssBoundKiB(long plainKiB);
// True in a build with AddressSanitizer, which also runs several times slower.
bool sanitized();

std::string describe(const ChildOutcome& o);

} // namespace qm::test
