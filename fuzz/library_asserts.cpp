// Debian builds some decoder libraries (GDCM) with their assertions on, and a
// damaged file reaches them. The application contains that by decoding in a
// child process; a fuzzer decoding in process instead turns the library's
// failed assertion into a jump back to the driver, so the run goes on and
// finds faults past the first assertion. Nothing is unwound on the way:
// leaks after such a jump are expected (leak checking is off for these runs).
//
// No <cassert> here: this defines the libc entry the libraries call.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "fuzz/library_asserts.h"

namespace qm::fuzz {
thread_local sigjmp_buf* assertionLanding = nullptr;
}

extern "C" [[noreturn]] void __assert_fail(const char* assertion, const char* file, unsigned line,
                                           const char* function) noexcept {
    if (qm::fuzz::assertionLanding)
        siglongjmp(*qm::fuzz::assertionLanding, 1);
    std::fprintf(stderr, "%s:%u: %s: Assertion `%s' failed.\n", file, line, function, assertion);
    std::abort();
}
