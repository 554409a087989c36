/*
 * Table tests for parseCommandLine, all run against the fixed working directory kHere. Successful
 * cases must give Action::Run with absolute file paths and a page, 0 when none is given. Relative
 * names are resolved against kHere and file URLs are decoded. Failing cases must give
 * Action::Fail, no files, and output that starts with "quillmoor: " and mentions --help. Help and
 * version give Action::Exit with their text in output.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using qm::CommandLine;
using qm::parseCommandLine;

namespace {
// Fixed so the expected paths can be written out literally; "../b.png" resolves to its parent,
// /home/reader.
const QString kHere = QStringLiteral("/home/reader/pages");

// Converts from UTF-8 so a name such as Größe.png reaches the parser intact.
QStringList args(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* a : list)
        out << QString::fromUtf8(a);
    return out;
}
} // namespace

TEST(CommandLine, FilesAndPages) {
    struct Case {
        std::initializer_list<const char*> in;
        std::vector<const char*> files;
        int page;
    } cases[] = {
        {{}, {}, 0},
        {{"scan.tif"}, {"/home/reader/pages/scan.tif"}, 0},
        {{"/tmp/a.png"}, {"/tmp/a.png"}, 0},
        {{"../b.png"}, {"/home/reader/b.png"}, 0},
        {{"fax.tif", "--page", "3"}, {"/home/reader/pages/fax.tif"}, 3},
        {{"--page", "2", "fax.tif"}, {"/home/reader/pages/fax.tif"}, 2},
        {{"--page=1", "fax.tif"}, {"/home/reader/pages/fax.tif"}, 1},
        {{"a.png", "b.png"}, {"/home/reader/pages/a.png", "/home/reader/pages/b.png"}, 0},
        {{"--", "-dash.png"}, {"/home/reader/pages/-dash.png"}, 0},
        {{"-"}, {"/home/reader/pages/-"}, 0},
        {{"file:///tmp/with%20space.png"}, {"/tmp/with space.png"}, 0},
        {{"Größe.png"}, {"/home/reader/pages/Größe.png"}, 0},
    };
    // Cases show that "--" ends the options, so "-dash.png" is a file. A lone "-" is a file name
    // too, and --page may come before the file, after it, or as --page=N.
    for (const Case& c : cases) {
        const CommandLine r = parseCommandLine(args(c.in), kHere);
        const QString shown = args(c.in).join(u' ');
        // ASSERT stops at the first wrong action, and the parser's message is printed with it.
        ASSERT_EQ(r.action, CommandLine::Action::Run)
            << shown.toStdString() << ": " << r.output.toStdString();
        ASSERT_EQ(r.files.size(), c.files.size()) << shown.toStdString();
        for (std::size_t i = 0; i < c.files.size(); ++i)
            EXPECT_EQ(r.files[i], QString::fromUtf8(c.files[i])) << shown.toStdString();
        EXPECT_EQ(r.page, c.page) << shown.toStdString();
    }
}

// The failures include a number that overflows int (99999999999), a sign on the number, and a
// Qt-style option such as -platform. They also include eleven files, one over the limit of ten.
// For "--page=" followed by "", the expected message is about the empty number.
TEST(CommandLine, BadArgumentsAreExplained) {
    struct Case {
        std::initializer_list<const char*> in;
        const char* says;
    } cases[] = {
        {{"--page"}, "--page needs a number"},
        {{"a.png", "--page"}, "--page needs a number"},
        {{"a.png", "--page", "x"}, "--page needs a number of 0 or more, not \"x\""},
        {{"a.png", "--page", "-1"}, "not \"-1\""},
        {{"a.png", "--page", "+1"}, "not \"+1\""},
        {{"a.png", "--page", "99999999999"}, "not \"99999999999\""},
        {{"a.png", "--page=", ""}, "not \"\""},
        {{"a.png", "--page", "1", "--page", "2"}, "--page is given more than once"},
        {{"--page", "1"}, "--page needs a file to open"},
        {{"--zoom", "a.png"}, "unknown option \"--zoom\""},
        {{"-platform", "xcb"}, "unknown option \"-platform\""},
        {{""}, "an empty file name"},
        {{"file://server/share/a.png"}, "is not a local file"},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, "at most 10 files"},
    };
    for (const Case& c : cases) {
        const CommandLine r = parseCommandLine(args(c.in), kHere);
        const std::string shown = args(c.in).join(u' ').toStdString();
        EXPECT_EQ(r.action, CommandLine::Action::Fail) << shown;
        EXPECT_TRUE(r.output.startsWith(QStringLiteral("quillmoor: "))) << shown;
        EXPECT_TRUE(r.output.contains(QString::fromUtf8(c.says)))
            << shown << " gave " << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("--help"))) << shown;
        // A failed parse must not hand back any of the files it saw before the error.
        EXPECT_TRUE(r.files.empty()) << shown;
    }
}

TEST(CommandLine, HelpAndVersionWinOverEverythingElse) {
    // Help wins even when given after a file or after an unknown option that would otherwise fail,
    // and -h is taken as well as --help.
    for (const auto& in : {args({"--help"}), args({"a.png", "-h"}), args({"--zoom", "--help"})}) {
        const CommandLine r = parseCommandLine(in, kHere);
        EXPECT_EQ(r.action, CommandLine::Action::Exit);
        EXPECT_TRUE(r.output.startsWith(QStringLiteral("Usage: quillmoor [FILE...] [--page N]")));
    }
    const CommandLine v = parseCommandLine(args({"--version"}), kHere);
    EXPECT_EQ(v.action, CommandLine::Action::Exit);
    // The version line is three dot-separated numbers with exactly one trailing newline.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quillmoor \\d+\\.\\d+\\.\\d+\n$"))
                    .match(v.output)
                    .hasMatch())
        << v.output.toStdString();
}
