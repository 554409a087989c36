#include "base/Cores.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>

namespace {

TEST(Cores, AQuotaCutsTheCoresToWhatItGrantsRoundedUp) {
    const struct {
        int allowed;
        const char* cpuMax;
        int cores;
    } cases[] = {
        {8, "max 100000\n", 8},    // no quota
        {8, "200000 100000\n", 2}, // two CPUs' worth
        {8, "150000 100000\n", 2}, // one and a half: rounded up
        {8, "50000 100000\n", 1},  // half a CPU still gets one
        {2, "800000 100000\n", 2}, // a quota above the affinity changes nothing
        {8, "", 8},                // no file
        {8, "garbage", 8},         // unreadable
        {8, "0 100000", 8},        // not a quota
        {8, "100000 0", 8},        // nor this
        {0, "max 100000", 1},      // at least one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpuMax);
        EXPECT_EQ(qm::coresWithinQuota(c.allowed, c.cpuMax), c.cores);
    }
}

TEST(CoresDeathTest, OnlyTheCoresTheAffinityAllowsAreCounted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: the count is read once
    EXPECT_EXIT(
        {
            cpu_set_t set;
            CPU_ZERO(&set);
            if (sched_getaffinity(0, sizeof set, &set) != 0)
                std::_Exit(100);
            int first = 0;
            while (!CPU_ISSET(first, &set))
                ++first;
            CPU_ZERO(&set);
            CPU_SET(first, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0)
                std::_Exit(101);
            std::_Exit(qm::usableCores());
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
