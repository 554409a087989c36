// Entry points of the engine plug-in.
#include "ocr/EngineContract.h"
#include "ocr/plugin/EngineObjects.h"
#include "ocr/plugin/OpenMpLimit.h"

#include <leptonica/allheaders.h>

IEV_EXPORT iev::IevStatus IEV_CALL iev_Library_create(iev::EngineLibrary** out) {
    using namespace iev;
    if (!out)
        return kPointer;
    *out = nullptr;
    return plugin::boundary([&] {
        plugin::preferOneThread();
        // Leptonica's warnings (a skew search that ends at its sweep's edge)
        // are no news to the host's user; its errors still show.
        setMsgSeverity(L_SEVERITY_ERROR);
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
