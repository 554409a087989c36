#pragma once

// Text at the edges of the application: the platform line break, the
// system's 8-bit text encoding and the conversion of the engine's UTF-16
// result into pane text. Everything takes the line break and the codec as
// parameters (defaulting to the platform's) so both variants stay testable.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <span>
#include <utility>

namespace qm::text {

inline constexpr QStringView kLineBreakLf{u"\n"};
inline constexpr QStringView kLineBreakCrLf{u"\r\n"};

// The line break between the pane's lines, in saved files and in the export.
#ifdef _WIN32
inline constexpr QStringView kPlatformLineBreak = kLineBreakCrLf;
#else
inline constexpr QStringView kPlatformLineBreak = kLineBreakLf;
#endif

// An 8-bit text encoding: what files and other programs get from us.
class TextCodec8 {
public:
    virtual ~TextCodec8() = default;
    // Characters the encoding lacks become a best-fit character or the
    // encoding's default character; never fails.
    virtual QByteArray encode(QStringView text) const = 0;
    virtual QString decode(QByteArrayView bytes) const = 0;
    virtual QString name() const = 0;
};

// The system's 8-bit encoding (Qt's local 8-bit): UTF-8 on Linux, the ANSI
// code page on Windows. Lives for the whole process.
const TextCodec8& systemCodec();

// A single-byte code page given as the characters of bytes 0x80..0xFF (bytes
// below 0x80 are ASCII). A character outside the table is written as its
// best fit (an explicit pair, else the base letter of its decomposition) or
// else as the default character.
class SingleByteCodec final : public TextCodec8 {
public:
    using HighHalf = std::array<char16_t, 128>;
    using BestFit = std::pair<char16_t, char>;

    SingleByteCodec(QString name, const HighHalf& high, std::span<const BestFit> bestFit,
                    char defaultChar = '?');

    // Windows-1252, the Western European ANSI code page.
    static const SingleByteCodec& windows1252();

    QByteArray encode(QStringView text) const override;
    QString decode(QByteArrayView bytes) const override;
    QString name() const override { return name_; }

private:
    bool encodeChar(char32_t c, char& out) const;

    QString name_;
    HighHalf high_;
    std::span<const BestFit> bestFit_;
    char defaultChar_;
};

// Every line break (CR LF, lone CR, lone LF) becomes lineBreak.
QString normalizeLineBreaks(QStringView text, QStringView lineBreak = kPlatformLineBreak);

// The engine's UTF-16 text up to its first NUL (null pointer = empty), passed
// through the 8-bit encoding the pane text is kept in, so a character the
// encoding lacks arrives as its best fit or the default character.
QString fromEngineText(const char16_t* text, const TextCodec8& codec = systemCodec());

// fromEngineText with every line break turned into the platform's: what the
// recognition puts into the pane.
QString paneTextFromEngine(const char16_t* text, const TextCodec8& codec = systemCodec(),
                           QStringView lineBreak = kPlatformLineBreak);

} // namespace qm::text
