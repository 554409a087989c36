/*
 * FakeServer makes one Application FakeObject. Each FakeObject hands out a new child for the
 * members in its children map, logs every invocation as "Object.Member flags=N (args)" and logs
 * its last release, and fails as the failures map keyed "Object.Member" directs. All objects from
 * one server hold its CallLog and failures by reference, so the server must outlive them; log.live
 * counts objects not yet released.
 */
#pragma once

// A scripted stand-in for automation objects: records every look-up,
// invocation and release, and fails on request.

#include "text/Automation.h"

#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace qm::test {

using namespace qm::automation;

struct CallLog {
    std::vector<std::string> lines;
    // Rises in each FakeObject's constructor and falls on its final release, so 0 after a run
    // means nothing leaked.
    int live = 0; // objects not yet released
};

// How one member misbehaves.
struct Failure {
    // None behaves normally. UnknownName and LookupFails fail in memberId, while Exception and
    // InvokeFails fail in invoke after the call has been logged.
    enum class Kind { None, UnknownName, LookupFails, Exception, InvokeFails } kind = Kind::None;
    Status code = status::Fail;
    QString description;
};

// Renders an argument for a log line; error codes print in lowercase hex without padding, for
// example "error 80020004".
inline std::string describe(const Variant& v) {
    switch (v.type()) {
    case Variant::Type::Empty:
        return "empty";
    case Variant::Type::Bool:
        return v.toBool() ? "true" : "false";
    case Variant::Type::Int32:
        return std::to_string(v.toInt32());
    case Variant::Type::String:
        return "\"" + v.toString().toStdString() + "\"";
    case Variant::Type::Error:
        return "error " + QString::number(quint32(v.errorCode()), 16).toStdString();
    case Variant::Type::Object:
        return "object";
    }
    return "?";
}

class FakeObject : public Dispatch {
public:
    // children: member name -> name of the object it returns.
    FakeObject(std::string name, CallLog& log, std::map<QString, Failure>& failures,
               std::map<QString, std::string> children)
        : name_(std::move(name)), log_(log), failures_(failures), children_(std::move(children)) {
        // The reference count starts at 1 so that DispatchRef::adopt can take it without adding
        // one.
        ++log_.live;
    }

    void addRef() override { ++refs_; }
    // The log line and the drop in live happen only when the last reference goes, which is why
    // each object appears in the log exactly once.
    void release() override {
        if (--refs_ == 0) {
            log_.lines.push_back("release " + name_);
            --log_.live;
            delete this;
        }
    }
    Status memberId(const QString& name, MemberId& id) override {
        const Failure f = failureOf(name);
        if (f.kind == Failure::Kind::UnknownName)
            return status::UnknownName;
        if (f.kind == Failure::Kind::LookupFails)
            return f.code;
        names_.push_back(name);
        // The id is an index into names_, so looking up the same name twice yields two different
        // ids.
        id = MemberId(names_.size() - 1);
        return status::Ok;
    }
    Status invoke(MemberId id, unsigned flags, std::span<const Variant> args, Variant* result,
                  ExceptionInfo& exception) override {
        const QString name = names_.at(std::size_t(id));
        std::string line =
            name_ + "." + name.toStdString() + " flags=" + std::to_string(flags) + " (";
        for (std::size_t i = 0; i < args.size(); ++i)
            line += (i ? ", " : "") + describe(args[i]);
        line += ")";
        // " ->" marks a result slot passed in empty; " ->dirty" marks one that already held a
        // value.
        line += result ? (result->type() == Variant::Type::Empty ? " ->" : " ->dirty") : "";
        log_.lines.push_back(line);
        const Failure f = failureOf(name);
        // Fills in ExceptionInfo and returns status::Exception, so the caller's message comes from
        // the description and code given here.
        if (f.kind == Failure::Kind::Exception) {
            exception.description = f.description;
            exception.code = f.code;
            return status::Exception;
        }
        if (f.kind == Failure::Kind::InvokeFails)
            return f.code;
        const auto child = children_.find(name);
        // A child is made only when the caller passes a result slot. Members without a child entry
        // return Ok and leave the result as it was passed.
        if (child != children_.end() && result)
            *result =
                Variant(DispatchRef::adopt(new FakeObject(child->second, log_, failures_, {})));
        return status::Ok;
    }

private:
    Failure failureOf(const QString& member) const {
        // The key joins this object's name and the member, for example "Application.Documents".
        const auto it = failures_.find(QString::fromStdString(name_) + "." + member);
        return it == failures_.end() ? Failure{} : it->second;
    }

    std::string name_;
    CallLog& log_;
    std::map<QString, Failure>& failures_;
    std::map<QString, std::string> children_;
    std::vector<QString> names_;
    int refs_ = 1;
};

// Serves "Word.Application" with Documents, Selection and ActiveDocument children.
class FakeServer : public AutomationServer {
public:
    Status create(const QString& progId, DispatchRef& object) override {
        log.lines.push_back("create " + progId.toStdString());
        // The attempt is logged before this check, so a failed creation still leaves its "create"
        // line, and no object is made.
        if (failed(createStatus))
            return createStatus;
        object = DispatchRef::adopt(new FakeObject("Application", log, failures,
                                                   {{"Documents", "Documents"},
                                                    {"Selection", "Selection"},
                                                    {"ActiveDocument", "ActiveDocument"}}));
        return status::Ok;
    }

    CallLog log;
    // Held by reference in every object, so entries added after creation still take effect on
    // later calls.
    std::map<QString, Failure> failures; // "Object.Member" -> failure
    Status createStatus = status::Ok;
};

} // namespace qm::test
