#pragma once

#include "base/Error.h"
#include "ocr/EngineContract.h"

#include <cstdint>
#include <string>

namespace qm {

// What the engine left for the calling thread about its last failure.
struct EngineErrorDetails {
    std::u16string description, source, helpFile;
    std::uint32_t helpContext = 0;
};

// A failing engine call: its status and the message shown to the user.
class EngineError : public Error {
public:
    EngineError(iev::IevStatus status, const EngineErrorDetails& details);

    iev::IevStatus status() const { return status_; }
    const std::u16string& source() const { return source_; }
    const std::u16string& helpFile() const { return helpFile_; }
    std::uint32_t helpContext() const { return helpContext_; }

private:
    iev::IevStatus status_;
    std::u16string source_, helpFile_;
    std::uint32_t helpContext_;
};

// The message of a failing call: the engine's description; else the system's
// text for the status; else "OLE error %.8x" in upper-case hexadecimal. Both
// texts lose trailing blanks, control characters and periods.
std::string engineErrorMessage(iev::IevStatus status, const std::u16string& description);

// The system's own text for a status ("" when it has none).
std::string systemStatusText(iev::IevStatus status);

} // namespace qm
