/*
 * Produces a PDF whose pages show each scanned picture with invisible text laid over it. addPage()
 * writes each page's image, content stream and page object straight into the PdfBuilder, handing
 * out a font code to each new character it meets. finish() then writes the catalog, the page tree
 * and the one font shared by all pages, whose ToUnicode map turns those codes back into
 * characters. Pages point at the page tree and font before these exist, so the constructor
 * reserves their numbers and finish() fills them in.
 */
#include "image/pdf/SearchablePdf.h"

#include "base/Error.h"
#include "image/pdf/GlyphlessFont.h"
#include "image/pdf/PageImage.h"

#include <algorithm>
#include <cstdio>

namespace qm::pdf {

namespace {

constexpr double kDefaultDpi = 300;
// The largest page side PDF readers are required to handle (200 inches).
constexpr double kMaxPagePoints = 14400;

// Four uppercase hex digits of the low 16 bits, e.g. 65 gives "0041".
std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

// The characters of UTF-16 text; a lone surrogate stands for U+FFFD.
std::u32string codePoints(const std::u16string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            out += char32_t(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += char32_t(0xFFFD);
        } else {
            out += char32_t(c);
        }
    }
    return out;
}

std::string utf16Hex(char32_t c) {
    if (c < 0x10000)
        return hex4(unsigned(c));
    c -= 0x10000;
    // Inverse of the pairing in codePoints(): 0x1F600 minus 0x10000 is 0xF600, giving D83D then
    // DE00.
    return hex4(0xD800 + unsigned(c >> 10)) + hex4(0xDC00 + unsigned(c & 0x3FF));
}

double resolution(double dpi) {
    return dpi > 0 ? dpi : kDefaultDpi;
}

} // namespace

SearchablePdfWriter::SearchablePdfWriter() {
    catalog_ = pdf_.reserve();
    pagesNode_ = pdf_.reserve();
    font_ = pdf_.reserve();
    info_ = pdf_.reserve();
}

// Each distinct character gets the next code from 1 upward, shared by all pages; with Identity-H
// each code goes out as four hex digits.
std::string SearchablePdfWriter::codes(const std::u16string& text) {
    std::string out;
    for (char32_t c : codePoints(text)) {
        auto it = cids_.find(c);
        if (it == cids_.end()) {
            if (cids_.size() >= 0xFFFE) // two-byte codes: the rest share one
                c = U'\uFFFD';
            it = cids_.try_emplace(c, int(cids_.size()) + 1).first;
        }
        out += hex4(unsigned(it->second));
    }
    return out;
}

std::string SearchablePdfWriter::textLayer(const std::vector<PageWord>& words, double scaleX,
                                           double scaleY, double pageHeight) {
    // One baseline and one size per line, so extraction keeps each line whole.
    struct LineBox {
        int top = 0, bottom = 0;
    };
    // First pass: the full extent of each line, so every word on it gets the same font size and
    // baseline.
    std::map<int, LineBox> lines;
    for (const PageWord& w : words) {
        auto [it, added] = lines.try_emplace(w.line, LineBox{w.top, w.bottom});
        it->second.top = std::min(it->second.top, w.top);
        it->second.bottom = std::max(it->second.bottom, w.bottom);
    }
    // Text render mode 3 paints nothing, so the words can be found and selected without covering
    // the image.
    std::string out = "BT\n3 Tr\n";
    for (const PageWord& w : words) {
        const std::size_t length = codePoints(w.text).size();
        // Empty words and empty boxes are skipped; an empty word would make the natural width zero
        // and the horizontal scale divide by it.
        if (length == 0 || w.right <= w.left || w.bottom <= w.top)
            continue;
        const LineBox& line = lines[w.line];
        // Font size in points is the line's pixel height scaled; at 300 dpi a 50-pixel line gives
        // 50 × 0.24 = 12 points.
        const double size = std::max(1.0, (line.bottom - line.top) * scaleY);
        const double width = (w.right - w.left) * scaleX;
        // The width the glyphs would take unstretched; Tz scales them by width / natural percent
        // so the word spans exactly its box.
        const double natural = double(length) * size * kGlyphlessAdvance / 1000.0;
        const double x = w.left * scaleX;
        // The box bottom holds the descenders: the baseline sits a fifth above it.
        const double baseline = pageHeight - line.bottom * scaleY + size * 0.2;
        out += "/F1 " + number(size) + " Tf " + number(100.0 * width / natural) + " Tz 1 0 0 1 " +
               number(x) + " " + number(baseline) + " Tm <" + codes(w.text) + "> Tj\n";
    }
    return out + "ET\n";
}

