/*
 * Turns the program's arguments into a CommandLine: an Exit carrying help or version text, a Fail
 * carrying an error message, or a Run with absolute file paths and a page index. parseCommandLine
 * makes two passes. The first looks only for --help, -h or --version before any "--" and answers
 * at once, so help is shown even beside a bad option. The second reads options and files in order
 * and stops at the first error, which failure turns into the message and hint; commandLineUsage
 * supplies the help text.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QUrl>

namespace qm {

namespace {

// Builds a Fail result whose message reads "quillmoor: <why>" followed by a line pointing to
// --help; files and page keep their defaults.
CommandLine failure(const QString& why) {
    CommandLine c;
    c.action = CommandLine::Action::Fail;
    c.output = QStringLiteral("quillmoor: ") + why +
               QStringLiteral("\nTry \"quillmoor --help\" for more information.\n");
    return c;
}

} // namespace

QString commandLineUsage() {
    return QStringLiteral(
        "Usage: quillmoor [FILE...] [--page N]\n"
        "Turns a picture of a printed page into editable text.\n"
        "\n"
        "Without FILE the window shows the start-up page. Each FILE opens in a window\n"
        "of its own, as if chosen with Open.\n"
        "  --page N     open page or frame N (0 = first, the default) of a file of\n"
        "               several pages or of a video\n"
        "  --help       show this text and exit\n"
        "  --version    show the version and exit\n");
}

CommandLine parseCommandLine(const QStringList& arguments, const QString& workingFolder) {
    // Asking for help is answered whatever else the line holds.
    for (const QString& a : arguments) {
        // Anything after "--" is a file name, so "quillmoor -- --help" opens a file called --help
        // instead of printing the help.
        if (a == QLatin1String("--"))
            break;
        if (a == QLatin1String("--help") || a == QLatin1String("-h") ||
            a == QLatin1String("--version")) {
            CommandLine c;
            c.action = CommandLine::Action::Exit;
            c.output = a == QLatin1String("--version")
                           ? QStringLiteral("Quillmoor " QM_VERSION "\n")
                           : commandLineUsage();
            return c;
        }
    }
    CommandLine c;
    bool pageGiven = false;
    bool optionsEnded = false;
    const QDir here(workingFolder);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Only the first "--" ends options; a second one, like "-x" after it, is taken as a file
        // name.
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded &&
                   (a == QLatin1String("--page") || a.startsWith(QLatin1String("--page=")))) {
            QString value;
            if (a == QLatin1String("--page")) {
                if (i + 1 >= arguments.size())
                    return failure(QStringLiteral("--page needs a number"));
                // The separate form takes the next argument whatever it looks like, so "--page -1"
                // reads "-1" and fails below as a negative number.
                value = arguments[++i];
            } else {
                value = a.mid(7);
            }
            // The duplicate check comes after the value is read, so "--page 1 --page" fails for
            // the missing number first.
            if (pageGiven)
                return failure(QStringLiteral("--page is given more than once"));
            bool ok = false;
            const int n = value.toInt(&ok);
            // Besides failed or negative numbers, a leading '+' or surrounding whitespace is
            // refused: "--page=+3" and "--page=-1" fail, while "--page=2" gives page 2.
            if (!ok || n < 0 || value.startsWith(u'+') || value.trimmed() != value)
                return failure(
                    QStringLiteral("--page needs a number of 0 or more, not \"%1\"").arg(value));
            c.page = n;
            pageGiven = true;
        } else if (!optionsEnded && a.size() > 1 && a.startsWith(u'-')) {
            return failure(QStringLiteral("unknown option \"%1\"").arg(a));
        } else if (a.isEmpty()) {
            return failure(QStringLiteral("an empty file name was given"));
        } else if (a.startsWith(QLatin1String("file:"))) {
            // Some launchers hand over addresses even for local files.
            const QUrl url(a);
            const QString host = url.host();
            const QString local = url.toLocalFile();
            if (local.isEmpty() || !local.startsWith(u'/') ||
                local.startsWith(QLatin1String("//")) ||
                (!host.isEmpty() && host != QLatin1String("localhost")))
                return failure(QStringLiteral("\"%1\" is not a local file").arg(a));
            c.files.push_back(QDir::cleanPath(local));
        } else {
            c.files.push_back(QDir::cleanPath(here.absoluteFilePath(a)));
        }
        // Checked after each argument, so the eleventh file fails at once instead of after the
        // whole list is read.
        if (c.files.size() > CommandLine::kMaxFiles)
            return failure(QStringLiteral("at most %1 files can be opened at once")
                               .arg(CommandLine::kMaxFiles));
    }
    // A page index without a file has nothing to apply to, so it is an error rather than ignored.
    if (pageGiven && c.files.empty())
        return failure(QStringLiteral("--page needs a file to open"));
    return c;
}

} // namespace qm
