// The plug-in's last line of defence: an abort() inside the engine ends the
// call, not the process.
#include "ocr/plugin/AbortGuard.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using iev::plugin::runGuarded;

TEST(AbortGuard, AnAbortInsideEndsOnlyTheCall) {
    int after = 0;
    EXPECT_FALSE(runGuarded([&] {
        std::abort();
        ++after;
    }));
    EXPECT_EQ(after, 0);
    // Guarding again works, and normal work finishes.
    EXPECT_FALSE(runGuarded([] { std::abort(); }));
    EXPECT_TRUE(runGuarded([&] { ++after; }));
    EXPECT_EQ(after, 1);
}

TEST(AbortGuard, ExceptionsPassAndTheEarlierHandlerComesBack) {
    struct sigaction before {};
    sigaction(SIGABRT, nullptr, &before);
    EXPECT_THROW(runGuarded([] { throw std::runtime_error("engine"); }), std::runtime_error);
    struct sigaction now {};
    sigaction(SIGABRT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, before.sa_handler);
}

TEST(AbortGuard, OverlappingGuardsOnTwoThreadsKeepTheHandlerUntilTheLastLeaves) {
    // A enters, B enters, A leaves, B aborts: B's abort is still caught, and
    // once both are out the earlier handler is back.
    struct sigaction before {};
    sigaction(SIGABRT, nullptr, &before);
    std::mutex m;
    std::condition_variable cv;
    int step = 0;
    auto waitFor = [&](int s) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return step >= s; });
    };
    auto go = [&](int s) {
        {
            std::lock_guard lock(m);
            step = s;
        }
        cv.notify_all();
    };
    bool first = false, second = true;
    std::thread a([&] {
        first = runGuarded([&] {
            go(1);
            waitFor(2);
        });
        go(3);
    });
    std::thread b([&] {
        waitFor(1);
        second = runGuarded([&] {
            go(2);
            waitFor(3);
            std::abort();
        });
    });
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    struct sigaction now {};
    sigaction(SIGABRT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, before.sa_handler);
}

TEST(AbortGuardDeathTest, AnAbortOutsideStillEndsTheProcess) {
    runGuarded([] {});
    EXPECT_DEATH(std::abort(), "");
}

} // namespace
