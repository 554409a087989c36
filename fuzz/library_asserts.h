#pragma once

#include <csetjmp>

namespace qm::fuzz {
// Where a library's failed assertion lands while set (see library_asserts.cpp).
extern thread_local sigjmp_buf* assertionLanding;
} // namespace qm::fuzz
