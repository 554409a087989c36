// The command-line companion, run as a program: info, decode to PAM, and the
// error path for a file that cannot be opened.
#include "tests/formats/Reference.h"

#include "image/Pam.h"
#include "image/formats/LoadOperation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

const std::string kCli = std::string(QM_BIN_DIR) + "/quillmoor-cli";

// Runs the companion with stderr folded into the captured output.
RunResult cli(std::vector<std::string> args, bool withStderr = false) {
    // The companion's path goes in front so that runProgram receives a full argument vector,
    // program first.
    args.insert(args.begin(), kCli);
    if (!withStderr)
        return runProgram(args);
    // With sh -c, the first word after the script becomes $0 (the companion) and the rest become
    // "$@", each still quoted, so paths with spaces survive; 2>&1 then folds stderr into the
    // captured output.
    std::vector<std::string> sh{"/bin/sh", "-c", "\"$0\" \"$@\" 2>&1"};
    sh.insert(sh.end(), args.begin(), args.end());
    return runProgram(sh);
}

TEST(Cli, InfoDescribesThePicture) {
    struct Case {
        std::string_view path;
        int page;
        std::string expected;
        int status;
    };
    // Each case pins the exact text and exit status: 0 for a clean load, and 3 when the load
    // aborts. An aborted load still reports the picture's size and kind, unlike 1 for an
    // unopenable file and 2 for bad arguments.
    const Case cases[] = {
        {"png/pngsuite/png/basn0g01.png", 0,
         "format: Portable Network Graphics\nkind: bw1\nwidth: 32\nheight: 32\nalpha: no\n"
         "pages: 1\naborted: no\n",
         0},
        {"gif/giflib/fire.gif", 5,
         "format: CompuServe Bitmap\nkind: palette8\nwidth: 30\nheight: 60\nalpha: no\n"
         "pages: 33\naborted: no\n",
         0},
        {"png/pngsuite/png/xcsn0g01.png", 0,
         "format: Portable Network Graphics\nkind: bw1\nwidth: 32\nheight: 32\nalpha: no\n"
         "pages: 1\naborted: yes\n",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        // The page goes through as text, so the GIF case asks for frame 5 of its 33 pages.
        const RunResult r = cli({"info", formatsDataDir() + "/" + std::string(c.path), "--page",
                                 std::to_string(c.page)});
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(Cli, DecodeWritesThePictureAsPam) {
    const std::string file = formatsDataDir() + "/png/pngsuite/png/basn6a16.png";
    // The process id in the name keeps concurrent test runs from writing to the same file.
    const fs::path out =
        fs::temp_directory_path() / ("qm-cli-" + std::to_string(::getpid()) + ".pam");
    const RunResult r = cli({"decode", file, out.string()});
    EXPECT_EQ(r.status, 0);
    std::ifstream in(out, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    // The file is removed right after reading, before the content checks, so a failed expectation
    // does not leave it behind.
    fs::remove(out);
    const LoadOutcome loaded = loadPictureFile(file, 0);
    ASSERT_TRUE(loaded.picture);
    // Comparing with the in-process encoder ties the command's output byte for byte to encodePam.
    // The header check then pins a 16-bit RGBA source to DEPTH 4 and MAXVAL 65535.
    EXPECT_EQ(written, encodePam(*loaded.picture));
    EXPECT_TRUE(written.starts_with("P7\nWIDTH 32\nHEIGHT 32\nDEPTH 4\nMAXVAL 65535\n"
                                    "TUPLTYPE RGB_ALPHA\nENDHDR\n"));
}

TEST(Cli, AMissingFileIsAnErrorOnStderr) {
    const fs::path missing = fs::temp_directory_path() / "qm-no-such-page.png";
    // For decode an output path is appended, so the argument count is valid and only the missing
    // input can fail.
    for (const std::string command : {"info", "decode"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args{command, missing.string()};
        if (command == "decode")
            args.push_back((fs::temp_directory_path() / "qm-unused.pam").string());
        const RunResult quiet = cli(args);
        EXPECT_EQ(quiet.out, ""); // nothing on stdout
        EXPECT_EQ(quiet.status, 1);
        // The second run repeats the same command with stderr captured, so the message is known to
        // go to stderr alone.
        const RunResult both = cli(args, true);
        EXPECT_EQ(both.out,
                  "Cannot open file \"" + missing.string() + "\". No such file or directory\n");
    }
    // A decode whose input cannot be opened must not create its output file.
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "qm-unused.pam"));
}

TEST(Cli, BadArgumentsAndHelp) {
    // Status 2 marks usage errors: no command, an unknown one, a missing file argument, a
    // non-numeric page, and decode without an output path.
    EXPECT_EQ(cli({}).status, 2);
    EXPECT_EQ(cli({"frobnicate"}).status, 2);
    EXPECT_EQ(cli({"info"}).status, 2);
    EXPECT_EQ(cli({"info", "a.png", "--page", "x"}).status, 2);
    EXPECT_EQ(cli({"decode", "a.png"}).status, 2);
    const RunResult help = cli({"decode", "--help"});
    EXPECT_EQ(help.status, 0);
    // Help succeeds with status 0, and decode's help text describes the PAM tuple types it may
    // write.
    EXPECT_NE(help.out.find("BLACKANDWHITE, maxval 1 (1 = white)"), std::string::npos);
    EXPECT_NE(cli({"--help"}).out.find("info FILE [--page N]"), std::string::npos);
}

} // namespace
} // namespace qm::test
