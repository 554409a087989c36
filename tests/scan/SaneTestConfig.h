#pragma once

#include <cstdlib>

// Points SANE at the private configuration with only the "test" backend.
// Must happen before SANE starts, which is once per process: at load time.
inline const bool kSaneTestConfig = [] {
    setenv("SANE_CONFIG_DIR", QM_SOURCE_DIR "/tests/scan/sane-config", 1);
    return true;
}();
