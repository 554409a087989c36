/*
 * Tests the text encoding helpers: line-break normalisation, the system codec, the Windows-1252
 * single-byte codec with best-fit replacement, and the conversion of engine text. Engine text is
 * cut at the first NUL, decoded through a codec and, for pane text, given the requested line
 * breaks.
 */
#include "text/Encoding.h"

#include <gtest/gtest.h>

using namespace qm::text;

namespace {

// Wraps a C string as a QByteArray for the tables below; it stops at the first NUL, so no case
// here can contain a zero byte.
QByteArray bytes(const char* s) {
    return QByteArray(s);
}

} // namespace

TEST(LineBreaks, PlatformBreakIsLfOnLinux) {
#ifdef _WIN32
    EXPECT_EQ(kPlatformLineBreak, u"\r\n");
#else
    EXPECT_EQ(kPlatformLineBreak, u"\n");
#endif
}

TEST(LineBreaks, EveryKindBecomesTheGivenBreak) {
    struct Case {
        const char16_t* in;
        const char16_t* lf;
        const char16_t* crlf;
    };
    // LF, CR and CRLF each count as one break. "\n\r" is therefore two breaks, and "a\r\r\nb"
    // reads as a, CR, CRLF, b, giving "a\n\nb". Breaks at the very start or end are kept.
    const Case cases[] = {
        {u"", u"", u""},
        {u"a\nb", u"a\nb", u"a\r\nb"},
        {u"a\rb", u"a\nb", u"a\r\nb"},
        {u"a\r\nb", u"a\nb", u"a\r\nb"},
        {u"a\r\rb", u"a\n\nb", u"a\r\n\r\nb"},
        {u"a\n\rb", u"a\n\nb", u"a\r\n\r\nb"},
        {u"a\r\r\nb", u"a\n\nb", u"a\r\n\r\nb"},
        {u"\r\n", u"\n", u"\r\n"},
        {u"end\r", u"end\n", u"end\r\n"},
        {u"\nstart", u"\nstart", u"\r\nstart"},
        {u"no break", u"no break", u"no break"},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(normalizeLineBreaks(in, kLineBreakLf), QString::fromUtf16(c.lf))
            << in.toStdString();
        EXPECT_EQ(normalizeLineBreaks(in, kLineBreakCrLf), QString::fromUtf16(c.crlf))
            << in.toStdString();
    }
}

TEST(SystemCodec, IsUtf8OnLinux) {
#ifndef _WIN32
    // Mixes two- and three-byte UTF-8 sequences and a ligature, so the encoded result must match
    // toUtf8 byte for byte.
    const QString text = QString::fromUtf16(u"Grüße – ﬁne €");
    EXPECT_EQ(systemCodec().encode(text), text.toUtf8());
    EXPECT_EQ(systemCodec().decode(text.toUtf8()), text);
#endif
}

TEST(SystemCodec, RoundTripKeepsALeadingZeroWidthNoBreakSpace) {
    // Taken for a byte order mark, it used to vanish: a file name starting
    // with it named another file, and engine text lost its first character.
    const QString name = QStringView(u"\uFEFFscan.png").toString();
    // The size of 9 is one U+FEFF plus the eight characters of "scan.png", which proves the
    // character is present before the round trip.
    ASSERT_EQ(name.size(), 9);
    EXPECT_EQ(systemCodec().decode(systemCodec().encode(name)), name);
    EXPECT_EQ(fromEngineText(u"\uFEFF\u26D6 x"), QStringView(u"\uFEFF\u26D6 x").toString());
    // Bad and cut-off sequences still decode as replacements.
    const QByteArray bad("a\xFF\xC3(b\xE2\x82");
    EXPECT_EQ(systemCodec().decode(bad), QString::fromUtf8(bad));
}

TEST(Windows1252, EncodesTableBestFitAndDefault) {
    struct Case {
        const char16_t* in;
        QByteArray out;
    };
    // The cases step from direct table hits, through best-fit replacements, to '?' when nothing
    // fits. A surrogate pair yields a single '?'. The split literal "L\xf3" "dz" stops the hex
    // escape from absorbing the d.
    const Case cases[] = {
        {u"plain ASCII 123", bytes("plain ASCII 123")},
        {u"\u00e9\u00df\u00ff", bytes("\xe9\xdf\xff")},                     // Latin-1 half
        {u"\u20ac\u2013\u2014\u201c\u201d", bytes("\x80\x96\x97\x93\x94")}, // 0x80..0x9F
        {u"\u0151\u0100", bytes("oA")},        // decomposes to a base letter
        {u"\uff21\uff42", bytes("Ab")},        // fullwidth forms
        {u"\u2010\u2212\u2032", bytes("--'")}, // explicit look-alikes
        {u"\u0141\u00f3d\u017a", bytes("L\xf3"
                                       "dz")}, // stroke letter, acute z
        {u"\u4e2d", bytes("?")},               // nothing fits
        {u"\ufb01", bytes("?")},               // ligature: two letters, no fit
        {u"\U0001F600", bytes("?")},           // a surrogate pair is one char
        {u"\xd800x", bytes("?x")},             // a lone surrogate
    };
    const auto& codec = SingleByteCodec::windows1252();
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(codec.encode(in), c.out) << in.toStdString();
    }
}

TEST(Windows1252, DecodesEveryByteAndRoundTrips) {
    const auto& codec = SingleByteCodec::windows1252();
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    const QString decoded = codec.decode(all);
    ASSERT_EQ(decoded.size(), all.size());
    // The index is the byte minus one because the buffer starts at byte 1. 0x80 decodes to the
    // euro sign, while the unassigned 0x81 decodes to U+0081, which lets every byte encode back to
    // itself.
    EXPECT_EQ(decoded[0x80 - 1], QChar(0x20AC));
    EXPECT_EQ(decoded[0x81 - 1], QChar(0x0081));
    EXPECT_EQ(codec.encode(decoded), all);
}

TEST(EngineText, StopsAtNulAndNullIsEmpty) {
    EXPECT_EQ(fromEngineText(nullptr), QString());
    EXPECT_EQ(fromEngineText(u""), QString());
    // The array holds a NUL in the middle; fromEngineText reads only up to it.
    const char16_t withNul[] = u"before\0after";
    EXPECT_EQ(fromEngineText(withNul), QStringLiteral("before"));
}

TEST(EngineText, PassesThroughTheCodec) {
    const char16_t* engine = u"na\u00efve \u0151 \u4e2d";
    // With the 1252 codec, ï has a direct entry, ő falls back to o, and 中 becomes '?'.
    EXPECT_EQ(fromEngineText(engine, SingleByteCodec::windows1252()),
              QString::fromUtf16(u"na\u00efve o ?"));
#ifndef _WIN32
    EXPECT_EQ(fromEngineText(engine), QString::fromUtf16(engine));
#endif
}

TEST(EngineText, PaneTextHasPlatformBreaks) {
    // A mix of LF, CR and CRLF; every one of them becomes the break passed in.
    const char16_t* engine = u"one\ntwo\rthree\r\nfour";
    EXPECT_EQ(paneTextFromEngine(engine, systemCodec(), kLineBreakCrLf),
              QStringLiteral("one\r\ntwo\r\nthree\r\nfour"));
    EXPECT_EQ(paneTextFromEngine(engine, systemCodec(), kLineBreakLf),
              QStringLiteral("one\ntwo\nthree\nfour"));
}