void SearchablePdfWriter::addPage(const Picture& picture, const std::vector<PageWord>& words) {
    const EncodedImage image = encodePageImage(picture);
    double dpiX = resolution(picture.dpiX), dpiY = resolution(picture.dpiY);
    // Raising the resolution keeps each page side within kMaxPagePoints: a 72000-pixel side at 300
    // dpi would be 17280 points, so dpi becomes 72000 × 72 / 14400 = 360 and the side 14400
    // points.
    dpiX = std::max(dpiX, picture.width() * 72.0 / kMaxPagePoints);
    dpiY = std::max(dpiY, picture.height() * 72.0 / kMaxPagePoints);
    // Page size in points, 72 per inch: 2550 pixels at 300 dpi give 612 points.
    const double width = picture.width() * 72.0 / dpiX;
    const double height = picture.height() * 72.0 / dpiY;

    const int imageObject = pdf_.reserve();
    pdf_.stream(imageObject, image.dict, image.data);
    // The cm matrix stretches the unit-square image over the whole page; the text layer comes
    // after it so it lies on top.
    const std::string content =
        "q " + number(width) + " 0 0 " + number(height) + " 0 0 cm /Im0 Do Q\n" +
        (words.empty() ? std::string() : textLayer(words, 72.0 / dpiX, 72.0 / dpiY, height));
    const int contentObject = pdf_.reserve();
    pdf_.deflatedStream(contentObject, "", content);
    const int page = pdf_.reserve();
    pdf_.object(page, "<< /Type /Page /Parent " + std::to_string(pagesNode_) +
                          " 0 R /MediaBox [0 0 " + number(width) + " " + number(height) +
                          "] /Resources << /XObject << /Im0 " + std::to_string(imageObject) +
                          " 0 R >> /Font << /F1 " + std::to_string(font_) +
                          " 0 R >> >> /Contents " + std::to_string(contentObject) + " 0 R >>");
    pages_.push_back(page);
}

// Runs once all pages are in: the page list is complete only now, and the font's maps need every
// code handed out.
std::string SearchablePdfWriter::finish() {
    std::string kids;
    for (int p : pages_)
        kids += std::to_string(p) + " 0 R ";
    pdf_.object(catalog_, "<< /Type /Catalog /Pages " + std::to_string(pagesNode_) + " 0 R >>");
    pdf_.object(pagesNode_, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                std::to_string(pages_.size()) + " >>");

    // Every code draws the one glyph; the ToUnicode map says what it means.
    const int descendant = pdf_.reserve(), descriptor = pdf_.reserve(), program = pdf_.reserve(),
              toUnicode = pdf_.reserve(), cidToGid = pdf_.reserve();
    pdf_.object(font_, "<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding "
                       "/Identity-H /DescendantFonts [" +
                           std::to_string(descendant) + " 0 R] /ToUnicode " +
                           std::to_string(toUnicode) + " 0 R >>");
    pdf_.object(descendant,
                "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont /CIDSystemInfo "
                "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                    std::to_string(descriptor) + " 0 R /DW " + std::to_string(kGlyphlessAdvance) +
                    " /CIDToGIDMap " + std::to_string(cidToGid) + " 0 R >>");
    pdf_.object(descriptor, "<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox "
                            "[0 0 " +
                                std::to_string(kGlyphlessAdvance) +
                                " 1000] /ItalicAngle 0 /Ascent 1000 /Descent 0 /CapHeight 1000 "
                                "/StemV 80 /FontFile2 " +
                                std::to_string(program) + " 0 R >>");
    const std::string font = glyphlessFontProgram();
    pdf_.deflatedStream(program, "/Length1 " + std::to_string(font.size()), font);
    // Two bytes per code: code 0 maps to glyph 0, and every used code maps to glyph 1, the font
    // program's single glyph.
    std::string gids(2, '\0'); // code 0 is unused
    for (std::size_t i = 0; i < cids_.size(); ++i)
        gids += std::string("\0\1", 2);
    pdf_.deflatedStream(cidToGid, "", gids);

    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // cids_ is ordered by character while the map must list codes, so the pairs are flipped and
    // sorted by code.
    std::vector<std::pair<int, char32_t>> byCode;
    for (const auto& [c, code] : cids_)
        byCode.emplace_back(code, c);
    std::sort(byCode.begin(), byCode.end());
    // Example: 250 codes make blocks of 100, 100 and 50.
    for (std::size_t i = 0; i < byCode.size(); i += 100) { // at most 100 entries a block
        const std::size_t n = std::min<std::size_t>(100, byCode.size() - i);
        cmap += std::to_string(n) + " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k)
            cmap +=
                "<" + hex4(unsigned(byCode[k].first)) + "> <" + utf16Hex(byCode[k].second) + ">\n";
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    pdf_.deflatedStream(toUnicode, "", cmap);
    pdf_.object(info_, "<< /Producer (Quillmoor) >>");
    return pdf_.finish(catalog_, info_);
}

} // namespace qm::pdf
