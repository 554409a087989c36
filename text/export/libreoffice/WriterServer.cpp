/*
 * Serves the Word.Application automation object from a LibreOffice process reached over a UNO
 * pipe. `create` boots a local UNO context once, picks this process's pipe name, and connects,
 * starting soffice and polling when needed. It then builds a urp bridge and wraps the remote
 * desktop in an `ApplicationObject`. Every `OfficeObject` shares one `Session` through a
 * `shared_ptr`, so the bridge stays open until the last object is released. Calls reach the office
 * by name through its Invocation service. The session also keeps the last added document and the
 * `Visible` and `WindowState` values the getters report.
 */
#include "text/export/libreoffice/WriterServer.h"

#include "base/BrokenPipe.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XSingleServiceFactory.hpp>
#include <com/sun/star/reflection/InvocationTargetException.hpp>
#include <com/sun/star/script/XInvocation.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::text {

namespace css = com::sun::star;
using namespace automation;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// Counts live `Session` and `OfficeObject` instances: each constructor adds one and each
// destructor takes one away; `liveObjects` reads it.
std::atomic<int> g_live{0};

// Packs the values into a UNO argument sequence in argument order; `anys(cursor, text, false)`
// gives three elements.
template <class... T> Sequence<Any> anys(const T&... values) {
    const Any list[] = {Any(values)...};
    return Sequence<Any>(list, sal_Int32(sizeof...(T)));
}

// Both string types hold UTF-16 code units, so the buffer is reinterpreted and copied with its
// explicit length rather than scanned for a terminator.
OUString toOUString(const QString& s) {
    return OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), sal_Int32(s.size()));
}

QString toQString(const OUString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

// Office messages may carry the source position that raised them.
QString officeMessage(const OUString& message) {
    // Cuts the text at each marker in turn, so whichever marker comes first ends it: "Bad value at
    // /src/x.cxx:12" becomes "Bad value".
    QString text = toQString(message);
    for (const char* marker : {" at /", " at ./"}) {
        const qsizetype at = text.indexOf(QLatin1String(marker));
        if (at >= 0)
            text.truncate(at);
    }
    return text;
}

// The process's own UNO environment, made once and kept for the whole run.
Reference<css::uno::XComponentContext> localContext(const QString& programFolder) {
    // Built on the first call and never destroyed. Later calls return it and ignore their
    // `programFolder`.
    static Reference<css::uno::XComponentContext>* context = [&] {
        // A `URE_BOOTSTRAP` already in the environment is kept. Otherwise it names the office's
        // fundamentalrc as a vnd.sun.star.pathname reference, so the bootstrap uses the office's
        // runtime.
        if (!std::getenv("URE_BOOTSTRAP")) {
            const QByteArray rc =
                "vnd.sun.star.pathname:" +
                QFile::encodeName(programFolder + QStringLiteral("/fundamentalrc"));
            ::setenv("URE_BOOTSTRAP", rc.constData(), 1);
        }
        // The bootstrap may throw `cppu::BootstrapException`, which `create` catches. A static
        // whose initialiser throws is initialised again on the next call.
        return new Reference<css::uno::XComponentContext>(
            cppu::defaultBootstrap_InitialComponentContext());
    }();
    return *context;
}

// What one connection to the office holds; disposing the bridge on the way
// out leaves the office and its documents alone.
struct Session {
    // Held as `XComponent` so the destructor can dispose it, which ends the connection.
    Reference<css::lang::XComponent> bridge;
    // The office's component context, fetched through the bridge; its service manager made
    // `invocation` and `desktop`.
    Reference<css::uno::XComponentContext> remote;
    Reference<css::lang::XSingleServiceFactory> invocation;
    Any desktop;
    Any document; // the document "Add" made last: Word's active document
    // The `Visible` and `WindowState` getters report these stored values, not the window's actual
    // state. Add resets `visible` to false because it opens the document hidden.
    bool visible = false;
    sal_Int32 windowState = 0;

    // Copying is forbidden because the destructor disposes the bridge and must do so once.
    Session() { ++g_live; }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        // The remote references are dropped while the bridge is still open; the bridge goes last.
        document.clear();
        desktop.clear();
        invocation.clear();
        remote.clear();
        if (bridge.is()) {
            // A failing dispose is swallowed, because a destructor must not throw and the office
            // may already be gone.
            try {
                bridge->dispose();
            } catch (...) {
            }
            bridge.clear();
        }
        --g_live;
    }

    // The office's Invocation service wraps any object for calls by name; it
    // is only offered as a (deprecated) single-service factory.
    Reference<css::script::XInvocation> late(const Any& object) const {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // A fresh wrapper is made for every call. `UNO_QUERY_THROW` turns a result without
        // `XInvocation` into an exception, which `invoke` reports.
        return Reference<css::script::XInvocation>(
            invocation->createInstanceWithArguments(anys(object)), UNO_QUERY_THROW);
#pragma GCC diagnostic pop
    }

    // Late-bound call of a method of an office object.
    Any call(const Any& object, const char* name, const Sequence<Any>& args = {}) const {
        // `invoke` fills these for out parameters; the callers here use only the return value.
        Sequence<sal_Int16> outIndices;
        Sequence<Any> outParams;
        return late(object)->invoke(OUString::createFromAscii(name), args, outIndices, outParams);
    }
    void set(const Any& object, const char* name, const Any& value) const {
        late(object)->setValue(OUString::createFromAscii(name), value);
    }

    // The frame window of the active document, or of the desktop's current frame.
    Any window() const {
        // With no document from Add, the desktop's current frame is used instead.
        Any frame;
        if (document.hasValue())
            frame = call(call(document, "getCurrentController"), "getFrame");
        else
            frame = call(desktop, "getCurrentFrame");
        Reference<css::uno::XInterface> f;
        // Extracting fails for a void `Any`, so an empty or null frame gives an empty result.
        // `Activate`, `setVisible` and `setWindowState` then skip their window calls.
        if (!(frame >>= f) || !f.is())
            return {};
        return call(frame, "getContainerWindow");
    }
};

