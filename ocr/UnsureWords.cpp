/*
 * Turns the engine's per-word results into pane ranges of unsure words. recognizedWords fetches
 * the words through the optional interface, and unsureRanges maps each unsure word's engine offset
 * to a pane position.
 */
#include "ocr/UnsureWords.h"

namespace qm::ocr {

std::vector<iev::RecognizedWord> recognizedWords(iev::RecognizedText& text) {
    std::vector<iev::RecognizedWord> out;
    iev::ComPtr<iev::RecognizedWords> words;
    if (text.QueryInterface(iev::kIidRecognizedWords, reinterpret_cast<void**>(words.put())) !=
            iev::kOk ||
        !words)
        return out;
    std::int32_t count = 0;
    if (iev::failed(words->GetWordCount(&count)) || count < 0)
        return out;
    for (std::int32_t i = 0; i < count; ++i) {
        iev::RecognizedWord w{};
        // One failing word drops every word read so far, so the pane is never marked from a
        // partial list.
        if (iev::failed(words->GetWord(i, &w)))
            return {};
        out.push_back(w);
    }
    return out;
}

std::vector<text::TextRange> unsureRanges(const char16_t* engineText,
                                          const std::vector<iev::RecognizedWord>& words,
                                          QStringView lineBreak) {
    std::vector<text::TextRange> out;
    if (!engineText)
        return out;
    // Pane position of every engine position up to the end of the text.
    std::vector<int> at;
    int pane = 0;
    for (const char16_t* p = engineText; *p; ++p) {
        at.push_back(pane);
        if (*p == u'\r' && p[1] == u'\n') {
            at.push_back(pane);
            ++p;
            pane += int(lineBreak.size());
        } else if (*p == u'\r' || *p == u'\n') {
            pane += int(lineBreak.size());
        } else {
            ++pane;
        }
    }
    at.push_back(pane);
    const auto end = std::int64_t(at.size()) - 1;
    for (const iev::RecognizedWord& w : words) {
        if (w.confidence >= kUnsureConfidence || w.textOffset < 0 || !w.text)
            continue;
        std::int64_t length = 0;
        while (w.text[length])
            ++length;
        const std::int64_t last = std::int64_t(w.textOffset) + length;
        // In that text, word "b" at offset 3 gives the range {2, 1}.
        if (length == 0 || last > end)
            continue;
        out.push_back(
            {at[std::size_t(w.textOffset)], at[std::size_t(last)] - at[std::size_t(w.textOffset)]});
    }
    return out;
}

} // namespace qm::ocr
