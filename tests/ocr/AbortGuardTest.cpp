// The plug-in's last line of defence: an abort() inside the engine ends the
// call, not the process.
#include "ocr/plugin/AbortGuard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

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

TEST(AbortGuardDeathTest, AnAbortOutsideStillEndsTheProcess) {
    runGuarded([] {});
    EXPECT_DEATH(std::abort(), "");
}

} // namespace
