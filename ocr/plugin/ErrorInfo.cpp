/*
 * Keeps at most one error description per thread, as a reference-counted EngineErrorInfo held in a
 * thread_local pointer. setThreadError converts UTF-8 text to UTF-16 and replaces any earlier
 * description, releasing it. clearThreadError releases the description. takeThreadError passes the
 * held reference to the caller unreleased and leaves the slot empty. The description object hands
 * out pointers into its own strings, which stay valid while a reference is held.
 */
#include "ocr/plugin/ErrorInfo.h"

namespace iev::plugin {

namespace {

// helpFile_ is never assigned, so the help file is always empty and the help context always 0.
class ErrorInfoImpl final : public RefCounted<EngineErrorInfo> {
public:
    ErrorInfoImpl(std::u16string description, std::u16string source)
        : description_(std::move(description)), source_(std::move(source)) {}

    IevStatus IEV_CALL GetDescription(const char16_t** out) override {
        return give(description_, out);
    }
    IevStatus IEV_CALL GetSource(const char16_t** out) override { return give(source_, out); }
    IevStatus IEV_CALL GetHelpFile(const char16_t** out) override { return give(helpFile_, out); }
    IevStatus IEV_CALL GetHelpContext(std::uint32_t* out) override {
        if (!out)
            return kPointer;
        *out = 0;
        return kOk;
    }

private:
    // Returns a pointer into the member string, which lives only as long as the object.
    static IevStatus give(const std::u16string& s, const char16_t** out) {
        if (!out)
            return kPointer;
        *out = s.c_str();
        return kOk;
    }
    std::u16string description_, source_, helpFile_;
};

// Holds one reference when not null. Being thread_local, a description set on one thread is never
// seen on another.
thread_local EngineErrorInfo* t_error = nullptr;

} // namespace

// Decodes by hand. A bad lead byte or a cut-short sequence yields one U+FFFD and consumes only
// that lead byte, so decoding resumes at the next byte.
std::u16string utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        char32_t c = s[i];
        int extra = 0;
        if (c < 0x80) {
        } else if ((c & 0xE0) == 0xC0) {
            c &= 0x1F, extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            c &= 0x0F, extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            c &= 0x07, extra = 3;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            // Checks for a missing or non-continuation byte. For example, "\xC3A" becomes U+FFFD
            // followed by 'A'.
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += 1 + extra;
        // Splits into a surrogate pair. For example, U+1F600 gives c=0xF600, high
        // 0xD800+0x3D=0xD83D, low 0xDC00+0x200=0xDE00.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out.push_back(u'\uFFFD');
        } else if (c < 0x10000) {
            out.push_back(char16_t(c));
        } else {
            out.push_back(u'\uFFFD');
        }
    }
    return out;
}

void setThreadError(const std::string& description, const std::string& source) {
    clearThreadError();
    // A new object starts with a count of 1, the reference that t_error owns.
    t_error = new ErrorInfoImpl(utf8ToUtf16(description), utf8ToUtf16(source));
}

void clearThreadError() {
    if (EngineErrorInfo* e = t_error) {
        t_error = nullptr;
        e->Release();
    }
}

// The caller receives that single reference and is the one to Release it.
EngineErrorInfo* takeThreadError() {
    EngineErrorInfo* e = t_error;
    t_error = nullptr;
    return e;
}

} // namespace iev::plugin
