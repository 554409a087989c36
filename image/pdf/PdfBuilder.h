#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qm::pdf {

// Assembles a PDF file in memory: numbered objects appended as they come,
// then the cross-reference table and trailer. Knows nothing of pages.
class PdfBuilder {
public:
    PdfBuilder();

    // A new object number, to be written later with object() or stream().
    int reserve();
    // Writes object `number` with the given body ("<< ... >>", "[ ... ]", ...).
    void object(int number, std::string_view body);
    // Writes a stream object; `dict` holds the entries without /Length.
    void stream(int number, std::string_view dict, std::string_view data);
    // Deflates `data` and writes it as a stream with /FlateDecode added.
    void deflatedStream(int number, std::string_view dict, std::string_view data);

    // Closes the file: cross-reference table and trailer naming `root` and
    // `info`. Every reserved object must have been written.
    std::string finish(int root, int info);

private:
    std::string out_;
    std::vector<std::size_t> offsets_; // by object number - 1; npos: not written yet
};

// zlib's deflate of `data` (PDF's /FlateDecode).
std::string deflate(std::string_view data);

// A PDF literal string "( ... )" with the delimiters and backslash escaped.
std::string literalString(std::string_view text);

// A number with at most four decimals and no exponent, as PDF wants.
std::string number(double value);

} // namespace qm::pdf
