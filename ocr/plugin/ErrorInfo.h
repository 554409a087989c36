#pragma once

#include "ocr/EngineContract.h"

#include <string>

namespace iev::plugin {

// The calling thread's error description, in the manner of COM's SetErrorInfo.
void setThreadError(const std::string& descriptionUtf8, const std::string& sourceUtf8);
void clearThreadError();
// Hands the description over (one reference) and clears it; null when none.
EngineErrorInfo* takeThreadError();

std::u16string utf8ToUtf16(const std::string& text);

// Adds a reference count to T (an IEvUnknown-derived interface).
template <typename T> class RefCounted : public T {
public:
    IevStatus IEV_CALL QueryInterface(const IevGuid&, void** out) override {
        if (out)
            *out = nullptr;
        return kNoInterface;
    }
    std::uint32_t IEV_CALL AddRef() override { return ++refs_; }
    std::uint32_t IEV_CALL Release() override {
        const std::uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~RefCounted() = default;

private:
    std::uint32_t refs_ = 1;
};

} // namespace iev::plugin
