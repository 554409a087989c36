/*
 * Turns the layer's COM-style status codes into user-facing texts and wraps object creation and
 * by-name member invocation so that any failure leaves as a thrown qm::Error. On Windows the text
 * comes from the system's message table, and elsewhere from a fixed table. Either way the text is
 * trimmed, and a code with no text falls back to a hex form. createObject, invoke, call and
 * getObject all report failures through statusText. invoke and call share invokeInto, which looks
 * the member's id up by name before every invocation, and getObject builds on invoke.
 */
#include "text/Automation.h"

#include "base/Error.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qm::automation {

namespace {

#ifndef _WIN32
// Pairs a status code with its message. systemText searches the table below linearly, and the
// first match wins.
struct StatusText {
    Status code;
    const char* text;
};

// The texts Windows gives for the codes this layer and its backends raise.
constexpr StatusText kStatusTexts[] = {
    {status::NotImplemented, "Not implemented"},
    {status::Fail, "Unspecified error"},
    {status::Unexpected, "Catastrophic failure"},
    {Status(0x80004002), "No such interface supported"},
    {Status(0x80004004), "Operation aborted"},
    {Status(0x8007000E), "Not enough memory resources are available to complete this operation."},
    {status::InvalidArgument, "The parameter is incorrect."},
    {Status(0x80070002), "The system cannot find the file specified."},
    {Status(0x80070005), "Access is denied."},
    {status::MemberNotFound, "Member not found."},
    {status::ParamNotFound, "Parameter not found."},
    {status::TypeMismatch, "Type mismatch."},
    {status::UnknownName, "Unknown name."},
    {status::Exception, "Exception occurred."},
    {Status(0x8002000A), "Out of present range."},
    {status::BadParamCount, "Invalid number of parameters."},
    {status::ParamNotOptional, "Parameter not optional."},
    {Status(0x800401F0), "CoInitialize has not been called."},
    {status::ClassString, "Invalid class string"},
    {Status(0x80040154), "Class not registered"},
    {status::ServerExecFailure, "Server execution failed"},
    {status::Disconnected, "The object invoked has disconnected from its clients."},
    {Status(0x8001010A), "The message filter indicated that the application is busy."},
    {status::ServerUnavailable, "The RPC server is unavailable."},
};
#endif

QString systemText(Status code) {
#ifdef _WIN32
    wchar_t* buffer = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the buffer and store its pointer
    // through the argument, hence the cast of &buffer. n is the number of characters written, and
    // zero means no text.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = n ? QString::fromWCharArray(buffer, int(n)) : QString();
    // The text has already been copied into the QString, so the system-allocated buffer can be
    // released here.
    LocalFree(buffer);
    return text;
#else
    // A code not in the table gives an empty string, which statusText turns into the hex form.
    for (const StatusText& entry : kStatusTexts) {
        if (entry.code == code)
            return QString::fromUtf8(entry.text);
    }
    return {};
#endif
}

QString trimmed(const QString& text) {
    return QString::fromStdString(trimMessageTail(text.toStdString()));
}

[[noreturn]] void throwText(const QString& text) {
    throw Error(text.toStdString());
}

} // namespace

QString statusText(Status code) {
    const QString text = trimmed(systemText(code));
    if (!text.isEmpty())
        return text;
    // The cast to quint32 prints a negative Status as its bit pattern, padded to eight hex digits
    // and upper-cased. For example, 0x800ABCDE with no text gives "OLE error 800ABCDE".
    return QStringLiteral("OLE error ") +
           QStringLiteral("%1").arg(quint32(code), 8, 16, QLatin1Char('0')).toUpper();
}

DispatchRef createObject(AutomationServer& server, const QString& progId) {
    DispatchRef object;
    const Status s = server.create(progId, object);
    // A success status with a null object still counts as failure and is reported as Unexpected,
    // so a returned reference is never null.
    if (failed(s) || !object) {
        object.reset();
        throwText(QStringLiteral("%1, ProgID: \"%2\"")
                      .arg(statusText(failed(s) ? s : status::Unexpected), progId));
    }
    return object;
}

namespace {

void invokeInto(Dispatch& object, const QString& name, unsigned flags,
                std::span<const Variant> args, Variant* result) {
    MemberId id = 0;
    Status s = object.memberId(name, id);
    // Only an unknown name gets a message naming the method; any other lookup failure uses the
    // status text.
    if (s == status::UnknownName)
        throwText(QStringLiteral("Method '%1' not supported by automation object").arg(name));
    if (failed(s))
        throwText(statusText(s));
    ExceptionInfo exception;
    s = object.invoke(id, flags, args, result, exception);
    // The object's own description is preferred. If it is blank after trimming, the code carried
    // in the exception is translated instead.
    if (s == status::Exception) {
        const QString description = trimmed(exception.description);
        throwText(description.isEmpty() ? statusText(exception.code) : description);
    }
    if (failed(s))
        throwText(statusText(s));
}

} // namespace

Variant invoke(Dispatch& object, const QString& name, unsigned flags,
               std::span<const Variant> args) {
    Variant result;
    invokeInto(object, name, flags, args, &result);
    return result;
}

void call(Dispatch& object, const QString& name, unsigned flags, std::span<const Variant> args) {
    // The null result pointer tells the object that no result is wanted.
    invokeInto(object, name, flags, args, nullptr);
}

DispatchRef getObject(Dispatch& object, const QString& name) {
    Variant result = invoke(object, name, Method | PropertyGet);
    // Any non-object result throws TypeMismatch's text, and so does an Object variant that holds a
    // null reference.
    if (result.type() != Variant::Type::Object || !result.toObject())
        throwText(statusText(status::TypeMismatch));
    return result.toObject();
}

} // namespace qm::automation
