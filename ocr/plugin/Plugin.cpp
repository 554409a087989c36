// Entry points of the engine plug-in.
#include "ocr/EngineContract.h"
#include "ocr/plugin/EngineObjects.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

// Tesseract's OpenMP teams cost more than they give on a loaded desktop (on a
// two-core machine a page took three times as long); run them on the calling
// thread unless the user set OpenMP's own limits.
void preferOneThread() {
    if (std::getenv("OMP_THREAD_LIMIT") || std::getenv("OMP_NUM_THREADS"))
        return;
    using SetLevels = void (*)(int);
    if (auto set = reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")))
        set(0);
}

} // namespace

IEV_EXPORT iev::IevStatus IEV_CALL iev_Library_create(iev::EngineLibrary** out) {
    using namespace iev;
    if (!out)
        return kPointer;
    *out = nullptr;
    return plugin::boundary([&] {
        preferOneThread();
        *out = new plugin::LibraryImpl();
    });
}

IEV_EXPORT iev::IevStatus IEV_CALL iev_GetErrorInfo(std::uint32_t reserved,
                                                    iev::EngineErrorInfo** out) {
    using namespace iev;
    if (!out)
        return kPointer;
    *out = nullptr;
    if (reserved != 0)
        return kInvalidArg;
    *out = plugin::takeThreadError();
    return *out ? kOk : kFalse;
}
