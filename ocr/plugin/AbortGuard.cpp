#include "ocr/plugin/AbortGuard.h"

#include <csetjmp>
#include <csignal>

namespace iev::plugin {

namespace {

thread_local sigjmp_buf* t_jump = nullptr;
struct sigaction g_previous {};

void onAbort(int sig) {
    if (sigjmp_buf* jump = t_jump) {
        t_jump = nullptr;
        siglongjmp(*jump, 1);
    }
    // Not ours: let the earlier disposition (usually: end the process) act.
    sigaction(SIGABRT, &g_previous, nullptr);
    raise(sig);
}

} // namespace

bool runGuarded(const std::function<void()>& work) {
    struct sigaction action {};
    action.sa_handler = &onAbort;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    struct sigaction previous {};
    if (sigaction(SIGABRT, &action, &previous) != 0) {
        work();
        return true;
    }
    g_previous = previous;
    // Put back on every way out: finished, jumped back from an abort, or thrown.
    struct Restore {
        const struct sigaction& previous;
        ~Restore() { sigaction(SIGABRT, &previous, nullptr); }
    } restore{previous};
    return runGuardedInside(work);
}

bool runGuardedInside(const std::function<void()>& work) {
    sigjmp_buf jump;
    volatile bool finished = false;
    if (sigsetjmp(jump, 1) == 0) {
        t_jump = &jump;
        try {
            work();
        } catch (...) {
            t_jump = nullptr;
            throw;
        }
        finished = true;
    }
    t_jump = nullptr;
    return finished;
}

} // namespace iev::plugin
