// PDF pages against poppler's own tools, on files made at test time by
// img2pdf, Ghostscript, LibreOffice and qpdf: a one-picture page comes out as
// the embedded picture (pdfimages), any other page as pdftoppm draws it at
// 300 dpi.
#include "base/Error.h"
#include "image/Rotate.h"
#include "image/formats/LoadOperation.h"
#include "tests/formats/Reference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Checks the PDF loader against poppler's tools, on documents made while the test runs. The
// fixture keeps one folder per process, named with the process id so that parallel runs don't
// clash. The folder is created before the suite's first test and removed after its last. Every
// helper writes and reads through path(), so the folder must exist before any of them is called.
// Tests make source pictures with convert, turn them into PDFs with img2pdf, qpdf, gs or soffice,
// and load a page with loadPictureFile. They then compare its raster with what pdfimages extracted
// or pdftoppm drew, both parsed by the shared PAM stream reader.
class PdfReader : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("qm-pdf-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static std::string path(const std::string& name) { return (dir_ / name).string(); }

    static void write(const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the next tool opens it.
        std::ofstream(path(name), std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }

    static void run(const std::vector<std::string>& argv) {
        // On a nonzero exit status, the failure message carries the program name and its captured
        // output.
        const RunResult r = runProgram(argv);
        ASSERT_EQ(r.status, 0) << argv[0] << " failed: " << r.out;
    }

    // A picture made by ImageMagick (writing pictures, not PDF, which its
    // Debian policy forbids).
    static void picture(const std::string& name, const std::vector<std::string>& args) {
        std::vector<std::string> argv{"convert"};
        // The options go between the program name and the output path, which convert takes as its
        // last argument.
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(path(name));
        run(argv);
    }

    // pdfimages' picture of a page, as written in PNM form.
    static Raster embedded(const std::string& pdf, int page) {
        const std::string prefix = path("embedded");
        // Earlier embedded* files are removed first, so the scan below can only find what this
        // call writes.
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind("embedded", 0) == 0)
                fs::remove(e.path());
        // Page indices here are zero-based, while pdfimages counts -f and -l from 1. Both are set
        // to the same page, so only that page is extracted.
        run({"pdfimages", "-f", std::to_string(page + 1), "-l", std::to_string(page + 1), path(pdf),
             prefix});
        // rfind with position 0 tests whether the name starts with the prefix; the first matching
        // file is the one read.
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind("embedded", 0) == 0)
                return readPnm(e.path().string());
        // With no output, the caller gets an empty raster and the test records a failure that does
        // not stop it.
        ADD_FAILURE() << "pdfimages wrote nothing";
        return {};
    }

    // pdftoppm's drawing of a page at 300 dpi, inside the crop box.
    static Raster drawn(const std::string& pdf, int page) {
        // With no output root given, pdftoppm writes the page to its standard output, which is
        // captured as one PNM stream; -cropbox limits the drawing to the crop box.
        const auto out =
            runCapture({"pdftoppm", "-r", "300", "-cropbox", "-f", std::to_string(page + 1), "-l",
                        std::to_string(page + 1), path(pdf)});
        EXPECT_TRUE(out) << "pdftoppm failed";
        return out ? rasterFrom(*out) : Raster{};
    }

    static Raster readPnm(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return rasterFrom(std::string(std::istreambuf_iterator<char>(in), {}));
    }

    static Raster rasterFrom(const std::string& bytes) {
        // Exactly one image is expected. A parse failure, an empty stream or a failed conversion
        // all yield an empty Raster, which then fails the caller's comparison.
        const auto images = parsePamStream(bytes);
        EXPECT_TRUE(images && images->size() == 1);
        if (!images || images->empty())
            return {};
        return toRaster(images->front()).value_or(Raster{});
    }

    static fs::path dir_;
};

// The static member needs this definition outside the class.
fs::path PdfReader::dir_;

struct OnePictureCase {
    const char* name;
    std::vector<std::string> convertArgs; // makes the picture img2pdf embeds
    PixelKind kind;
    // Expected resolution on both axes, in dots per inch.
    double dpi;
};

