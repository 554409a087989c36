#include "base/Error.h"

#include <cstring>

namespace qm {

std::string trimMessageTail(std::string text) {
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        if (c <= ' ' || c == '.' || c == 0x7f)
            text.pop_back();
        else
            break;
    }
    return text;
}

std::string systemErrorText(int errnoValue) {
    char buffer[256] = {};
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errnoValue, buffer, sizeof buffer);
    return trimMessageTail(text ? std::string(text) : std::string());
}

} // namespace qm