using SessionPtr = std::shared_ptr<Session>;

// An automation object whose members are a table of names and the
// invocation kinds they answer; names match without regard to case.
class OfficeObject : public Dispatch {
public:
    // `flags` holds the invocation kinds the member answers (Method, PropertyGet, PropertyPut). A
    // call must share at least one bit with them.
    struct Member {
        const char* name;
        unsigned flags;
    };

    // Starts with one reference, the one passed to `DispatchRef::adopt` at each creation site.
    explicit OfficeObject(SessionPtr session) : session_(std::move(session)) { ++g_live; }

    void addRef() override { ++refs_; }
    // The last release deletes the object and drops its share of the Session; the bridge closes
    // when no object holds the session any more.
    void release() override {
        if (--refs_ == 0)
            delete this;
    }

    // The id is the member's index in this class's table. For example, "selection" on
    // `ApplicationObject` gives 1.
    Status memberId(const QString& name, MemberId& id) override {
        const std::span<const Member> table = members();
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (name.compare(QLatin1String(table[i].name), Qt::CaseInsensitive) == 0) {
                id = MemberId(i);
                return status::Ok;
            }
        }
        return status::UnknownName;
    }

    Status invoke(MemberId id, unsigned flags, std::span<const Variant> args, Variant* result,
                  ExceptionInfo& exception) override {
        const std::span<const Member> table = members();
        // Rejects ids out of range and calls of a kind the member does not answer, such as
        // PropertyPut on Documents.
        if (id < 0 || std::size_t(id) >= table.size() || !(table[std::size_t(id)].flags & flags))
            return status::MemberNotFound;
        // Cleared before `run`, so a member that fails or returns nothing leaves an empty result.
        if (result)
            result->clear();
        try {
            return run(int(id), flags, args, result);
        } catch (const css::lang::DisposedException&) {
            return status::Disconnected;
        } catch (const css::reflection::InvocationTargetException& e) {
            // The Invocation service wraps the office method's own exception. The wrapped message
            // is shown when it can be extracted; otherwise the wrapper's message is used.
            css::uno::Exception inner;
            exception.description =
                officeMessage((e.TargetException >>= inner) ? inner.Message : e.Message);
        } catch (const css::uno::Exception& e) {
            exception.description = officeMessage(e.Message);
        }
        // Every caught office error reports as `Exception` with source LibreOffice and code
        // `Fail`; the text is in `exception.description`.
        exception.source = QStringLiteral("LibreOffice");
        exception.code = status::Fail;
        return status::Exception;
    }