TEST_F(PdfReader, AOnePicturePageIsTheEmbeddedPictureAtItsOwnResolutionAndKind) {
    // A 640 by 400 white canvas with black text, shared by the three line-art cases.
    const std::vector<std::string> text = {"-size",   "640x400",    "xc:white", "-fill",
                                           "black",   "-pointsize", "60",       "-annotate",
                                           "+40+200", "Quillmoor"};
    // Returns a copy of text with extra appended, so each case starts from the same base.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> a = text;
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    };
    // Each case uses its own density, so the resolution read back shows that it came from the
    // embedded picture and not from a fixed value.
    const OnePictureCase cases[] = {
        {"g4.tif",
         with({"-monochrome", "-compress", "Group4", "-units", "PixelsPerInch", "-density", "200"}),
         PixelKind::Bw1, 200},
        {"flate1.png", with({"-monochrome", "-units", "PixelsPerInch", "-density", "150"}),
         PixelKind::Bw1, 150},
        {"gray.png", with({"-colorspace", "Gray", "-units", "PixelsPerInch", "-density", "300"}),
         PixelKind::Gray8, 300},
        {"photo.jpg",
         {"-size", "320x240", "plasma:", "-units", "PixelsPerInch", "-density", "72"},
         PixelKind::Rgb24,
         72},
        {"palette.png",
         {"-size", "120x80", "gradient:red-blue", "-colors", "16", "-type", "Palette", "-units",
          "PixelsPerInch", "-density", "96"},
         PixelKind::Palette8,
         96},
    };
    for (const OnePictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        picture(c.name, c.convertArgs);
        const std::string pdf = std::string(c.name) + ".pdf";
        // img2pdf gives the PDF one page that holds just this picture.
        run({"img2pdf", path(c.name), "-o", path(pdf)});
        const LoadOutcome out = loadPictureFile(path(pdf), 0);
        ASSERT_TRUE(out.picture);
        EXPECT_FALSE(out.aborted);
        EXPECT_EQ(out.pageCount, 1);
        EXPECT_EQ(out.picture->kind(), c.kind);
        EXPECT_NEAR(out.picture->dpiX, c.dpi, 0.5);
        EXPECT_NEAR(out.picture->dpiY, c.dpi, 0.5);
        // compareRasters returns an empty string when the rasters match and a description
        // otherwise, so a failure prints the difference.
        EXPECT_EQ(compareRasters(rasterOf(*out.picture), embedded(pdf, 0), {}), "");
    }
}

TEST_F(PdfReader, APictureTurnedByThePageComesOutTurnedAtItsOwnResolution) {
    // The picture is 300 by 120, with different densities across and down (200 and 100), so a
    // quarter turn must be seen to swap them.
    picture("turn.tif", {"-size", "300x120", "xc:white", "-fill", "black", "-draw",
                         "rectangle 10,10 60,40", "-monochrome", "-compress", "Group4", "-units",
                         "PixelsPerInch", "-density", "200x100"});
    run({"img2pdf", path("turn.tif"), "-o", path("upright.pdf")});
    // The return value is not needed; the PNM file left in the folder is loaded below with the
    // program's own loader.
    embedded("upright.pdf", 0); // leaves the stored picture in PNM form beside the others
    Picture stored;
    for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().filename().string().rfind("embedded", 0) == 0)
            stored = *loadPictureFile(e.path().string(), 0).picture;
    // A width of 300 confirms that the stored picture is the unturned one.
    ASSERT_EQ(stored.width(), 300);
    const Picture clockwise = rotate90(stored, Direction::Clockwise);
    // Expected pictures for qpdf's three turns: +180 is two clockwise quarter turns, and +270 is
    // one anticlockwise turn.
    const struct {
        const char* angle;
        Picture expected;
    } cases[] = {
        {"+90", clockwise},
        {"+180", rotate90(clockwise, Direction::Clockwise)},
        {"+270", rotate90(stored, Direction::Anticlockwise)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // c.angle + 1 skips the plus sign, so the files are turned90.pdf, turned180.pdf and
        // turned270.pdf.
        const std::string pdf = std::string("turned") + (c.angle + 1) + ".pdf";
        // qpdf sets the page's rotation and leaves the picture data as stored, so any turn seen
        // must come from the loader.
        run({"qpdf", path("upright.pdf"), std::string("--rotate=") + c.angle, "--", path(pdf)});
        const LoadOutcome out = loadPictureFile(path(pdf), 0);
        ASSERT_TRUE(out.picture);
        EXPECT_EQ(out.picture->kind(), PixelKind::Bw1);
        EXPECT_EQ(compareRasters(rasterOf(*out.picture), rasterOf(c.expected), {}), "");
        // A quarter turn swaps the axes, so 200 by 100 dpi reads as 100 by 200; a half turn keeps
        // 200 by 100.
        const bool quarter = std::string(c.angle) != "+180";
        EXPECT_NEAR(out.picture->dpiX, quarter ? 100 : 200, 0.5);
        EXPECT_NEAR(out.picture->dpiY, quarter ? 200 : 100, 0.5);
    }
}

