// Fuzz target for the pane text conversions: engine text through the 8-bit
// codecs, the codecs both ways, line break normalising and joining.
//
// Input: [0] low 2 bits: length n of an extra line break to join with; then
// n UTF-16LE code units of that break; then the text as UTF-16LE code units
// (lone surrogates and NULs included; an odd last byte is dropped). The bytes
// after the first one are also decoded as they are, as 8-bit text.
//
// Every result is checked against what must hold for any input; a failed
// check aborts with a message.
#include "text/Encoding.h"
#include "text/PaneCommands.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using qm::text::TextCodec8;

[[noreturn]] void fail(const char* what, QStringView text) {
    std::fprintf(stderr, "text check failed: %s\n  input (%lld units):", what,
                 static_cast<long long>(text.size()));
    for (qsizetype i = 0; i < std::min<qsizetype>(text.size(), 64); ++i)
        std::fprintf(stderr, " %04x", unsigned(text[i].unicode()));
    std::fprintf(stderr, "\n");
    std::abort();
}

void check(bool ok, const char* what, QStringView text) {
    if (!ok)
        fail(what, text);
}

bool hasLoneSurrogate(QStringView s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

// Characters, a surrogate pair counting as one and a lone surrogate as one.
qsizetype codePoints(QStringView s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++n)
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
    return n;
}

QString withoutBreaks(QStringView s) {
    QString out;
    for (const QChar c : s)
        if (c != u'\r' && c != u'\n')
            out.append(c);
    return out;
}

void checkNormalized(QStringView in, QStringView lineBreak) {
    const QString once = qm::text::normalizeLineBreaks(in, lineBreak);
    check(qm::text::normalizeLineBreaks(once, lineBreak) == once, "normalising is not idempotent",
          in);
    check(withoutBreaks(once) == withoutBreaks(in), "normalising changed more than breaks", in);
    // Every CR LF, lone CR and lone LF is one break.
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n')
            ++i;
        if (in[i] == u'\r' || in[i] == u'\n')
            ++breaks;
    }
    const qsizetype plain = in.size() - in.count(u'\r') - in.count(u'\n');
    check(once.size() == plain + breaks * lineBreak.size(), "normalised length", in);
    for (qsizetype i = 0; i < once.size(); ++i) {
        if (lineBreak == qm::text::kLineBreakLf) {
            check(once[i] != u'\r', "CR left where the break is LF", in);
        } else {
            if (once[i] == u'\r')
                check(i + 1 < once.size() && once[i + 1] == u'\n', "lone CR left", in);
            if (once[i] == u'\n')
                check(i > 0 && once[i - 1] == u'\r', "lone LF left", in);
        }
    }
    // The pane's Remove Line Breaks on normalised text leaves no break at all.
    const QString joined = qm::text::joinLines(once, lineBreak);
    check(!joined.contains(u'\r') && !joined.contains(u'\n'), "break left after joining", in);
    check(joined.size() == once.size() - breaks * (lineBreak.size() - 1), "joined length", in);
}

void checkJoin(QStringView in, QStringView lineBreak) {
    const QString joined = qm::text::joinLines(in, lineBreak);
    if (lineBreak.isEmpty()) {
        check(joined == in, "joining on an empty break changed the text", in);
        return;
    }
    if (lineBreak.contains(u' '))
        return; // the blank that replaces a break may then complete another one
    check(!joined.contains(lineBreak), "line break left after joining", in);
    // k breaks became k blanks: each took lineBreak.size() units and left one.
    const qsizetype k = joined.count(u' ') - in.count(u' ');
    check(k >= 0 && joined.size() == in.size() - k * (lineBreak.size() - 1), "joined length", in);
    if (lineBreak.size() == 1) {
        QString expected = in.toString();
        expected.replace(lineBreak[0], u' ');
        check(joined == expected, "joining a one-unit break", in);
    }
}