protected:
    // Protected, so objects are destroyed only through `release`.
    ~OfficeObject() override { --g_live; }
    virtual std::span<const Member> members() const = 0;
    virtual Status run(int member, unsigned flags, std::span<const Variant> args,
                       Variant* result) = 0;

    Session& session() const { return *session_; }
    SessionPtr sharedSession() const { return session_; }

private:
    SessionPtr session_;
    int refs_ = 1;
};

// A bool argument as automation passes it: a bool or a number.
bool asBool(const Variant& v, Status& s) {
    // An Int32 counts as true when non-zero, so 1 and -1 both mean true. Any other type sets
    // `TypeMismatch` and returns false, so callers must check `s`.
    if (v.type() == Variant::Type::Bool)
        return v.toBool();
    if (v.type() == Variant::Type::Int32)
        return v.toInt32() != 0;
    s = status::TypeMismatch;
    return false;
}

class SelectionObject final : public OfficeObject {
public:
    SelectionObject(SessionPtr session, Any document)
        : OfficeObject(std::move(session)), document_(std::move(document)) {}

protected:
    std::span<const Member> members() const override {
        static constexpr Member kMembers[] = {{"TypeText", Method}};
        return kMembers;
    }

    Status run(int, unsigned, std::span<const Variant> args, Variant*) override {
        // TypeText needs exactly one argument, present and a string; each kind of failure has its
        // own status.
        if (args.size() != 1)
            return status::BadParamCount;
        if (args[0].isOmitted())
            return status::ParamNotOptional;
        if (args[0].type() != Variant::Type::String)
            return status::TypeMismatch;
        typeText(args[0].toString());
        return status::Ok;
    }

private:
    // Each line break becomes a paragraph break (a CR for Writer), so the
    // lines arrive as paragraphs of their own, in order, at the insertion
    // point, in one call however long the text.
    void typeText(const QString& text) {
        const Session& s = session();
        // The text goes in at the document's view cursor, through the text object the cursor
        // belongs to.
        const Any cursor = s.call(s.call(document_, "getCurrentController"), "getViewCursor");
        const Any body = s.call(cursor, "getText");
        QString crText = text;
        // CR LF is replaced first so it becomes one CR, not two: "a\r\nb\nc" becomes "a\rb\rc".
        crText.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(u'\n', u'\r');
        // The final false inserts the string without replacing whatever the cursor spans.
        s.call(body, "insertString", anys(cursor, toOUString(crText), false));
    }

    Any document_;
};

// A document "Add" made; Close ends it without saving (Word's SaveChanges
// argument, when given, must be 0, "do not save").
class DocumentObject final : public OfficeObject {
public:
    DocumentObject(SessionPtr session, Any document)
        : OfficeObject(std::move(session)), document_(std::move(document)) {}

protected:
    std::span<const Member> members() const override {
        static constexpr Member kMembers[] = {{"Close", Method}};
        return kMembers;
    }

