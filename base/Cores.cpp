/*
 * Counts the cores that CPU affinity allows, then walks this process's cgroup v2 path from its own
 * group up to the root, cutting the count by every cpu.max quota found there; the result is
 * computed once and cached.
 */
#include "base/Cores.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace qm {

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int affinityCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    // When affinity cannot be read, the hardware thread count stands in, at least 1.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

int coresWithinQuota(int allowed, std::string_view cpuMax) {
    allowed = std::max(allowed, 1);
    const auto space = cpuMax.find(' ');
    if (space == std::string_view::npos)
        return allowed;
    const std::string_view quotaText = cpuMax.substr(0, space);
    std::string_view periodText = cpuMax.substr(space + 1);
    // The file's text ends in a newline, which from_chars would reject.
    while (!periodText.empty() && (periodText.back() == '\n' || periodText.back() == ' '))
        periodText.remove_suffix(1);
    long long quota = 0, period = 0;
    if (std::from_chars(quotaText.data(), quotaText.data() + quotaText.size(), quota).ec !=
            std::errc() ||
        std::from_chars(periodText.data(), periodText.data() + periodText.size(), period).ec !=
            std::errc() ||
        quota <= 0 || period <= 0)
        return allowed; // "max": no quota
    // Rounded up: 150000 over 100000 grants 2 cores, and 50000 over 100000 still grants 1.
    const long long granted = (quota + period - 1) / period;
    return int(std::clamp<long long>(granted, 1, allowed));
}

int usableCores() {
    // Read once: asked for every page and every repaint.
    static const int cores = [] {
        int n = affinityCores();
        // cgroup v2: "0::/path" names this process's group; every group up to the
        // root may hold a quota.
        const std::string self = readFile("/proc/self/cgroup");
        const auto at = self.find("0::");
        if (at == std::string::npos)
            return n;
        // Takes the text after "0::" up to the line end; with no newline, npos makes substr take
        // the rest.
        std::string group = self.substr(at + 3, self.find('\n', at) - at - 3);
        while (true) {
            const std::string cpuMax = readFile("/sys/fs/cgroup" + group + "/cpu.max");
            // A missing file reads as empty and leaves n unchanged.
            if (!cpuMax.empty())
                n = coresWithinQuota(n, cpuMax);
            if (group.empty() || group == "/")
                break;
            // Drops the last component: "/a/b" becomes "/a", then "", which reads the root's
            // cpu.max and then stops.
            group.erase(group.rfind('/'));
        }
        return n;
    }();
    return cores;
}

} // namespace qm
