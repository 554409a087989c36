/*
 * Resolves /proc/self/exe, using the returned length since readlink adds no terminator, and cuts
 * the path at its last slash; a failure gives an empty string.
 */
#include "base/ProgramFolder.h"

#include <unistd.h>

#include <climits>

namespace qm {

std::string programFolder() {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return {};
    const std::string path(buffer, std::size_t(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace qm