    Status run(int, unsigned, std::span<const Variant> args, Variant*) override {
        // SaveChanges, OriginalFormat, RouteDocument.
        if (args.size() > 3)
            return status::BadParamCount;
        // Only a SaveChanges left out or given as Int32 0 is accepted; any other value gives
        // `NotImplemented`. OriginalFormat and RouteDocument are accepted and ignored.
        if (!args.empty() && !args[0].isOmitted() &&
            (args[0].type() != Variant::Type::Int32 || args[0].toInt32() != 0))
            return status::NotImplemented;
        Session& s = session();
        // `close(true)` passes ownership on, so a party that vetoes the close must close the
        // document itself later.
        s.call(document_, "close", anys(true));
        // Once cleared, ActiveDocument fails and Selection falls back to the desktop's current
        // component.
        if (s.document == document_)
            s.document.clear();
        return status::Ok;
    }

private:
    Any document_;
};

class DocumentsObject final : public OfficeObject {
public:
    using OfficeObject::OfficeObject;

protected:
    std::span<const Member> members() const override {
        static constexpr Member kMembers[] = {{"Add", Method}};
        return kMembers;
    }

    Status run(int, unsigned, std::span<const Variant> args, Variant*) override {
        // Template, NewTemplate, DocumentType, Visible: only left out or empty.
        if (args.size() > 4)
            return status::BadParamCount;
        // Only omitted or empty arguments are accepted; any given value, such as a template name,
        // gives `NotImplemented`.
        for (const Variant& a : args) {
            if (!a.isOmitted() && a.type() != Variant::Type::Empty)
                return status::NotImplemented;
        }
        Session& s = session();
        css::beans::PropertyValue hidden;
        hidden.Name = "Hidden";
        // Opened hidden, so nothing shows until Visible is set. "_blank" asks for a new frame, and
        // private:factory/swriter for a new empty Writer document.
        hidden.Value <<= true;
        const Sequence<css::beans::PropertyValue> properties(&hidden, 1);
        // The new document becomes the session's document; an earlier one stays open in the
        // office.
        s.document = s.call(s.desktop, "loadComponentFromURL",
                            anys(OUString("private:factory/swriter"), OUString("_blank"),
                                 sal_Int32(0), properties));
        // Matches the Hidden flag, so Visible reads false until it is set.
        s.visible = false;
        return status::Ok;
    }
};

class ApplicationObject final : public OfficeObject {
public:
    using OfficeObject::OfficeObject;

protected:
    // These values must follow the order of `kMembers`, because `memberId` hands out table
    // indices.
    enum { Documents, Selection, Visible, WindowState, Activate, ActiveDocument };

    std::span<const Member> members() const override {
        static constexpr Member kMembers[] = {
            {"Documents", Method | PropertyGet},
            {"Selection", Method | PropertyGet},
            {"Visible", PropertyGet | PropertyPut},
            {"WindowState", PropertyGet | PropertyPut},
            {"Activate", Method},
            {"ActiveDocument", Method | PropertyGet},
        };
        return kMembers;
    }

    Status run(int member, unsigned flags, std::span<const Variant> args,
               Variant* result) override {
        const bool put = (flags & PropertyPut) != 0;
        // A put takes exactly the new value; gets and method calls take no arguments.
        if (put ? args.size() != 1 : !args.empty())
            return status::BadParamCount;
        Session& s = session();
        switch (member) {
        case Documents:
            // Each get makes a new object sharing the session. When no result is wanted, nothing
            // is made.
            if (result)
                *result = Variant(DispatchRef::adopt(new DocumentsObject(sharedSession())));
            return status::Ok;
        case Selection: {
            // Without a document from Add, the text goes into the office's current component, such
            // as a document the user has open.
            Any document = s.document;
            if (!document.hasValue())
                document = s.call(s.desktop, "getCurrentComponent");
            Reference<css::uno::XInterface> d;
            if (!(document >>= d) || !d.is())
                throw css::uno::RuntimeException(
                    "This command is not available because no document is open");
            if (result)
                *result =
                    Variant(DispatchRef::adopt(new SelectionObject(sharedSession(), document)));
            return status::Ok;
        }
        case Visible:
            if (!put) {
                if (result)
                    *result = Variant(s.visible);
                return status::Ok;
            }
            return setVisible(args[0]);
        case WindowState:
            if (!put) {
                if (result)
                    *result = Variant(s.windowState);
                return status::Ok;
            }
            return setWindowState(args[0]);
        case ActiveDocument: {
            Reference<css::uno::XInterface> d;
            if (!(s.document >>= d) || !d.is())
                throw css::uno::RuntimeException(
                    "This command is not available because no document is open");
            if (result)
                *result =
                    Variant(DispatchRef::adopt(new DocumentObject(sharedSession(), s.document)));
            return status::Ok;
        }
        case Activate: {
            // When no window is found, Activate still succeeds without doing anything.
            const Any window = s.window();
            if (window.hasValue()) {
                s.call(window, "toFront");
                s.call(window, "setFocus");
            }
            return status::Ok;
        }
        }
        return status::MemberNotFound;
    }

private:
    Status setVisible(const Variant& value) {
        Status st = status::Ok;
        const bool visible = asBool(value, st);
        if (failed(st))
            return st;
        Session& s = session();
        // The window is looked up on each set. The stored value changes even when no window
        // exists, so a later get reports what was asked.
        const Any window = s.window();
        if (window.hasValue())
            s.call(window, "setVisible", anys(visible));
        s.visible = visible;
        return status::Ok;
    }

