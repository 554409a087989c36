#include "ocr/plugin/OpenMpLimit.h"

#include <dlfcn.h>

#include <cstdlib>

namespace iev::plugin {

void preferOneThread() {
    if (std::getenv("OMP_THREAD_LIMIT") || std::getenv("OMP_NUM_THREADS"))
        return;
    // Looked up, not linked: a Tesseract built without OpenMP has none.
    using SetLevels = void (*)(int);
    static const auto set =
        reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (set)
        set(0);
}

} // namespace iev::plugin
