/*
 * Provides the 8-bit codecs and the path that engine output takes to become pane text. systemCodec
 * hands out one process-wide LocalCodec built on Qt's system encoding. SingleByteCodec encodes by
 * trying its high-half table, then its explicit best-fit pairs, then a decomposition to a base
 * character, and finally a default character; it decodes by table lookup alone. fromEngineText
 * round-trips the engine's UTF-16 through a codec, so the result holds only what that encoding can
 * represent. paneTextFromEngine then rewrites every line break.
 */
#include "text/Encoding.h"

#include <QChar>
#include <QList>
#include <QStringDecoder>

#include <string_view>

namespace qm::text {

namespace {

class LocalCodec final : public TextCodec8 {
public:
    // Delegates to Qt's local 8-bit conversion, so the system encoding decides which characters
    // survive.
    QByteArray encode(QStringView text) const override { return text.toLocal8Bit(); }
    // A leading U+FEFF is text that went out through encode(), not a byte
    // order mark to drop: names and engine results must come back unchanged.
    QString decode(QByteArrayView bytes) const override {
        // Stateless keeps no partial sequence from one call to the next, so each decode stands on
        // its own.
        QStringDecoder decoder(QStringConverter::System,
                               QStringConverter::Flag::Stateless |
                                   QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    QString name() const override { return QStringLiteral("System"); }
};

// Bytes 0x80..0xFF of Windows-1252; the five unassigned bytes map to the C1
// control of the same value, as Windows itself does.
constexpr SingleByteCodec::HighHalf kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF, // F8
};

// Look-alikes that decomposition does not find: dashes, quotes, spaces and
// symbols that OCR engines like to produce.
constexpr SingleByteCodec::BestFit kWindows1252BestFit[] = {
    {0x0110, 'D'},        {0x0111, 'd'},        {0x0126, 'H'},        {0x0127, 'h'},
    {0x0131, 'i'},        {0x0141, 'L'},        {0x0142, 'l'},        {0x0166, 'T'},
    {0x0167, 't'},        {0x0180, 'b'},        {0x0189, char(0xD0)}, {0x0191, char(0x83)},
    {0x0197, 'I'},        {0x019A, 'l'},        {0x01B5, 'Z'},        {0x01B6, 'z'},
    {0x01C0, '|'},        {0x01C3, '!'},        {0x0261, 'g'},        {0x02B9, '\''},
    {0x02BA, '"'},        {0x02BC, '\''},       {0x02C4, '^'},        {0x02C8, '\''},
    {0x02CB, '`'},        {0x02CD, '_'},        {0x02DA, char(0xB0)}, {0x0300, '`'},
    {0x0302, '^'},        {0x0303, '~'},        {0x030E, '"'},        {0x0331, '_'},
    {0x0332, '_'},        {0x2000, ' '},        {0x2001, ' '},        {0x2002, ' '},
    {0x2003, ' '},        {0x2004, ' '},        {0x2005, ' '},        {0x2006, ' '},
    {0x2007, ' '},        {0x2008, ' '},        {0x2009, ' '},        {0x200A, ' '},
    {0x2010, '-'},        {0x2011, '-'},        {0x2012, '-'},        {0x2015, char(0x97)},
    {0x2017, '='},        {0x201B, '\''},       {0x201F, '"'},        {0x2024, char(0xB7)},
    {0x2027, char(0xB7)}, {0x202F, ' '},        {0x2032, '\''},       {0x2033, '"'},
    {0x2035, '`'},        {0x2044, '/'},        {0x205F, ' '},        {0x2122, char(0x99)},
    {0x2190, '<'},        {0x2192, '>'},        {0x2194, '-'},        {0x2205, char(0xD8)},
    {0x2212, '-'},        {0x2215, '/'},        {0x2216, '\\'},       {0x2217, '*'},
    {0x2219, char(0xB7)}, {0x221A, 'v'},        {0x221E, '8'},        {0x2223, '|'},
    {0x2229, 'n'},        {0x2236, ':'},        {0x223C, '~'},        {0x2248, '~'},
    {0x2261, '='},        {0x2264, '='},        {0x2265, '='},        {0x2302, char(0xA6)},
    {0x2500, '-'},        {0x2502, char(0xA6)}, {0x250C, '+'},        {0x2510, '+'},
    {0x2514, '+'},        {0x2518, '+'},        {0x251C, '+'},        {0x2524, '+'},
    {0x252C, '-'},        {0x2534, '-'},        {0x253C, '+'},        {0x2550, '-'},
    {0x2551, char(0xA6)}, {0x2580, char(0xAF)}, {0x2584, '_'},        {0x2588, char(0xA6)},
    {0x258C, char(0xA6)}, {0x2590, char(0xA6)}, {0x25A0, char(0xA6)}, {0x25CB, 'o'},
    {0x25CF, char(0x95)}, {0x2713, char(0xD6)}, {0x3000, ' '},        {0x3008, '<'},
    {0x3009, '>'},        {0xFEFF, ' '},
};

// Follows decompositions down to a single base character: "é" to "e",
// fullwidth "Ａ" to "A", "Ǻ" to "Å". Ligatures like "ﬁ" decompose to more than
// one base character and get no best fit.
char32_t baseCharacter(char32_t c) {
    // The walk is capped at four steps. Each step replaces c by the first code point of its
    // decomposition.
    for (int depth = 0; depth < 4; ++depth) {
        const QString d = QChar::decomposition(c);
        if (d.isEmpty())
            break;
        // toUcs4 joins surrogate pairs, so a decomposition to a supplementary character is seen as
        // one code point.
        const QList<uint> cps = d.toUcs4();
        if (cps.isEmpty())
            break;
        // Only combining marks may follow the first code point. Anything else means there is no
        // single base, and the character reached so far is returned. On the first step that is the
        // input itself, which encode then treats as having no base.
        for (qsizetype i = 1; i < cps.size(); ++i) {
            if (!QChar::isMark(cps[i]))
                return c;
        }
        // A decomposition that starts with c itself would otherwise repeat without progress.
        if (cps.front() == c)
            break;
        c = cps.front();
    }
    return c;
}

} // namespace

const TextCodec8& systemCodec() {
    // A function-local static is built once, on first use, with thread-safe initialisation, so the
    // returned reference stays valid for the process.
    static const LocalCodec codec;
    return codec;
}

// high is copied into the member array, but bestFit is kept only as a span. The pairs' array must
// therefore outlive the codec, as the static table used by windows1252 does.
SingleByteCodec::SingleByteCodec(QString name, const HighHalf& high,
                                 std::span<const BestFit> bestFit, char defaultChar)
    : name_(std::move(name)), high_(high), bestFit_(bestFit), defaultChar_(defaultChar) {}

const SingleByteCodec& SingleByteCodec::windows1252() {
    static const SingleByteCodec codec(QStringLiteral("Windows-1252"), kWindows1252High,
                                       kWindows1252BestFit);
    return codec;
}

bool SingleByteCodec::encodeChar(char32_t c, char& out) const {
    // Code points below 0x80 are their own byte.
    if (c < 0x80) {
        out = static_cast<char>(c);
        return true;
    }
    // Linear search of the high half: the byte 0x80 + i is the one whose entry equals c. A code
    // point above 0xFFFF can never match a char16_t entry.
    for (int i = 0; i < 128; ++i) {
        if (high_[i] == c) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

QByteArray SingleByteCodec::encode(QStringView text) const {
    QByteArray out;
    // One byte per UTF-16 unit is an upper bound, since a surrogate pair yields a single byte.
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A well-formed surrogate pair becomes one code point and consumes two units. A lone
        // surrogate is looked up as it stands.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        char b = 0;
        if (encodeChar(c, b)) {
            out.append(b);
            continue;
        }
        bool found = false;
        // Explicit pairs are tried before decomposition, and the first pair whose source matches
        // wins.
        for (const auto& [from, to] : bestFit_) {
            if (from == c) {
                out.append(to);
                found = true;
                break;
            }
        }
        if (!found) {
            const char32_t base = baseCharacter(c);
            // The base must differ from c, or a character with no decomposition would be looked up
            // again for nothing. For example, a character with no table entry, no pair and no
            // decomposition is written as defaultChar_, which is '?' unless the constructor was
            // given another.
            found = base != c && encodeChar(base, b);
            out.append(found ? b : defaultChar_);
        }
    }
    return out;
}

QString SingleByteCodec::decode(QByteArrayView bytes) const {
    // Each byte becomes exactly one UTF-16 unit, so the string is sized up front and filled
    // through a raw pointer.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *dst++ = QChar(b < 0x80 ? char16_t(b) : high_[b - 0x80]);
    }
    return out;
}

QString normalizeLineBreaks(QStringView text, QStringView lineBreak) {
    QString out;
    // The extra sixteenth allows for breaks that grow, such as LF to CR LF. Beyond that the string
    // grows on demand.
    out.reserve(text.size() + text.size() / 16);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // Copies the run of ordinary characters before the break, then the replacement break.
        out.append(text.mid(runStart, i - runStart));
        out.append(lineBreak);
        // CR followed by LF is one break, so the LF is skipped, while LF followed by CR counts as
        // two. For example, "a\r\nb\rc\n" with an LF line break gives "a\nb\nc\n".
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        runStart = i + 1;
    }
    // Appends the tail after the last break; text with no breaks is copied whole.
    out.append(text.mid(runStart));
    return out;
}

QString fromEngineText(const char16_t* text, const TextCodec8& codec) {
    if (!text)
        return {};
    // The string_view stops at the first NUL, which fixes the length.
    const std::u16string_view view(text);
    const QStringView utf16(view.data(), qsizetype(view.size()));
    // Encoding and then decoding turns every character the codec lacks into its best fit or
    // default character, so the result equals what the codec's bytes read back as.
    return codec.decode(codec.encode(utf16));
}

QString paneTextFromEngine(const char16_t* text, const TextCodec8& codec, QStringView lineBreak) {
    return normalizeLineBreaks(fromEngineText(text, codec), lineBreak);
}

} // namespace qm::text
