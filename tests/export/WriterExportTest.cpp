/*
 * Tests exporting a pane's text into a LibreOffice Writer document through WriterServer. A suite
 * fixture starts one headless soffice with a temporary profile, listening on a uniquely named
 * pipe, and connects its own UNO desktop over that pipe. Each fixture test snapshots the open
 * components, runs exportText with a stub pane, then diffs the component list to find the new
 * document and check its paragraphs and visibility. Each export is followed by a check that
 * WriterServer::liveObjects() is back to 0. Two standalone tests cover WriterServer launching its
 * own office, and the error messages when the office is missing or never answers.
 */
#include "base/Error.h"
#include "text/ExportText.h"
#include "text/export/libreoffice/WriterServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using qm::text::WriterServer;
using rtl::OUString;

namespace {

// Office install folder, used both for the fundamentalrc given to URE_BOOTSTRAP and for the
// soffice path, so every test needs LibreOffice installed here.
constexpr char kProgram[] = "/usr/lib/libreoffice/program";

// Pane that returns the text given at construction; its other overrides do nothing.
class StubPane : public qm::text::TextPane {
public:
    explicit StubPane(QString text) : text_(std::move(text)) {}
    QString text() const override { return text_; }
    void setText(const QString&) override {}
    void selectAll() override {}
    void copySelection() override {}

private:
    QString text_;
};

// OUString stores UTF-16 sal_Unicode units, the same layout as QChar, so the buffer is
// reinterpreted without conversion and the length is in code units.
QString toQ(const OUString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

// Returns the qm::Error message, or an empty string on success, so tests compare with "" to assert
// success; other exception types propagate to the test.
std::string exportError(WriterServer& server, const QString& text) {
    StubPane pane(text);
    try {
        qm::text::exportText(server, pane);
    } catch (const qm::Error& e) {
        return e.what();
    }
    return {};
}

// One headless office with a private profile for the whole suite.
class WriterExport : public ::testing::Test {
protected:
    // URE_BOOTSTRAP must be set before defaultBootstrap_InitialComponentContext below so the local
    // UNO runtime finds the office's fundamentalrc. If the process fails to start, the function
    // returns with desktop_ empty, and SetUp then skips every fixture test.
    static void SetUpTestSuite() {
        const QByteArray rc = QByteArray("vnd.sun.star.pathname:") + kProgram + "/fundamentalrc";
        qputenv("URE_BOOTSTRAP", rc);
        profile_ = new QTemporaryDir;
        // Process id plus a random 64-bit hex number keeps concurrent test runs from sharing a
        // pipe.
        pipe_ = QStringLiteral("qm_test_%1_%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(QRandomGenerator::system()->generate64(), 0, 16);
        office_ = new QProcess;
        office_->setProgram(QString::fromLatin1(kProgram) + "/soffice");
        // The --accept pipe exposes the component context; server() hands the same pipe name to
        // WriterServer, so it connects to this office.
        office_->setArguments(
            {"--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
             "-env:UserInstallation=" + QUrl::fromLocalFile(profile_->path()).toString(),
             "--accept=pipe,name=" + pipe_ + ";urp;StarOffice.ComponentContext"});
        office_->start();
        if (!office_->waitForStarted())
            return;
        const Reference<css::uno::XComponentContext> local =
            cppu::defaultBootstrap_InitialComponentContext();
        const Reference<css::bridge::XUnoUrlResolver> resolver =
            css::bridge::UnoUrlResolver::create(local);
        // Same UTF-16 reinterpretation as toQ, in the other direction.
        const OUString url =
            OUString(reinterpret_cast<const sal_Unicode*>(pipe_.utf16()), pipe_.size());
        // The office needs a few seconds to come up.
        for (int i = 0; i < 600 && !desktop_.is(); ++i) {
            // resolve throws until the office listens; 600 tries with a 100 ms sleep allow about a
            // minute before giving up with desktop_ still empty.
            try {
                Reference<css::uno::XComponentContext> remote(
                    resolver->resolve("uno:pipe,name=" + url + ";urp;StarOffice.ComponentContext"),
                    UNO_QUERY_THROW);
                desktop_ = css::frame::Desktop::create(remote);
            } catch (const css::uno::Exception&) {
                QThread::msleep(100);
            }
        }
    }

    // Closes every open component with close(true) before terminate. It waits 30 s for the process
    // to exit and otherwise kills it; the second wait reaps the killed process. The profile is
    // deleted only after the office has ended, since the office writes into it.
    static void TearDownTestSuite() {
        if (desktop_.is()) {
            for (const auto& document : documents()) {
                Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
                if (closeable.is())
                    closeable->close(true);
            }
            try {
                desktop_->terminate();
            } catch (const css::uno::Exception&) {
                // the office ends as the bridge goes down
            }
            desktop_.clear();
        }
        if (office_) {
            if (!office_->waitForFinished(30000))
                office_->kill();
            office_->waitForFinished();
            delete office_;
            office_ = nullptr;
        }
        delete profile_;
        profile_ = nullptr;
    }

    void SetUp() override {
        if (!desktop_.is())
            GTEST_SKIP() << "LibreOffice did not start";
    }

    // Snapshot of all desktop components, skipping entries that are not interfaces; tests take it
    // before an export to compare against afterwards.
    static std::vector<Reference<css::uno::XInterface>> documents() {
        std::vector<Reference<css::uno::XInterface>> list;
        const Reference<css::container::XEnumeration> e =
            desktop_->getComponents()->createEnumeration();
        while (e->hasMoreElements()) {
            Reference<css::uno::XInterface> d(e->nextElement(), UNO_QUERY);
            if (d.is())
                list.push_back(d);
        }
        return list;
    }

    // Components present now but not in before, matched with ==; for example, before {A} and now
    // {A, B} gives {B}.
    static std::vector<Reference<css::uno::XInterface>>
    newDocuments(const std::vector<Reference<css::uno::XInterface>>& before) {
        std::vector<Reference<css::uno::XInterface>> fresh;
        for (const auto& d : documents()) {
            bool known = false;
            for (const auto& b : before)
                known = known || b == d;
            if (!known)
                fresh.push_back(d);
        }
        return fresh;
    }

    // Top-level paragraphs of the document's text, in order; throws if the component is not a text
    // document. An empty document yields one empty paragraph.
    static QStringList paragraphs(const Reference<css::uno::XInterface>& document) {
        QStringList list;
        const Reference<css::text::XTextDocument> text(document, UNO_QUERY_THROW);
        const Reference<css::container::XEnumerationAccess> access(text->getText(),
                                                                   UNO_QUERY_THROW);
        const Reference<css::container::XEnumeration> e = access->createEnumeration();
        while (e->hasMoreElements()) {
            const Reference<css::text::XTextRange> p(e->nextElement(), UNO_QUERY_THROW);
            list << toQ(p->getString());
        }
        return list;
    }

    // Whether the container window of the current controller's frame is visible; throws if any
    // link in that chain is missing.
    static bool shown(const Reference<css::uno::XInterface>& document) {
        const Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
        const Reference<css::awt::XWindow2> window(
            model->getCurrentController()->getFrame()->getContainerWindow(), UNO_QUERY_THROW);
        return window->isVisible();
    }

    // Each call builds a fresh WriterServer aimed at the suite's pipe, with a 5000 ms start
    // timeout.
    WriterServer server() const {
        WriterServer::Options options;
        options.pipeName = pipe_;
        options.startTimeoutMs = 5000;
        return WriterServer(options);
    }

    // Shared by all fixture tests; the fixture owns the raw pointers and frees them in
    // TearDownTestSuite.
    static inline QTemporaryDir* profile_ = nullptr;
    static inline QProcess* office_ = nullptr;
    static inline QString pipe_;
    static inline Reference<css::frame::XDesktop2> desktop_;
};

} // namespace

// Even empty text must produce exactly one visible document holding a single empty paragraph.
TEST_F(WriterExport, EmptyPaneGivesAnEmptyShownDocument) {
    const auto before = documents();
    WriterServer office = server();
    EXPECT_EQ(exportError(office, QString()), "");
    EXPECT_EQ(WriterServer::liveObjects(), 0);
    const auto fresh = newDocuments(before);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(paragraphs(fresh[0]), QStringList{""});
    EXPECT_TRUE(shown(fresh[0]));
}

TEST_F(WriterExport, LinesArriveAsParagraphsInOrder) {
    struct Case {
        QString text;
        QStringList paragraphs;
    };
    // \n, \r\n and a lone \r each end a paragraph; a trailing break leaves a trailing empty
    // paragraph; tab and non-ASCII characters stay inside one paragraph.
    const Case cases[] = {
        {"first line\nsecond line\nthird line", {"first line", "second line", "third line"}},
        {"a\r\nb\rc", {"a", "b", "c"}},
        {"ends with a break\n", {"ends with a break", ""}},
        {"\u00e9t\u00e9 \u20ac\tx", {QString::fromUtf16(u"\u00e9t\u00e9 \u20ac\tx")}},
    };
    // Each case takes its own snapshot and server, so exactly one new document is expected per
    // case.
    for (const Case& c : cases) {
        const auto before = documents();
        WriterServer office = server();
        EXPECT_EQ(exportError(office, c.text), "");
        EXPECT_EQ(WriterServer::liveObjects(), 0);
        const auto fresh = newDocuments(before);
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_EQ(paragraphs(fresh[0]), c.paragraphs) << c.text.toStdString();
    }
}

// One server reused for two exports must give two documents. Enumeration order is not relied on,
// so texts are sorted before comparing.
TEST_F(WriterExport, EachRunMakesItsOwnDocument) {
    const auto before = documents();
    WriterServer office = server();
    EXPECT_EQ(exportError(office, QStringLiteral("one")), "");
    EXPECT_EQ(exportError(office, QStringLiteral("two")), "");
    EXPECT_EQ(WriterServer::liveObjects(), 0);
    const auto fresh = newDocuments(before);
    ASSERT_EQ(fresh.size(), 2u);
    QStringList texts;
    for (const auto& d : fresh)
        texts << paragraphs(d).join('|');
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"one", "two"}));
}