void checkCodec(const TextCodec8& codec, bool singleByte, QStringView text, QByteArrayView bytes,
                const QString& repertoire) {
    const QByteArray encoded = codec.encode(text);
    const QString back = codec.decode(encoded);
    if (singleByte) {
        check(encoded.size() == codePoints(text), "one byte per character", text);
        check(back.size() == encoded.size(), "one character per byte", text);
        for (const QChar c : back)
            check(c.unicode() < 0x80 || repertoire.contains(c), "character outside the code page",
                  text);
        // Bytes to text and back is lossless for any bytes.
        const QString decoded = codec.decode(bytes);
        check(decoded.size() == bytes.size(), "decoded length", decoded);
        check(codec.encode(decoded) == bytes, "bytes do not survive decode and encode", decoded);
        // Text the code page holds survives encode and decode.
        bool representable = true;
        for (const QChar c : text)
            representable = representable && (c.unicode() < 0x80 || repertoire.contains(c));
        if (representable)
            check(back == text, "representable text changed by encode and decode", text);
    } else {
        if (!hasLoneSurrogate(text))
            check(back == text, "valid text changed by the system encoding", text);
        (void)codec.decode(bytes); // any bytes: no crash
    }
    // What came through once comes through unchanged.
    check(!hasLoneSurrogate(back), "lone surrogate after decoding", text);
    check(codec.decode(codec.encode(back)) == back, "encode and decode not idempotent", text);
}

void checkEngineText(const TextCodec8& codec, const std::vector<char16_t>& units) {
    std::vector<char16_t> z(units);
    z.push_back(0);
    const auto nul = std::find(units.begin(), units.end(), u'\0');
    const QStringView prefix(units.data(), qsizetype(nul - units.begin()));

    check(qm::text::fromEngineText(nullptr, codec).isEmpty(), "text for a null pointer", prefix);
    const QString text = qm::text::fromEngineText(z.data(), codec);
    check(text == codec.decode(codec.encode(prefix)), "engine text is not the codec round trip",
          prefix);
    check(!text.contains(QChar(u'\0')), "NUL in engine text", prefix);
    for (const QStringView lineBreak : {qm::text::kLineBreakLf, qm::text::kLineBreakCrLf}) {
        const QString pane = qm::text::paneTextFromEngine(z.data(), codec, lineBreak);
        check(pane == qm::text::normalizeLineBreaks(text, lineBreak),
              "pane text is not the normalised engine text", prefix);
    }
    check(qm::text::paneTextFromEngine(z.data(), codec) ==
              qm::text::normalizeLineBreaks(text, qm::text::kPlatformLineBreak),
          "pane text without a platform break", prefix);
}

void runOne(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return;
    static const QString windows1252High = [] {
        QByteArray high;
        for (int b = 0x80; b <= 0xFF; ++b)
            high.append(char(b));
        return qm::text::SingleByteCodec::windows1252().decode(high);
    }();

    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    std::vector<char16_t> units;
    for (std::size_t i = 1; i + 1 < size; i += 2)
        units.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    const std::size_t breakUnits = std::min<std::size_t>(data[0] & 3, units.size());
    const QString extraBreak = QString::fromUtf16(units.data(), qsizetype(breakUnits));
    const QStringView text(units.data() + breakUnits, qsizetype(units.size() - breakUnits));

    checkEngineText(qm::text::systemCodec(), units);
    checkEngineText(qm::text::SingleByteCodec::windows1252(), units);
    checkCodec(qm::text::systemCodec(), false, text, bytes, {});
    checkCodec(qm::text::SingleByteCodec::windows1252(), true, text, bytes, windows1252High);
    for (const QStringView lineBreak : {qm::text::kLineBreakLf, qm::text::kLineBreakCrLf}) {
        checkNormalized(text, lineBreak);
        checkJoin(text, lineBreak);
    }
    checkJoin(text, extraBreak);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    runOne(data, size);
    return 0;
}
