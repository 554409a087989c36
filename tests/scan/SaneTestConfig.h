#pragma once

#include <cstdlib>

// Points SANE at the private configuration with only the "test" backend.
// Must happen before SANE starts, which is once per process: at load time.
// A test binary may choose another folder with QM_SANE_CONFIG.
#ifndef QM_SANE_CONFIG
#define QM_SANE_CONFIG "sane-config"
#endif
inline const bool kSaneTestConfig = [] {
    setenv("SANE_CONFIG_DIR", QM_SOURCE_DIR "/tests/scan/" QM_SANE_CONFIG, 1);
    return true;
}();