    // Word's states: 0 normal, 1 maximised, 2 minimised.
    Status setWindowState(const Variant& value) {
        // Only Int32 is accepted here, unlike Visible, which also takes a bool.
        if (value.type() != Variant::Type::Int32)
            return status::TypeMismatch;
        const sal_Int32 state = value.toInt32();
        if (state < 0 || state > 2)
            return status::InvalidArgument;
        Session& s = session();
        const Any window = s.window();
        if (window.hasValue()) {
            // The two window properties are set together with the other one cleared: 0 gives
            // (false, false), 1 gives (false, true), and 2 gives (true, false) as (IsMinimized,
            // IsMaximized).
            s.set(window, "IsMinimized", Any(state == 2));
            s.set(window, "IsMaximized", Any(state == 1));
        }
        s.windowState = state;
        return status::Ok;
    }
};

QString newPipeName() {
    // Two 64-bit values from the system generator, each written as 16 zero-padded hex digits,
    // follow the prefix: 32 hex digits in all.
    return QStringLiteral("quillmoor_%1%2")
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// The socket the office listens on for a pipe name. Anyone may create names
// in /tmp: we only ever talk to a socket that is our own user's.
enum class PipeState { Absent, Ours, Foreign };

PipeState pipeState(const QString& name) {
    // The socket path for this user and name. `lstat` does not follow links, so a link planted
    // there counts as foreign.
    const QByteArray path =
        "/tmp/OSL_PIPE_" + QByteArray::number(::geteuid()) + "_" + QFile::encodeName(name);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return PipeState::Absent;
    // Only a socket owned by this effective user is Ours. Any other entry, including another
    // user's socket, is Foreign.
    return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid() ? PipeState::Ours : PipeState::Foreign;
}

Reference<css::connection::XConnection>
tryConnect(const Reference<css::uno::XComponentContext>& local, const QString& pipe) {
    // Absent and Foreign both skip the connect and return an empty reference.
    if (pipeState(pipe) != PipeState::Ours)
        return {};
    try {
        return css::connection::Connector::create(local)->connect(
            toOUString(QStringLiteral("pipe,name=") + pipe));
    } catch (const css::connection::NoConnectException&) {
        return {};
    }
}

} // namespace

WriterServer::WriterServer(Options options) : options_(std::move(options)) {}

int WriterServer::liveObjects() {
    return g_live.load();
}

