/*
 * Builds a whole PDF file as one growing string. reserve() hands out object numbers, object() and
 * stream() append each object and record the byte offset where it starts, and finish() writes the
 * cross-reference table from those offsets and hands the string over. Objects may be written in
 * any order once reserved, but every reserved number must be written before finish().
 */
#include "image/pdf/PdfBuilder.h"

#include "base/Error.h"

#include <cmath>
#include <cstdio>
#include <zlib.h>

namespace qm::pdf {

namespace {
constexpr std::size_t kUnwritten = std::size_t(-1);
}

PdfBuilder::PdfBuilder() {
    // The binary comment tells transfer programs the file is not text.
    out_ = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
}

// Numbers start at 1 because entry 0 of the cross-reference table is the free-list head; the new
// vector size is the new number, so the first call gives 1.
int PdfBuilder::reserve() {
    offsets_.push_back(kUnwritten);
    return int(offsets_.size());
}

void PdfBuilder::object(int number, std::string_view body) {
    offsets_.at(std::size_t(number - 1)) = out_.size();
    out_ += std::to_string(number) + " 0 obj\n";
    out_ += body;
    out_ += "\nendobj\n";
}

void PdfBuilder::stream(int number, std::string_view dict, std::string_view data) {
    offsets_.at(std::size_t(number - 1)) = out_.size();
    out_ += std::to_string(number) + " 0 obj\n<< ";
    out_ += dict;
    out_ += " /Length " + std::to_string(data.size()) + " >>\nstream\n";
    out_ += data;
    out_ += "\nendstream\nendobj\n";
}

void PdfBuilder::deflatedStream(int number, std::string_view dict, std::string_view data) {
    stream(number, std::string(dict) + " /Filter /FlateDecode", deflate(data));
}

std::string PdfBuilder::finish(int root, int info) {
    const std::size_t xref = out_.size();
    out_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t offset : offsets_) {
        if (offset == kUnwritten)
            throw Error("PDF object reserved but never written");
        // Each entry must be exactly 20 bytes: ten-digit offset, five-digit generation, the type
        // letter and a two-character line end.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out_ += entry;
    }
    out_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " +
            std::to_string(root) + " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    // The buffer is moved out, so the builder holds no usable file afterwards and finish() is
    // meant to be called once.
    return std::move(out_);
}

std::string deflate(std::string_view data) {
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw Error("Cannot compress the PDF data");
    out.resize(size);
    return out;
}

std::string literalString(std::string_view text) {
    std::string out = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

// Example: 12.5 prints as "12.5000" and trims to "12.5"; 3.0 trims to "3"; -0.00001 prints as
// "-0.0000", trims to "-0" and comes back as "0".
std::string number(double value) {
    if (!std::isfinite(value))
        return "0";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.4f", value);
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

} // namespace qm::pdf
