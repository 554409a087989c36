#include "ocr/plugin/AbortGuard.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace iev::plugin {

namespace {

thread_local sigjmp_buf* t_jump = nullptr;
// Recognizers may read on several threads at once: the first guarded call to
// come in installs the handler, the last to leave puts the earlier one back.
std::mutex g_lock;
int g_guarded = 0;
bool g_installed = false;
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
    {
        std::lock_guard lock(g_lock);
        if (g_guarded++ == 0) {
            struct sigaction action {};
            action.sa_handler = &onAbort;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_NODEFER;
            g_installed = sigaction(SIGABRT, &action, &g_previous) == 0;
        }
    }
    // Put back on every way out: finished, jumped back from an abort, or thrown.
    struct Leave {
        ~Leave() {
            std::lock_guard lock(g_lock);
            if (--g_guarded == 0 && g_installed) {
                sigaction(SIGABRT, &g_previous, nullptr);
                g_installed = false;
            }
        }
    } leave;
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
