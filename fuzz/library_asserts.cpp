// Debian builds some decoder libraries (GDCM) with their assertions on, and a
// damaged file reaches them. The application contains that by decoding in a
// child process; a fuzzer decoding in process instead turns the library's
// failed assertion into a jump back to the driver, so the run goes on and
// finds faults past the first assertion. Nothing is unwound on the way:
// leaks after such a jump are expected (leak checking is off for these runs).
//
// No <cassert> here: this defines the libc entry the libraries call.
#include "fuzz/library_asserts.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace {
thread_local sigjmp_buf* landing = nullptr;
}

extern "C" [[noreturn]] void __assert_fail(const char* assertion, const char* file, unsigned line,
                                           const char* function) noexcept {
    if (landing)
        siglongjmp(*landing, 1);
    std::fprintf(stderr, "%s:%u: %s: Assertion `%s' failed.\n", file, line, function, assertion);
    std::abort();
}

namespace qm::fuzz {

bool runGuarded(void (*body)(void*), void* context) {
    sigjmp_buf here;
    if (sigsetjmp(here, 0) != 0) {
        landing = nullptr;
        return false;
    }
    landing = std::getenv("QM_FUZZ_IN_PROCESS") ? &here : nullptr;
    try {
        body(context);
    } catch (...) {
        landing = nullptr;
        throw;
    }
    landing = nullptr;
    return true;
}

} // namespace qm::fuzz
