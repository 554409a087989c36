#pragma once

// A small late-bound automation layer in the manner of COM's IDispatch:
// objects are created from a program identifier, members are looked up by
// name one at a time and invoked as a method, a property read or a property
// write with positional arguments. Statuses are COM-style 32-bit codes; the
// functions at the end turn failures into qm::Error with the texts users of
// such automation know.

#include <QString>

#include <cstdint>
#include <span>
#include <utility>
#include <variant>

namespace qm::automation {

using Status = std::int32_t;

// COM-style status codes raised by the layer and its backends.
namespace status {
inline constexpr Status Ok = 0;
inline constexpr Status NotImplemented = Status(0x80004001);
inline constexpr Status Fail = Status(0x80004005);
inline constexpr Status Unexpected = Status(0x8000FFFF);
inline constexpr Status InvalidArgument = Status(0x80070057);
inline constexpr Status MemberNotFound = Status(0x80020003);
inline constexpr Status ParamNotFound = Status(0x80020004); // also: "argument omitted"
inline constexpr Status TypeMismatch = Status(0x80020005);
inline constexpr Status UnknownName = Status(0x80020006);
inline constexpr Status Exception = Status(0x80020009);
inline constexpr Status BadParamCount = Status(0x8002000E);
inline constexpr Status ParamNotOptional = Status(0x8002000F);
inline constexpr Status ClassString = Status(0x800401F3);
inline constexpr Status ServerExecFailure = Status(0x80080005);
inline constexpr Status Disconnected = Status(0x80010108);
inline constexpr Status ServerUnavailable = Status(0x800706BA);
} // namespace status

inline bool failed(Status s) {
    return s < 0;
}

// The invocation kinds; a read of something that may be a method or a
// property passes both Method and PropertyGet.
enum InvokeFlags : unsigned {
    Method = 1,
    PropertyGet = 2,
    PropertyPut = 4,
};

class Dispatch;

// An owning reference to an automation object: copying adds a reference,
// destruction (or reset) releases it.
class DispatchRef {
public:
    DispatchRef() = default;
    // Takes over a reference the caller already owns.
    static DispatchRef adopt(Dispatch* object) {
        DispatchRef r;
        r.p_ = object;
        return r;
    }
    DispatchRef(const DispatchRef& other);
    DispatchRef(DispatchRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    DispatchRef& operator=(DispatchRef other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~DispatchRef() { reset(); }
    void reset();
    Dispatch* get() const { return p_; }
    Dispatch* operator->() const { return p_; }
    Dispatch& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    Dispatch* p_ = nullptr;
};

// The argument and result values the layer passes.
class Variant {
public:
    enum class Type { Empty, Bool, Int32, String, Error, Object };

    Variant() = default;
    explicit Variant(bool value) : value_(value) {}
    explicit Variant(std::int32_t value) : value_(value) {}
    explicit Variant(QString value) : value_(std::move(value)) {}
    explicit Variant(DispatchRef object) : value_(std::move(object)) {}
    static Variant error(Status code) {
        Variant v;
        v.value_ = ErrorCode{code};
        return v;
    }
    // The marker of an optional argument left out.
    static Variant omitted() { return error(status::ParamNotFound); }

    Type type() const { return Type(value_.index()); }
    bool isOmitted() const { return type() == Type::Error && errorCode() == status::ParamNotFound; }
    bool toBool() const { return std::get<bool>(value_); }
    std::int32_t toInt32() const { return std::get<std::int32_t>(value_); }
    const QString& toString() const { return std::get<QString>(value_); }
    Status errorCode() const { return std::get<ErrorCode>(value_).code; }
    const DispatchRef& toObject() const { return std::get<DispatchRef>(value_); }
    void clear() { value_ = std::monostate{}; }

private:
    struct ErrorCode {
        Status code;
    };
    std::variant<std::monostate, bool, std::int32_t, QString, ErrorCode, DispatchRef> value_;
};

// What an invocation reports when the object raised an exception.
struct ExceptionInfo {
    QString source;
    QString description;
    Status code = status::Ok;
};

using MemberId = std::int32_t;

// A late-bound automation object, reference counted.
class Dispatch {
public:
    virtual void addRef() = 0;
    virtual void release() = 0;
    // UnknownName when the object has no member of that name.
    virtual Status memberId(const QString& name, MemberId& id) = 0;
    // Arguments are positional, first argument first. A property write gets
    // its value as the single argument. result is null when not requested.
    // Exception means `exception` was filled.
    virtual Status invoke(MemberId id, unsigned flags, std::span<const Variant> args,
                          Variant* result, ExceptionInfo& exception) = 0;

protected:
    virtual ~Dispatch() = default;
};

inline DispatchRef::DispatchRef(const DispatchRef& other) : p_(other.p_) {
    if (p_)
        p_->addRef();
}

inline void DispatchRef::reset() {
    if (Dispatch* p = std::exchange(p_, nullptr))
        p->release();
}

// Creates automation objects from program identifiers.
class AutomationServer {
public:
    virtual ~AutomationServer() = default;
    virtual Status create(const QString& progId, DispatchRef& object) = 0;
};

// The system's text for a status code (trailing blanks, control characters
// and periods removed), or "OLE error %.8X" when there is none.
QString statusText(Status code);

// Creates the object; throws qm::Error `<text>, ProgID: "<progId>"`.
DispatchRef createObject(AutomationServer& server, const QString& progId);

// Looks the member up by name and invokes it; throws qm::Error with the
// layer's texts. The result is cleared before the call.
Variant invoke(Dispatch& object, const QString& name, unsigned flags,
               std::span<const Variant> args = {});
// invoke() when no result is wanted.
void call(Dispatch& object, const QString& name, unsigned flags,
          std::span<const Variant> args = {});
// A read of a member that yields an object; a non-object result is a type mismatch.
DispatchRef getObject(Dispatch& object, const QString& name);

} // namespace qm::automation
