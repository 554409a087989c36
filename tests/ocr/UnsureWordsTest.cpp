// Unsure words of a recognition as ranges of the pane text.
#include "ocr/UnsureWords.h"
#include "text/Encoding.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

iev::RecognizedWord word(const char16_t* text, std::int32_t offset, float confidence) {
    iev::RecognizedWord w{};
    w.text = text;
    w.textOffset = offset;
    w.confidence = confidence;
    return w;
}

TEST(UnsureWords, RangesFollowThePaneLineBreaks) {
    // "sure" and "m0st" on the first line; "w0rd" after a CR LF, "end" after a lone LF.
    const char16_t* engine = u"sure m0st\r\nw0rd\nend";
    const std::vector<iev::RecognizedWord> words = {
        word(u"sure", 0, 95), word(u"m0st", 5, 40),  word(u"w0rd", 11, 59.9f),
        word(u"end", 16, 20), word(u"gone", -1, 10), word(u"past", 30, 10),
    };
    struct Case {
        QStringView lineBreak;
        std::vector<text::TextRange> want;
    } cases[] = {
        {text::kLineBreakLf, {{5, 4}, {10, 4}, {15, 3}}},
        {text::kLineBreakCrLf, {{5, 4}, {11, 4}, {17, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineBreak.size());
        EXPECT_EQ(ocr::unsureRanges(engine, words, c.lineBreak), c.want);
        // The ranges land on the words of the pane text.
        const QString pane = text::paneTextFromEngine(engine, text::systemCodec(), c.lineBreak);
        EXPECT_EQ(pane.mid(c.want[1].start, c.want[1].length), "w0rd");
        EXPECT_EQ(pane.mid(c.want[2].start, c.want[2].length), "end");
    }
    EXPECT_TRUE(ocr::unsureRanges(nullptr, words, text::kLineBreakLf).empty());
}

} // namespace
} // namespace qm
