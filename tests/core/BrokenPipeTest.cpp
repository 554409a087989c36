/*
 * Tests qm::keepRunningOnBrokenPipe. Under the default SIGPIPE action, writing to a pipe whose
 * read end is closed kills the process; after the call, the write fails with EPIPE instead. A
 * handler installed earlier must stay in place.
 */
#include "base/BrokenPipe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

// Writes to a pipe nobody reads; exits 0 when the write fails with EPIPE.
[[noreturn]] void writeToClosedPipe() {
    int ends[2];
    if (::pipe(ends) != 0)
        std::_Exit(2);
    ::close(ends[0]);
    const ssize_t written = ::write(ends[1], "x", 1);
    // Exit code 2 means the pipe could not be made, 3 means the write did not fail with EPIPE.
    std::_Exit(written < 0 && errno == EPIPE ? 0 : 3);
}

void ownHandler(int) {}

} // namespace

TEST(BrokenPipeDeathTest, APeerThatLeftEndsTheProgramUntilTheSignalIsHandled) {
    // Death tests run in a child process, so resetting SIGPIPE there leaves the test runner
    // untouched.
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_DFL);
            writeToClosedPipe();
        },
        ::testing::KilledBySignal(SIGPIPE), "");
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_DFL);
            qm::keepRunningOnBrokenPipe();
            writeToClosedPipe();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(BrokenPipe, AHandlerSetElsewhereStays) {
    const auto previous = std::signal(SIGPIPE, ownHandler);
    qm::keepRunningOnBrokenPipe();
    // Restoring the previous handler returns the one in place, which must still be ownHandler.
    EXPECT_EQ(std::signal(SIGPIPE, previous), &ownHandler);
}
