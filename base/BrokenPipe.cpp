/*
 * Ignores SIGPIPE only while it keeps its default action, so failed writes return EPIPE.
 */
#include "base/BrokenPipe.h"

#include <csignal>

namespace qm {

void keepRunningOnBrokenPipe() {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);
}

} // namespace qm
