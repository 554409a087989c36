#pragma once

#include <string_view>

namespace qm {

// The cores this process may keep busy: those its CPU affinity allows, fewer
// when its control group's CPU quota grants less (a container given 2 CPUs
// on a 64-core host). At least 1. Thread pools and the number of pages read
// at once are sized by it: more threads than this only take turns.
int usableCores();

// The quota part: `allowed` cores cut to what a cgroup v2 "cpu.max" text
// ("max 100000", "150000 100000") grants, rounded up; unreadable text leaves
// `allowed`.
int coresWithinQuota(int allowed, std::string_view cpuMax);

} // namespace qm