Status WriterServer::create(const QString& progId, DispatchRef& object) {
    // Only Word.Application, in any letter case, is served. Any other identifier gets
    // `ClassString`.
    if (progId.compare(QLatin1String("Word.Application"), Qt::CaseInsensitive) != 0)
        return status::ClassString;
    const QString soffice = options_.programFolder + QStringLiteral("/soffice");
    const QFileInfo office(soffice);
    // A missing or non-executable soffice, or a missing fundamentalrc, also answers `ClassString`.
    if (!office.isFile() || !office.isExecutable() ||
        !QFileInfo::exists(options_.programFolder + QStringLiteral("/fundamentalrc")))
        return status::ClassString; // the office is not installed

    // An office that quits or crashes closes its end of the bridge.
    keepRunningOnBrokenPipe();
    try {
        const Reference<css::uno::XComponentContext> local = localContext(options_.programFolder);

        // A name of our own for this process, unless told otherwise; a
        // name someone else holds is never used.
        static QString processPipe = newPipeName();
        // `processPipe` lives as long as the process, so later creates reuse the pipe and reach
        // the office started earlier.
        QString pipe = options_.pipeName.isEmpty() ? processPipe : options_.pipeName;
        // A configured name held by someone else fails outright. The process's own name is
        // replaced by a fresh one, which is also kept for later calls.
        if (pipeState(pipe) == PipeState::Foreign) {
            if (!options_.pipeName.isEmpty())
                return status::ServerExecFailure;
            pipe = processPipe = newPipeName();
        }

        // This succeeds only when the socket exists, belongs to this user and the office accepts
        // on it.
        Reference<css::connection::XConnection> connection = tryConnect(local, pipe);
        if (!connection.is()) {
            // Starts the office, or has the running one accept on the pipe.
            QStringList arguments{
                QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe),
                QStringLiteral("--nologo"), QStringLiteral("--norestore"),
                QStringLiteral("--nodefault")};
            if (!options_.profileUrl.isEmpty())
                arguments << QStringLiteral("-env:UserInstallation=") + options_.profileUrl;
            arguments << options_.extraArguments;
            QProcess launcher;
            launcher.setProgram(soffice);
            launcher.setArguments(arguments);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // `localContext` may have set `URE_BOOTSTRAP` in this process. It is removed so the
            // office boots from its own settings.
            environment.remove(QStringLiteral("URE_BOOTSTRAP"));
            launcher.setProcessEnvironment(environment);
            launcher.setStandardOutputFile(QProcess::nullDevice());
            launcher.setStandardErrorFile(QProcess::nullDevice());
            launcher.setWorkingDirectory(QDir::homePath());
            // Started detached, so the office is not a child process that must be waited for.
            if (!launcher.startDetached())
                return status::ServerExecFailure;
            // Polls every 100 ms until the pipe answers; with the default 60000 ms, the wait fails
            // after 600 tries. The started office is left running on a timeout.
            for (int waited = 0; !connection.is(); waited += 100) {
                if (waited >= options_.startTimeoutMs)
                    return status::ServerExecFailure;
                QThread::msleep(100);
                connection = tryConnect(local, pipe);
            }
        }

        // Made before the bridge, so if a later step throws, leaving the scope destroys the
        // session and disposes the bridge.
        auto session = std::make_shared<Session>();
        const Reference<css::bridge::XBridge> bridge =
            css::bridge::BridgeFactory::create(local)->createBridge(OUString(), "urp", connection,
                                                                    nullptr);
        session->bridge.set(bridge, UNO_QUERY);
        // The name the office was told to export in its --accept argument.
        session->remote.set(bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
        const Reference<css::lang::XMultiComponentFactory> services =
            session->remote->getServiceManager();
        session->invocation.set(
            services->createInstanceWithContext("com.sun.star.script.Invocation", session->remote),
            UNO_QUERY_THROW);
        // Stored as an `Any` for the late-bound calls.
        session->desktop <<=
            services->createInstanceWithContext("com.sun.star.frame.Desktop", session->remote);
        object = DispatchRef::adopt(new ApplicationObject(std::move(session)));
        return status::Ok;
    } catch (const css::uno::Exception&) {
        return status::ServerExecFailure;
    } catch (const cppu::BootstrapException&) {
        return status::ServerExecFailure;
    }
}

} // namespace qm::text
