// `quillmoor-cli ocr FILE --pdf OUT.pdf` end to end: every page of a
// three-page PDF recognised into one searchable PDF whose text layer holds
// the same words the plain `ocr` command prints for each page.
#include "tests/formats/Reference.h"
#include "tests/support/Words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <unistd.h>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

const std::string kCli = std::string(QM_BIN_DIR) + "/quillmoor-cli";
const std::string kPages = std::string(QM_TESTDATA) + "/ocr/tesseract-ocr-test/";

using qm::test::words;

TEST(OcrToPdf, EveryPageBecomesAPageWithItsPictureAndItsWords) {
    const fs::path dir = fs::temp_directory_path() / ("qm-ocrpdf-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string source = (dir / "three.pdf").string();
    const std::string out = (dir / "searchable.pdf").string();
    const char* pages[] = {"phototest.tif", "433.tif", "136.tif"};
    ASSERT_EQ(runProgram({"img2pdf", kPages + pages[0], kPages + pages[1], kPages + pages[2], "-o",
                          source})
                  .status,
              0);

    const RunResult run = runProgram({kCli, "ocr", source, "--pdf", out});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(runProgram({"qpdf", "--check", out}).status, 0);
    const auto list = runCapture({"pdfimages", "-list", out});
    ASSERT_TRUE(list);
    const auto sourceList = runCapture({"pdfimages", "-list", source});
    ASSERT_TRUE(sourceList);
    // The same pictures at the same sizes (lines after the two header lines).
    auto sizes = [](const std::string& table) {
        std::istringstream in(table);
        std::vector<std::string> rows;
        std::string row;
        std::getline(in, row);
        std::getline(in, row);
        while (std::getline(in, row)) {
            const auto f = words(row);
            rows.push_back(f.at(3) + "x" + f.at(4) + " " + f.at(5) + " " + f.at(7));
        }
        return rows;
    };
    EXPECT_EQ(sizes(*list), sizes(*sourceList));

    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(pages[page]);
        const auto layer = runCapture({"pdftotext", "-enc", "UTF-8", "-f", std::to_string(page + 1),
                                       "-l", std::to_string(page + 1), out, "-"});
        const auto plain = runCapture({kCli, "ocr", source, "--page", std::to_string(page)});
        ASSERT_TRUE(layer && plain);
        EXPECT_FALSE(words(*plain).empty());
        EXPECT_EQ(words(*layer), words(*plain));
    }
    fs::remove_all(dir);
}

TEST(OcrToPdf, PdfTakesNoPageOrRectangle) {
    for (const char* extra : {"--page", "--rect"}) {
        const std::string value = std::string(extra) == "--page" ? "1" : "0,0,5,5";
        const RunResult r = runProgram({kCli, "ocr", kPages + "12.tif", extra, value, "--pdf",
                                        (fs::temp_directory_path() / "qm-never.pdf").string()});
        EXPECT_EQ(r.status, 2) << extra;
    }
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "qm-never.pdf"));
}

} // namespace
} // namespace qm::test