TEST_F(PdfReader, OtherPagesAreDrawnAsPdftoppmDrawsThemAt300Dpi) {
    // Ghostscript: text and a line, no picture.
    write("page.ps", "%!PS\n<< /PageSize [300 200] >> setpagedevice\n"
                     "/DejaVuSans findfont 24 scalefont setfont 20 100 moveto (Ghostscript) show\n"
                     "newpath 20 40 moveto 250 60 lineto 2 setlinewidth stroke showpage\n");
    // pdfwrite turns the PostScript page into gs.pdf, a page with no picture on it.
    run({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
         "-sOutputFile=" + path("gs.pdf"), path("page.ps")});
    // LibreOffice Writer: a text document.
    write("letter.txt", "LibreOffice page\nA second line of text\n");
    // A profile folder inside the test folder keeps soffice apart from any existing profile. The
    // output is named after the input, letter.pdf, and written in dir_.
    run({"soffice", "-env:UserInstallation=file://" + path("office-profile"), "--headless",
         "--convert-to", "pdf", "--outdir", dir_.string(), path("letter.txt")});
    // A picture over half the page only, and a picture page turned by the
    // page's /Rotate: both drawn rather than taken as they are stored.
    picture("small.png", {"-size", "100x60", "gradient:white-black", "-density", "72"});
    // The 100 by 60 picture sits on a 300 by 200 page, so it covers only part of the page.
    run({"img2pdf", "--pagesize", "300x200", path("small.png"), "-o", path("half.pdf")});
    // turned.pdf is half.pdf turned a quarter.
    run({"qpdf", path("half.pdf"), "--rotate=+90", "--", path("turned.pdf")});

    for (const char* pdf : {"gs.pdf", "letter.pdf", "half.pdf", "turned.pdf"}) {
        SCOPED_TRACE(pdf);
        const LoadOutcome out = loadPictureFile(path(pdf), 0);
        ASSERT_TRUE(out.picture);
        EXPECT_FALSE(out.aborted);
        EXPECT_EQ(out.picture->kind(), PixelKind::Rgb24);
        // Drawn pages are held to exactly 300 dpi, the resolution that pdftoppm is given.
        EXPECT_EQ(out.picture->dpiX, 300);
        EXPECT_EQ(compareRasters(rasterOf(*out.picture), drawn(pdf, 0), {}), "");
    }
    // Loaded again to check the drawn size of the text document's page.
    const LoadOutcome a4 = loadPictureFile(path("letter.pdf"), 0);
    ASSERT_TRUE(a4.picture);
    EXPECT_EQ(a4.picture->width(), 2481); // 595.3 points at 300 dpi, rounded up
    // 841.9 points at 300 dpi is 3507.9, rounded up to 3508.
    EXPECT_EQ(a4.picture->height(), 3508);
}

