#pragma once

#include "image/Picture.h"
#include "image/pdf/PdfBuilder.h"

#include <map>
#include <string>
#include <vector>

namespace qm::pdf {

// A recognised word: its text and its box in the page picture's pixels
// (right and bottom exclusive), with the line it belongs to.
struct PageWord {
    std::u16string text;
    int left = 0, top = 0, right = 0, bottom = 0;
    int line = 0; // words of one line share a baseline
};

// Writes a searchable PDF: one page per picture, showing the picture at its
// own resolution, with the recognised words laid over their places as
// invisible text, so viewers can search and select them and text
// extraction gets them back in order. Pages are encoded as they are added;
// only the encoded file is kept.
class SearchablePdfWriter {
public:
    SearchablePdfWriter();

    // `words` in reading order. A picture without resolution is taken as
    // 300 dpi. Throws qm::Error for an empty picture.
    void addPage(const Picture& picture, const std::vector<PageWord>& words);
    int pageCount() const { return int(pages_.size()); }

    // The whole file. The writer is spent afterwards.
    std::string finish();

private:
    std::string textLayer(const std::vector<PageWord>& words, double scaleX, double scaleY,
                          double pageHeight);
    std::string codes(const std::u16string& text);

    PdfBuilder pdf_;
    int catalog_, pagesNode_, font_, info_;
    std::vector<int> pages_;
    std::map<char32_t, int> cids_; // character -> its code in the font, from 1
};

} // namespace qm::pdf
