/*
 * g_lock serializes every guard, so g_inside, g_saved and the setlocale calls change together.
 * Only the first guard in and the last guard out touch LC_NUMERIC.
 */
#include "ocr/plugin/NumberLocale.h"

#include <clocale>
#include <mutex>
#include <string>

namespace iev::plugin {

namespace {

std::mutex g_lock;
int g_inside = 0;
std::string g_saved;

} // namespace

CNumberFormat::CNumberFormat() {
    std::lock_guard lock(g_lock);
    if (g_inside++ == 0) {
        const char* now = std::setlocale(LC_NUMERIC, nullptr);
        // Copied because the string setlocale returns may be overwritten by the next setlocale
        // call.
        g_saved = now ? now : "";
        std::setlocale(LC_NUMERIC, "C");
    }
}

CNumberFormat::~CNumberFormat() {
    std::lock_guard lock(g_lock);
    // If no name was saved, "C" stays in place.
    if (--g_inside == 0 && !g_saved.empty())
        std::setlocale(LC_NUMERIC, g_saved.c_str());
}

} // namespace iev::plugin