TEST_F(PdfReader, ThePageIndexPicksThePageAndTheCountComesFromTheReader) {
    picture("p1.png", {"-size", "200x100", "xc:white", "-monochrome", "-density", "100"});
    picture("p2.jpg", {"-size", "300x150", "plasma:", "-density", "150"});
    picture("p3.png", {"-size", "80x60", "xc:gray50", "-colorspace", "Gray", "-density", "72"});
    run({"img2pdf", path("p1.png"), path("p2.jpg"), path("p3.png"), "-o", path("three.pdf")});
    // Three pictures give three pages, one each.
    EXPECT_EQ(countPictureFilePages(path("three.pdf")), 3);
    const int widths[] = {200, 300, 80};
    for (int page = 0; page < 3; ++page) {
        // Page indices are zero-based; the widths 200, 300 and 80 show which picture each index
        // reached.
        const LoadOutcome out = loadPictureFile(path("three.pdf"), page);
        ASSERT_TRUE(out.picture) << page;
        EXPECT_EQ(out.pageCount, 3);
        EXPECT_EQ(out.picture->width(), widths[page]);
    }
    // Index 3 is one past the last page. The load aborts without a picture instead of throwing.
    const LoadOutcome beyond = loadPictureFile(path("three.pdf"), 3);
    EXPECT_TRUE(beyond.aborted);
    EXPECT_FALSE(beyond.picture);
}

TEST_F(PdfReader, ALockedDocumentIsAClearErrorNamingTheFile) {
    picture("lock.png", {"-size", "50x50", "xc:white", "-density", "72"});
    run({"img2pdf", path("lock.png"), "-o", path("open.pdf")});
    // With a user password set, the document cannot be opened without it.
    run({"qpdf", "--encrypt", "secret", "owner", "256", "--", path("open.pdf"),
         path("locked.pdf")});
    try {
        loadPictureFile(path("locked.pdf"), 0);
        // Reached only if loading a locked document does not throw.
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path("locked.pdf") +
                                             "\". The document is protected by a password");
    }
    // Counting the pages of the locked document gives 0 rather than an error.
    EXPECT_EQ(countPictureFilePages(path("locked.pdf")), 0);

    // Only an owner password (printing and copying rules): opens as usual.
    run({"qpdf", "--encrypt", "", "owner", "256", "--", path("open.pdf"), path("rules.pdf")});
    // With an empty user password, only the owner password is set, and the page loads like any
    // other.
    const LoadOutcome rules = loadPictureFile(path("rules.pdf"), 0);
    ASSERT_TRUE(rules.picture);
    EXPECT_FALSE(rules.aborted);
    EXPECT_EQ(rules.picture->width(), 50);
}

TEST_F(PdfReader, ADamagedDocumentLoadsWhatItCanQuietly) {
    picture("cut.png", {"-size", "400x300", "plasma:", "-density", "72"});
    run({"img2pdf", path("cut.png"), "-o", path("whole.pdf")});
    std::ifstream in(path("whole.pdf"), std::ios::binary);
    // Reads the whole file into a string so it can be cut.
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    // Without its cross-reference table poppler rebuilds it: the page is whole.
    const auto xref = whole.rfind("xref");
    // rfind finds the last xref keyword; cutting there drops the table and everything after it.
    ASSERT_NE(xref, std::string::npos);
    write("noxref.pdf", whole.substr(0, xref));
    // Even so, the page must load at its full width.
    const LoadOutcome rebuilt = loadPictureFile(path("noxref.pdf"), 0);
    ASSERT_TRUE(rebuilt.picture);
    EXPECT_EQ(rebuilt.picture->width(), 400);
    // Cut inside the picture's data: what could be read, flagged as aborted.
    write("cut.pdf", whole.substr(0, whole.size() / 2));
    // Half the file ends inside the data of this 400 by 300 picture. Only aborted is checked; the
    // picture may or may not be there.
    const LoadOutcome cut = loadPictureFile(path("cut.pdf"), 0);
    EXPECT_TRUE(cut.aborted);
    // An empty file, a header alone, and a catalog with no pages: each must abort with no picture,
    // and none may throw.
    for (const char* junk : {"", "%PDF-1.4\n", "%PDF-1.7\n1 0 obj << /Type /Catalog >> endobj\n"}) {
        write("junk.pdf", junk);
        const LoadOutcome out = loadPictureFile(path("junk.pdf"), 0);
        EXPECT_TRUE(out.aborted) << junk;
        EXPECT_FALSE(out.picture) << junk;
    }
}

} // namespace
} // namespace qm::test
