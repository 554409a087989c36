/*
 * Turns metafile text into UTF-16 and UTF-8. Single bytes go through fromCp1252, where only 0x80
 * to 0x9F use the lookup table and every other byte keeps its own value as a code unit. UTF-16
 * text is read as little-endian units, optionally stopping at NUL. toUtf8 encodes the units and
 * joins surrogate pairs.
 */
#pragma once

// Text as metafiles store it: 8-bit strings in the Windows Western code page
// (the common case), UTF-16 in EMF's wide records.
#include "image/formats/ByteReader.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

namespace qm::metafile {

inline char16_t fromCp1252(std::uint8_t c) {
    static const char16_t high[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    // Bytes below 0x80 and from 0xA0 up map to the same number, so 0x41 gives U+0041 and 0xE9
    // gives U+00E9; only the 32 bytes in between index the table.
    return c >= 0x80 && c < 0xA0 ? high[c - 0x80] : char16_t(c);
}

inline std::u16string ansiText(std::span<const std::uint8_t> bytes) {
    std::u16string s;
    s.reserve(bytes.size());
    for (std::uint8_t c : bytes)
        s.push_back(fromCp1252(c));
    return s;
}

inline std::string toUtf8(std::u16string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t c = s[i];
        // A high surrogate followed by a low one becomes one code point, written as four bytes:
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate becomes
        // U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 63));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 63));
            out += char(0x80 | (c & 63));
        } else {
            out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 63));
            out += char(0x80 | ((c >> 6) & 63)), out += char(0x80 | (c & 63));
        }
    }
    return out;
}

// A face name: up to the first NUL.
inline std::string ansiFaceName(std::span<const std::uint8_t> bytes) {
    std::u16string s;
    for (std::uint8_t c : bytes) {
        if (c == 0)
            break;
        s.push_back(fromCp1252(c));
    }
    return toUtf8(s);
}

inline std::u16string utf16Text(std::span<const std::uint8_t> bytes, std::size_t chars,
                                bool stopAtNul) {
    std::u16string s;
    const ByteReader in(bytes);
    // Only whole 16-bit units inside the bytes are read, so a trailing odd byte is dropped and an
    // over-large count cannot read past the span.
    chars = std::min(chars, bytes.size() / 2);
    for (std::size_t i = 0; i < chars; ++i) {
        const char16_t c = char16_t(in.u16leAt(2 * i));
        if (stopAtNul && c == 0)
            break;
        s.push_back(c);
    }
    return s;
}

} // namespace qm::metafile
