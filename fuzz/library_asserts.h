#pragma once

#include <type_traits>

namespace qm::fuzz {

// Runs `body`; returns false when a library's failed assertion ended it
// early (only while QM_FUZZ_IN_PROCESS is set; see library_asserts.cpp).
bool runGuarded(void (*body)(void*), void* context);

template <class F> bool guarded(F&& body) {
    return runGuarded([](void* f) { (*static_cast<std::remove_reference_t<F>*>(f))(); }, &body);
}

} // namespace qm::fuzz
