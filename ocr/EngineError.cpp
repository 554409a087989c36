/*
 * Builds the message of an EngineError from the engine's description, falling back first to a
 * fixed table of status texts and then to the status in hexadecimal. The error also keeps the
 * source, help file and help context the engine left.
 */
#include "ocr/EngineError.h"

#include <QString>

#include <cstdio>

namespace qm {

namespace {

std::string toUtf8(const std::u16string& s) {
    return QString::fromUtf16(s.data(), qsizetype(s.size())).toStdString();
}

// The texts Windows gives for the common COM statuses, so the message is the
// same on every platform.
struct StatusText {
    iev::IevStatus status;
    const char* text;
};
constexpr StatusText kStatusTexts[] = {
    {iev::kNotImplemented, "Not implemented"},
    {iev::kNoInterface, "No such interface supported"},
    {iev::kPointer, "Invalid pointer"},
    {iev::kAbort, "Operation aborted"},
    {iev::kFail, "Unspecified error"},
    {iev::kUnexpected, "Catastrophic failure"},
    {iev::kOutOfMemory, "Not enough memory resources are available to complete this operation."},
    {iev::kInvalidArg, "The parameter is incorrect."},
    {iev::IevStatus(0x80070005u), "Access is denied."},
    {iev::IevStatus(0x80070006u), "The handle is invalid."},
    {iev::IevStatus(0x80070002u), "The system cannot find the file specified."},
    {iev::IevStatus(0x8007007Eu), "The specified module could not be found."},
};

} // namespace

std::string systemStatusText(iev::IevStatus status) {
    // Linear search over the table; a status that is not listed yields an empty string, which
    // engineErrorMessage takes as the cue for its next fallback.
    for (const StatusText& t : kStatusTexts)
        if (t.status == status)
            return trimMessageTail(t.text);
    return {};
}

std::string engineErrorMessage(iev::IevStatus status, const std::u16string& description) {
    // The description arrives as UTF-16 from the engine and is converted to UTF-8 through QString
    // before trimming.
    std::string text = trimMessageTail(toUtf8(description));
    if (text.empty())
        text = systemStatusText(status);
    if (text.empty()) {
        char buffer[32];
        // The status's bits are read as unsigned and printed as eight upper-case hex digits:
        // kLanguageMissing, which the table lacks, gives "OLE error 80040201".
        std::snprintf(buffer, sizeof buffer, "OLE error %.8X", static_cast<unsigned>(status));
        text = buffer;
    }
    return text;
}

// The message is fixed here from the status and description; source, help file and help context
// are only stored.
EngineError::EngineError(iev::IevStatus status, const EngineErrorDetails& details)
    : Error(engineErrorMessage(status, details.description)), status_(status),
      source_(details.source), helpFile_(details.helpFile), helpContext_(details.helpContext) {}

} // namespace qm
