// `quillmoor-cli ocr` over many pages and many files: every page of a
// three-page TIFF made at test time, several files with headers and a
// failing one among them, -j 1 against -j 2, the progress line on a
// terminal, and every page into one searchable PDF.
#include "tests/formats/Reference.h"
#include "tests/support/Words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

const std::string kCli = std::string(QM_BIN_DIR) + "/quillmoor-cli";
const std::string kPages = std::string(QM_TESTDATA) + "/ocr/tesseract-ocr-test/";

struct CliRun {
    int status = -1;
    std::string out, err;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

using qm::test::words;

// Runs the program with stdout and stderr kept apart.
CliRun cli(const std::vector<std::string>& args) {
    const fs::path err =
        fs::temp_directory_path() / ("qm-ocrmany-" + std::to_string(::getpid()) + ".err");
    std::vector<std::string> sh{"/bin/sh", "-c",         "e=$1; shift; exec \"$@\" 2>\"$e\"",
                                "sh",      err.string(), kCli};
    sh.insert(sh.end(), args.begin(), args.end());
    const RunResult r = runProgram(sh);
    CliRun run{r.status, r.out, readFile(err)};
    fs::remove(err);
    return run;
}

class OcrMany : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("qm-ocrmany-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The first page is the largest, so with -j 2 the later ones finish first.
        three_ = (dir_ / "three.tif").string();
        ASSERT_EQ(runProgram({"convert", kPages + kSources[0], kPages + kSources[1],
                              kPages + kSources[2], three_})
                      .status,
                  0);
        for (int page = 0; page < 3; ++page) {
            const CliRun r = cli({"ocr", three_, "--page", std::to_string(page)});
            ASSERT_EQ(r.status, 0) << r.err;
            alone_.push_back(r.out);
        }
        const CliRun single = cli({"ocr", kPages + "433.tif"});
        ASSERT_EQ(single.status, 0) << single.err;
        single_ = single.out;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static std::string joined() { return alone_[0] + "\f" + alone_[1] + "\f" + alone_[2]; }

    static constexpr const char* kSources[] = {"phototest.tif", "HelloGoogle.tif", "433.tif"};
    static inline fs::path dir_;
    static inline std::string three_, single_;
    static inline std::vector<std::string> alone_; // each page read with --page
};

TEST_F(OcrMany, AllPagesAreThePagesReadAloneInOrderWhateverTheJobs) {
    // The pages differ, or the order could not be seen.
    ASSERT_EQ(alone_.size(), 3u);
    EXPECT_NE(alone_[0], alone_[1]);
    EXPECT_NE(alone_[1], alone_[2]);
    EXPECT_EQ(words(alone_[1]), (std::vector<std::string>{"Hello", "Google"}));
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const CliRun r = cli({"ocr", three_, "--all-pages", "-j", jobs});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, joined());
    }
}

TEST_F(OcrMany, SeveralFilesGetHeadersInOrderAndAFailingOneIsNamed) {
    const std::string missing = (dir_ / "missing.png").string();
    const std::string notPicture = (dir_ / "notes.png").string();
    std::ofstream(notPicture) << "not a picture\n";
    const std::string single = kPages + "433.tif";
    const CliRun r = cli({"ocr", "-j", "2", three_, missing, notPicture, single, "--all-pages"});
    EXPECT_EQ(r.status, 1);
    const std::string gap = joined().ends_with('\n') ? "\n" : "\n\n";
    EXPECT_EQ(r.out,
              "==> " + three_ + " <==\n" + joined() + gap + "==> " + single + " <==\n" + single_);
    // Errors only (no progress: stderr is no terminal), in the files' order.
    EXPECT_EQ(r.err, "Cannot open file \"" + missing + "\". No such file or directory\n" +
                         "No picture could be read from \"" + notPicture + "\"\n");
}

TEST_F(OcrMany, ProgressGoesToATerminalOnly) {
    // `script` gives the command a terminal; its stdout goes elsewhere, so
    // what comes back is what it wrote to stderr.
    const RunResult r = runProgram(
        {"script", "-qec", "exec '" + kCli + "' ocr --all-pages -j 2 '" + three_ + "' >/dev/null",
         "/dev/null"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\rpage 1/3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\rpage 3/3"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("\r")) << "the line is blanked at the end";
    EXPECT_EQ(r.out.find('\n'), std::string::npos);
}

TEST_F(OcrMany, AllPagesIntoAPdfKeepTheirOrder) {
    const std::string out = (dir_ / "three.pdf").string();
    const CliRun r = cli({"ocr", three_, "--all-pages", "-j", "2", "--pdf", out});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        const auto layer = runCapture({"pdftotext", "-enc", "UTF-8", "-f", std::to_string(page + 1),
                                       "-l", std::to_string(page + 1), out, "-"});
        ASSERT_TRUE(layer);
        EXPECT_EQ(words(*layer), words(alone_[std::size_t(page)]));
    }
    EXPECT_FALSE(runCapture({"pdftotext", "-f", "4", "-l", "4", out, "-"}));
}

TEST(OcrManyArgs, BadCombinationsAreUsageErrors) {
    // Refused before any file is read.
    const std::string file = kPages + "12.tif";
    const std::string pdf = (fs::temp_directory_path() / "qm-ocrmany-never.pdf").string();
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-j", "0", file}, "-j needs a number from 1 to 16\n"},
        {{"-j", "17", file}, "-j needs a number from 1 to 16\n"},
        {{"-jx", file}, "-j needs a number from 1 to 16\n"},
        {{file, "-j"}, "-j needs a number from 1 to 16\n"},
        {{file, "--all-pages", "--page", "1"},
         "--all-pages reads every page: it takes no --page\n"},
        {{file, file, "--pdf", pdf},
         "--pdf makes one PDF of one file's pages: give only one FILE\n"},
        {{"--all-pages"}, "missing arguments (see --help)\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"ocr"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.message);
        const CliRun r = cli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message);
    }
    EXPECT_FALSE(fs::exists(pdf));
}

} // namespace
} // namespace qm::test
