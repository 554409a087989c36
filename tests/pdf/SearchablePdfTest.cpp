// The searchable PDF against the tools people will use on it: pdftotext gets
// the words back, pdfimages finds each page's picture at its own size and
// encoding, qpdf finds the file sound, and our reader opens the pictures again.
#include "image/pdf/SearchablePdf.h"
#include "base/Error.h"
#include "image/formats/LoadOperation.h"
#include "image/pdf/PageImage.h"
#include "tests/formats/Reference.h"
#include "tests/support/Words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using pdf::PageWord;

std::string tempPdf(const std::string& name, const std::string& bytes) {
    const fs::path p =
        fs::temp_directory_path() / ("qm-" + std::to_string(::getpid()) + "-" + name);
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return p.string();
}

std::vector<std::string> split(const std::string& text) {
    return qm::test::words(text);
}

std::string utf8(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

Picture blackAndWhite(int w, int h, double dpi) {
    Picture p(w, h, PixelKind::Bw1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < (w + 7) / 8; ++x)
            p.mutableRow(y)[x] = std::uint8_t((x + y) % 5 == 0 ? 0x0F : 0xFF);
    p.dpiX = p.dpiY = dpi;
    return p;
}

Picture photo(int w, int h, double dpi) {
    Picture p(w, h, PixelKind::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = p.mutableRow(y) + 3 * x;
            px[0] = std::uint8_t(x * 255 / w);
            px[1] = std::uint8_t(y * 255 / h);
            px[2] = std::uint8_t((x + y) * 255 / (w + h));
        }
    p.dpiX = p.dpiY = dpi;
    return p;
}

Picture fewGrays(int w, int h, double dpi) {
    Picture p(w, h, PixelKind::Gray8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.mutableRow(y)[x] = std::uint8_t(((x / 7 + y / 5) % 4) * 80);
    p.dpiX = p.dpiY = dpi;
    return p;
}

Picture palette(int w, int h) {
    Picture p(w, h, PixelKind::Palette8);
    p.setPalette({{255, 255, 255}, {200, 0, 0}, {0, 0, 128}});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.mutableRow(y)[x] = std::uint8_t((x / 10 + y / 10) % 3);
    return p; // no resolution: written as 300 dpi
}

// Words on lines of a page: each line's words left to right, boxes 30 px high.
std::vector<PageWord> lines(const std::vector<std::vector<std::u16string>>& text) {
    std::vector<PageWord> words;
    for (int line = 0; line < int(text.size()); ++line) {
        int x = 40;
        for (const std::u16string& t : text[std::size_t(line)]) {
            const int width = 18 * int(t.size()) + 10;
            // Words of one line have their own tops and bottoms, as descenders make them.
            const int top = 60 + 50 * line + int(t.size() % 2) * 3;
            words.push_back({t, x, top, x + width, top + 30 - int(t.size() % 3), line});
            x += width + 16;
        }
    }
    return words;
}

TEST(SearchablePdf, TextExtractionGetsTheWordsBackInOrder) {
    const std::vector<std::vector<std::u16string>> text = {
        {u"The", u"quick", u"brown", u"fox"},
        {u"café", u"naïve", u"Œuvre", u"(brackets)", u"back\\slash"},
        {u"日本語", u"Ελληνικά", u"русский", u"😀emoji", u"x²"},
    };
    pdf::SearchablePdfWriter writer;
    writer.addPage(blackAndWhite(1200, 300, 150), lines(text));
    writer.addPage(photo(600, 300, 100), lines({{u"second", u"page"}}));
    const std::string file = tempPdf("words.pdf", writer.finish());

    for (int page : {1, 2}) {
        const auto out = runCapture({"pdftotext", "-enc", "UTF-8", "-f", std::to_string(page), "-l",
                                     std::to_string(page), file, "-"});
        ASSERT_TRUE(out) << "pdftotext failed";
        std::vector<std::string> expected;
        for (const auto& line :
             page == 1 ? text : std::vector<std::vector<std::u16string>>{{u"second", u"page"}})
            for (const auto& w : line)
                expected.push_back(utf8(w));
        EXPECT_EQ(split(*out), expected) << *out;
    }
    fs::remove(file);
}

TEST(SearchablePdf, EachPageShowsItsPictureAtItsOwnSizeAndEncoding) {
    pdf::SearchablePdfWriter writer;
    writer.addPage(blackAndWhite(1700, 2200, 200), lines({{u"fax"}}));
    writer.addPage(photo(640, 480, 72), {});
    writer.addPage(fewGrays(333, 222, 96), lines({{u"gray"}}));
    writer.addPage(palette(120, 90), {});
    EXPECT_EQ(writer.pageCount(), 4);
    const std::string file = tempPdf("pictures.pdf", writer.finish());

    const RunResult check = runProgram({"qpdf", "--check", file});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos)
        << check.out;

    const auto list = runCapture({"pdfimages", "-list", file});
    ASSERT_TRUE(list);
    std::istringstream rows(*list);
    std::string header, rule, row;
    std::getline(rows, header);
    std::getline(rows, rule);
    struct Expected {
        int width, height;
        std::string colour, bpc, enc;
        int ppi;
    } expected[] = {
        {1700, 2200, "gray", "1", "ccitt", 200},
        {640, 480, "rgb", "8", "jpeg", 72},
        {333, 222, "gray", "8", "image", 96},
        {120, 90, "index", "8", "image", 300},
    };
    for (const Expected& e : expected) {
        ASSERT_TRUE(std::getline(rows, row)) << *list;
        const auto f =
            split(row); // page num type width height color comp bpc enc interp object ID x-ppi ...
        ASSERT_GE(f.size(), 13u) << row;
        EXPECT_EQ(f[3], std::to_string(e.width)) << row;
        EXPECT_EQ(f[4], std::to_string(e.height)) << row;
        EXPECT_EQ(f[5], e.colour) << row;
        EXPECT_EQ(f[7], e.bpc) << row;
        EXPECT_EQ(f[8], e.enc) << row;
        EXPECT_EQ(f[12], std::to_string(e.ppi)) << row;
    }
    EXPECT_FALSE(std::getline(rows, row)) << "one picture per page";

    // Our reader takes each page as the picture it shows: lossless pages exactly.
    const Picture originals[] = {blackAndWhite(1700, 2200, 200), photo(640, 480, 72),
                                 fewGrays(333, 222, 96), palette(120, 90)};
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        const LoadOutcome out = loadPictureFile(file, page);
        ASSERT_TRUE(out.picture);
        EXPECT_FALSE(out.aborted);
        EXPECT_EQ(out.picture->width(), originals[page].width());
        EXPECT_EQ(out.picture->kind(), originals[page].kind());
        if (page != 1) {
            EXPECT_EQ(compareRasters(rasterOf(*out.picture), rasterOf(originals[page]), {}), "");
        } else {
            EXPECT_EQ(compareRasters(rasterOf(*out.picture), rasterOf(originals[page]),
                                     {.colour = 20 * 257}),
                      "");
        }
    }
    fs::remove(file);
}

TEST(SearchablePdf, PhotographsAreToldFromDrawings) {
    EXPECT_TRUE(pdf::looksLikePhoto(photo(300, 200, 72)));
    EXPECT_FALSE(pdf::looksLikePhoto(fewGrays(300, 200, 72)));
    EXPECT_FALSE(pdf::looksLikePhoto(blackAndWhite(300, 200, 72)));
    EXPECT_EQ(pdf::encodePageImage(blackAndWhite(64, 64, 72)).codec, pdf::ImageCodec::CcittG4);
    EXPECT_EQ(pdf::encodePageImage(Picture(50, 50, PixelKind::Gray16)).codec,
              pdf::ImageCodec::Flate);
}

TEST(SearchablePdf, AnEmptyDocumentAndAnEmptyPictureAreHandled) {
    pdf::SearchablePdfWriter empty;
    const std::string file = tempPdf("empty.pdf", empty.finish());
    const RunResult check = runProgram({"qpdf", "--check", file});
    EXPECT_EQ(check.status, 0) << check.out;
    fs::remove(file);
    pdf::SearchablePdfWriter writer;
    EXPECT_THROW(writer.addPage(Picture(), {}), Error);
}

} // namespace
} // namespace qm::test
