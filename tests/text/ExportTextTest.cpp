/*
 * Tests exportText, which creates Word.Application, adds a document, reads the pane, types the
 * pane's text at the selection, shows and activates the application, then releases its objects.
 * LoggingPane writes into the server's CallLog, so pane calls and automation calls interleave in
 * one sequence that is compared with kFullRun. The failure cases check where the run stops, which
 * message is thrown, that the new document is closed, and the release order.
 */
#include "FakeAutomation.h"

#include "base/Error.h"
#include "text/ExportText.h"

#include <gtest/gtest.h>

using namespace qm::automation;
using namespace qm::test;
using qm::text::exportText;

namespace {

// A TextPane that records each call in the shared log; only text() returns data.
class LoggingPane : public qm::text::TextPane {
public:
    LoggingPane(QString text, CallLog& log) : text_(std::move(text)), log_(log) {}
    QString text() const override {
        log_.lines.push_back("pane text");
        return text_;
    }
    void setText(const QString&) override { log_.lines.push_back("pane set"); }
    void selectAll() override { log_.lines.push_back("pane select"); }
    void copySelection() override { log_.lines.push_back("pane copy"); }

private:
    QString text_;
    CallLog& log_;
};

// Lines marked "->" are reads made with a result slot (flags=3), flags=1 lines are method calls,
// and flags=4 lines are property writes. Add receives the omitted marker (error 80020004), and the
// objects are released in reverse order of acquisition.
const std::vector<std::string> kFullRun = {
    "create Word.Application",
    "Application.Documents flags=3 () ->",
    "Documents.Add flags=1 (error 80020004)",
    "pane text",
    "Application.Selection flags=3 () ->",
    "Selection.TypeText flags=1 (\"one\ntwo\nthree\")",
    "Application.Visible flags=4 (true)",
    "Application.WindowState flags=4 (1)",
    "Application.Activate flags=1 ()",
    "release Selection",
    "release Documents",
    "release Application",
};

} // namespace

TEST(ExportText, MakesTheCallsInOrderAndReleasesEverything) {
    FakeServer server;
    LoggingPane pane(QStringLiteral("one\ntwo\nthree"), server.log);
    exportText(server, pane);
    EXPECT_EQ(server.log.lines, kFullRun);
    EXPECT_EQ(server.log.live, 0);
}

TEST(ExportText, EmptyPaneIsStillTyped) {
    FakeServer server;
    LoggingPane pane(QString(), server.log);
    exportText(server, pane);
    // Index 5 is the TypeText line, as in kFullRun; an empty pane is still typed, as "".
    EXPECT_EQ(server.log.lines.at(5), "Selection.TypeText flags=1 (\"\")");
}

TEST(ExportText, FailureAtEachStepStopsThereAndReleasesAllHeld) {
    // Each failing member; the run stops right after its line, closes the
    // document that "Add" made without saving it, and releases what it holds,
    // selection first and application last.
    const std::vector<std::string> closing = {"Application.ActiveDocument flags=3 () ->",
                                              "ActiveDocument.Close flags=1 (0)",
                                              "release ActiveDocument"};
    // Returns a copy of a with b appended.
    auto then = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* member;
        std::size_t lastLine; // index into kFullRun of the failing call
        std::vector<std::string> releases;
    };
    const Case cases[] = {
        {"Application.Documents", 1, {"release Application"}},
        {"Documents.Add", 2, {"release Documents", "release Application"}},
        {"Application.Selection", 4, then(closing, {"release Documents", "release Application"})},
        {"Selection.TypeText", 5,
         then(closing, {"release Selection", "release Documents", "release Application"})},
        {"Application.Visible", 6,
         then(closing, {"release Selection", "release Documents", "release Application"})},
        {"Application.WindowState", 7,
         then(closing, {"release Selection", "release Documents", "release Application"})},
        {"Application.Activate", 8,
         then(closing, {"release Selection", "release Documents", "release Application"})},
    };
    for (const Case& c : cases) {
        for (const auto kind : {Failure::Kind::UnknownName, Failure::Kind::Exception}) {
            FakeServer server;
            server.failures[c.member] = {kind, status::Fail, "It failed."};
            LoggingPane pane(QStringLiteral("one\ntwo\nthree"), server.log);
            std::string message;
            try {
                exportText(server, pane);
            } catch (const qm::Error& e) {
                message = e.what();
            }
            // section(1) takes the part after the dot; for example, "Documents.Add" becomes "Add",
            // the name used in the UnknownName message.
            const QString member = QString(c.member).section('.', 1);
            // The description "It failed." reaches the caller without its trailing period.
            EXPECT_EQ(message, kind == Failure::Kind::Exception
                                   ? std::string("It failed")
                                   : "Method '" + member.toStdString() +
                                         "' not supported by automation object")
                << c.member;
            std::vector<std::string> expected(kFullRun.begin(),
                                              kFullRun.begin() + std::ptrdiff_t(c.lastLine) +
                                                  (kind == Failure::Kind::Exception ? 1 : 0));
            expected.insert(expected.end(), c.releases.begin(), c.releases.end());
            EXPECT_EQ(server.log.lines, expected) << c.member;
            EXPECT_EQ(server.log.live, 0) << c.member;
        }
    }
}

TEST(ExportText, CreationFailureStopsAtOnce) {
    FakeServer server;
    server.createStatus = status::ClassString;
    LoggingPane pane(QStringLiteral("x"), server.log);
    try {
        exportText(server, pane);
        FAIL() << "no error";
    } catch (const qm::Error& e) {
        EXPECT_STREQ(e.what(), "Invalid class string, ProgID: \"Word.Application\"");
    }
    // A failed creation logs only the creation attempt; no pane or member call follows it.
    EXPECT_EQ(server.log.lines, std::vector<std::string>{"create Word.Application"});
}

TEST(ExportText, AFailingCloseLeavesTheErrorOfTheFailedStep) {
    // The typing step fails, and then closing fails either at looking up ActiveDocument or at
    // Close itself. The thrown error must still be the typing one, and no object may be left live.
    for (const char* member : {"Application.ActiveDocument", "ActiveDocument.Close"}) {
        FakeServer server;
        server.failures["Selection.TypeText"] = {Failure::Kind::Exception, status::Fail,
                                                 "Typing failed."};
        server.failures[member] = {Failure::Kind::Exception, status::Fail, "Closing failed."};
        LoggingPane pane(QStringLiteral("x"), server.log);
        try {
            exportText(server, pane);
            ADD_FAILURE() << "no error";
        } catch (const qm::Error& e) {
            EXPECT_STREQ(e.what(), "Typing failed") << member;
        }
        EXPECT_EQ(server.log.live, 0) << member;
    }
}