TEST_F(WriterExport, AFailureAfterAddLeavesNoHiddenDocument) {
    // The pane is read after the document was added; a pane that cannot be
    // read stands for any later step that fails.
    class FailingPane final : public qm::text::TextPane {
    public:
        // text() throws, so exportText must pass this qm::Error through unchanged.
        QString text() const override { throw qm::Error("The text cannot be read"); }
        void setText(const QString&) override {}
        void selectAll() override {}
        void copySelection() override {}
    };
    const auto before = documents();
    WriterServer office = server();
    FailingPane pane;
    try {
        qm::text::exportText(office, pane);
        ADD_FAILURE() << "no error";
    } catch (const qm::Error& e) {
        EXPECT_STREQ(e.what(), "The text cannot be read");
    }
    EXPECT_EQ(WriterServer::liveObjects(), 0);
    // No new component may remain, so the document added before the failure must have been closed.
    EXPECT_TRUE(newDocuments(before).empty());
    // The next export still works.
    EXPECT_EQ(exportError(office, QStringLiteral("after")), "");
    // The same server still exports after the failure.
    const auto fresh = newDocuments(before);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(paragraphs(fresh[0]), QStringList{"after"});
}

// Nothing listens on this fresh pipe, so WriterServer has to launch the office itself with the
// given profile and arguments. The test then connects to that office to check and close the
// document, and terminates it.
TEST(WriterServerStart, StartsAnOfficeWhenNoneListens) {
    // Set again because this test runs without the fixture.
    qputenv("URE_BOOTSTRAP", QByteArray("vnd.sun.star.pathname:") + kProgram + "/fundamentalrc");
    QTemporaryDir profile;
    WriterServer::Options options;
    options.profileUrl = QUrl::fromLocalFile(profile.path()).toString();
    options.extraArguments = {"--headless", "--invisible"};
    options.pipeName = QStringLiteral("qm_start_%1_%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QRandomGenerator::system()->generate64(), 0, 16);
    WriterServer office(options);
    EXPECT_EQ(exportError(office, QStringLiteral("started")), "");
    EXPECT_EQ(WriterServer::liveObjects(), 0);

    // The office we started keeps running with the document; end it.
    const Reference<css::uno::XComponentContext> local =
        cppu::defaultBootstrap_InitialComponentContext();
    const OUString pipe(reinterpret_cast<const sal_Unicode*>(options.pipeName.utf16()),
                        options.pipeName.size());
    Reference<css::frame::XDesktop2> desktop;
    try {
        Reference<css::uno::XComponentContext> remote(
            css::bridge::UnoUrlResolver::create(local)->resolve("uno:pipe,name=" + pipe +
                                                                ";urp;StarOffice.ComponentContext"),
            UNO_QUERY_THROW);
        desktop = css::frame::Desktop::create(remote);
    } catch (const css::uno::Exception&) {
    }
    ASSERT_TRUE(desktop.is()) << "the office is not listening";
    // Only components that are text documents are counted and closed; exactly one is expected,
    // holding the exported text.
    int found = 0;
    const Reference<css::container::XEnumeration> e = desktop->getComponents()->createEnumeration();
    while (e->hasMoreElements()) {
        const Reference<css::text::XTextDocument> d(e->nextElement(), UNO_QUERY);
        if (d.is()) {
            ++found;
            EXPECT_EQ(toQ(d->getText()->getString()), QStringLiteral("started"));
            Reference<css::util::XCloseable>(d, UNO_QUERY_THROW)->close(true);
        }
    }
    EXPECT_EQ(found, 1);
    try {
        desktop->terminate();
    } catch (const css::uno::Exception&) {
    }
    desktop.clear();
    // After terminate, waits up to 30 s for the pipe's socket file under /tmp to disappear, so the
    // office has gone before later tests; a timeout passes silently.
    const QByteArray socket =
        "/tmp/OSL_PIPE_" + QByteArray::number(::geteuid()) + "_" + options.pipeName.toUtf8();
    for (int i = 0; i < 300 && QFile::exists(QString::fromUtf8(socket)); ++i)
        QThread::msleep(100);
}

// Both cases must fail with a qm::Error whose message is compared exactly, and must leave no live
// objects.
TEST(WriterServerErrors, OfficeMissingOrNotAnswering) {
    qputenv("URE_BOOTSTRAP", QByteArray("vnd.sun.star.pathname:") + kProgram + "/fundamentalrc");
    WriterServer::Options missing;
    missing.programFolder = QStringLiteral("/nonexistent/libreoffice/program");
    WriterServer absent(missing);
    EXPECT_EQ(exportError(absent, "x"), "Invalid class string, ProgID: \"Word.Application\"");
    EXPECT_EQ(WriterServer::liveObjects(), 0);

    // An "office" that starts and never listens.
    QTemporaryDir folder;
    QFile script(folder.filePath("soffice"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 0\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile rc(folder.filePath("fundamentalrc"));
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.close();
    WriterServer::Options silent;
    silent.programFolder = folder.path();
    // A short start timeout keeps the test from waiting long for the office that never answers.
    silent.startTimeoutMs = 500;
    WriterServer mute(silent);
    EXPECT_EQ(exportError(mute, "x"), "Server execution failed, ProgID: \"Word.Application\"");
    EXPECT_EQ(WriterServer::liveObjects(), 0);
}
