/*
 * Tests the automation layer against the scripted objects in FakeAutomation.h. It covers status
 * texts, Variant types, reference counting, and the error messages produced by failed member
 * look-ups, failed invocations and failed object creation. errorOf turns a thrown qm::Error into
 * its text, so each case compares a single string.
 */
#include "FakeAutomation.h"

#include "base/Error.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qm::automation;
using namespace qm::test;

namespace {

// Returns "<no error>" when f completes, so a call that should have thrown fails as a string
// mismatch. Only qm::Error is caught; any other exception propagates out of the test.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const qm::Error& e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace

TEST(Automation, StatusTexts) {
    struct Case {
        Status code;
        const char* text;
    };
    // Known codes map to fixed texts. Any other code prints as "OLE error" plus eight uppercase,
    // zero-padded hex digits; for example, 0x0000BEEF becomes "0000BEEF".
    const Case cases[] = {
        {status::ClassString, "Invalid class string"},
        {status::ServerExecFailure, "Server execution failed"},
        {status::MemberNotFound, "Member not found"}, // period removed
        {status::TypeMismatch, "Type mismatch"},
        {Status(0x800A1234), "OLE error 800A1234"},
        {Status(0x0000BEEF), "OLE error 0000BEEF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusText(c.code).toStdString(), c.text);
}

TEST(Automation, VariantsKeepTypeAndValue) {
    EXPECT_EQ(Variant().type(), Variant::Type::Empty);
    EXPECT_EQ(Variant(true).type(), Variant::Type::Bool);
    EXPECT_TRUE(Variant(true).toBool());
    EXPECT_EQ(Variant(std::int32_t(1)).toInt32(), 1);
    EXPECT_EQ(Variant(QStringLiteral("t")).toString(), QStringLiteral("t"));
    // The omitted marker is an Error variant with code 0x80020004, and isOmitted tells it apart
    // from other error variants such as Fail.
    const Variant omitted = Variant::omitted();
    EXPECT_EQ(omitted.type(), Variant::Type::Error);
    EXPECT_EQ(quint32(omitted.errorCode()), 0x80020004u);
    EXPECT_TRUE(omitted.isOmitted());
    EXPECT_FALSE(Variant::error(status::Fail).isOmitted());
}

TEST(Automation, ReferencesAreCountedAndReleasedOnce) {
    CallLog log;
    std::map<QString, Failure> failures;
    {
        // adopt takes over the fake's starting count of 1. The copy and the Variant each hold a
        // reference and drop it when their scope ends, so nothing is logged until a goes; then
        // exactly one "release A" appears and live returns to 0.
        DispatchRef a = DispatchRef::adopt(new FakeObject("A", log, failures, {}));
        {
            const DispatchRef copy = a;
            Variant holder{copy};
            EXPECT_EQ(holder.type(), Variant::Type::Object);
        }
        EXPECT_TRUE(log.lines.empty());
    }
    EXPECT_EQ(log.lines, std::vector<std::string>{"release A"});
    EXPECT_EQ(log.live, 0);
}

TEST(Automation, ErrorTexts) {
    struct Case {
        const char* name;
        Failure failure;
        const char* expected;
    };
    // Every case makes Application.Documents fail. An exception description loses its trailing
    // period and white space; when nothing is left (" ..." trims to empty) or no description was
    // given, the status text is used instead.
    const Case cases[] = {
        {"unknown member",
         {Failure::Kind::UnknownName, 0, {}},
         "Method 'Documents' not supported by automation object"},
        {"look-up fails",
         {Failure::Kind::LookupFails, status::Disconnected, {}},
         "The object invoked has disconnected from its clients"},
        {"exception text trimmed",
         {Failure::Kind::Exception, status::Fail, "Word is busy. \r\n"},
         "Word is busy"},
        {"exception of only dots",
         {Failure::Kind::Exception, Status(0x800A13E9), " ..."},
         "OLE error 800A13E9"},
        {"exception without text",
         {Failure::Kind::Exception, status::MemberNotFound, ""},
         "Member not found"},
        {"invocation fails",
         {Failure::Kind::InvokeFails, status::BadParamCount, {}},
         "Invalid number of parameters"},
        {"invocation fails, no text",
         {Failure::Kind::InvokeFails, Status(0x80041234), {}},
         "OLE error 80041234"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh server, so neither failures nor log lines carry over from the
        // previous case.
        FakeServer server;
        server.failures["Application.Documents"] = c.failure;
        DispatchRef app = createObject(server, QStringLiteral("Word.Application"));
        EXPECT_EQ(errorOf([&] { getObject(*app, QStringLiteral("Documents")); }), c.expected)
            << c.name;
    }
}

TEST(Automation, CreationErrorNamesTheProgId) {
    FakeServer server;
    server.createStatus = status::ClassString;
    EXPECT_EQ(errorOf([&] { createObject(server, QStringLiteral("Word.Application")); }),
              "Invalid class string, ProgID: \"Word.Application\"");
    server.createStatus = Status(0x80041001);
    EXPECT_EQ(errorOf([&] { createObject(server, QStringLiteral("X.Y")); }),
              "OLE error 80041001, ProgID: \"X.Y\"");
}

TEST(Automation, ReadOfNonObjectIsATypeMismatch) {
    FakeServer server;
    DispatchRef app = createObject(server, QStringLiteral("Word.Application"));
    // Visible has no entry in the fake's children map, so the invocation leaves the result empty
    // and getObject reports a type mismatch.
    EXPECT_EQ(errorOf([&] { getObject(*app, QStringLiteral("Visible")); }), "Type mismatch");
    // Dropping the application and then seeing live at 0 shows that the failed read left no object
    // behind.
    app.reset();
    EXPECT_EQ(server.log.live, 0);
}
