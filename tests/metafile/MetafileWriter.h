#pragma once

// Tiny writers of WMF and EMF files for the tests: records go in as fields,
// the writer adds sizes, headers and the end record.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace qm::testing {

inline void put16(std::vector<std::uint8_t>& b, int v) {
    b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& b, std::int64_t v) {
    put16(b, int(v & 0xffff)), put16(b, int((v >> 16) & 0xffff));
}

// A 24-bit bottom-up DIB (BITMAPINFOHEADER then rows), rows given top first as RGB.
inline std::vector<std::uint8_t> dib24(int w, int h,
                                       const std::vector<std::uint32_t>& rgbTopFirst) {
    std::vector<std::uint8_t> b;
    put32(b, 40), put32(b, w), put32(b, h), put16(b, 1), put16(b, 24);
    put32(b, 0), put32(b, 0), put32(b, 0), put32(b, 0), put32(b, 0), put32(b, 0);
    const int stride = (w * 3 + 3) / 4 * 4;
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = rgbTopFirst[std::size_t(y * w + x)];
            b.push_back(std::uint8_t(c)), b.push_back(std::uint8_t(c >> 8)),
                b.push_back(std::uint8_t(c >> 16)); // B, G, R
        }
        for (int p = w * 3; p < stride; ++p)
            b.push_back(0);
    }
    return b;
}

class WmfWriter {
public:
    // Parameters as 16-bit words in file order; `extra` bytes follow (padded to a word).
    WmfWriter& rec(int function, std::initializer_list<int> words,
                   std::vector<std::uint8_t> extra = {}) {
        if (extra.size() % 2)
            extra.push_back(0);
        put32(body_, std::int64_t(3 + words.size() + extra.size() / 2));
        put16(body_, function);
        for (int w : words)
            put16(body_, w);
        body_.insert(body_.end(), extra.begin(), extra.end());
        return *this;
    }
    // A colour as its two words.
    static int lo(std::uint32_t rgb) { return int(((rgb >> 16) & 0xff) | (rgb & 0xff00)); }
    static int hi(std::uint32_t rgb) { return int(rgb & 0xff); }

    // objects: size of the object table. placeable: with the Aldus header.
    std::vector<std::uint8_t> file(int objects, bool placeable, int left = 0, int top = 0,
                                   int right = 0, int bottom = 0, int inch = 1440,
                                   bool withEof = true) const {
        std::vector<std::uint8_t> out;
        if (placeable) {
            put32(out, 0x9AC6CDD7), put16(out, 0);
            put16(out, left), put16(out, top), put16(out, right), put16(out, bottom);
            put16(out, inch), put32(out, 0), put16(out, 0);
        }
        const std::size_t words = 9 + body_.size() / 2 + (withEof ? 3 : 0);
        put16(out, 1), put16(out, 9), put16(out, 0x300), put32(out, std::int64_t(words));
        put16(out, objects), put32(out, 0), put16(out, 0);
        out.insert(out.end(), body_.begin(), body_.end());
        if (withEof)
            put32(out, 3), put16(out, 0);
        return out;
    }

private:
    std::vector<std::uint8_t> body_;
};

class EmfWriter {
public:
    // 32-bit fields after the record's type and size; `extra` bytes follow.
    EmfWriter& rec(std::uint32_t type, std::initializer_list<std::int64_t> fields,
                   std::vector<std::uint8_t> extra = {}) {
        while (extra.size() % 4)
            extra.push_back(0);
        put32(body_, type);
        put32(body_, std::int64_t(8 + fields.size() * 4 + extra.size()));
        for (std::int64_t f : fields)
            put32(body_, f);
        body_.insert(body_.end(), extra.begin(), extra.end());
        return *this;
    }
    static std::int64_t color(std::uint32_t rgb) { // COLORREF: R, G, B bytes
        return ((rgb >> 16) & 0xff) | (rgb & 0xff00) | ((rgb & 0xff) << 16);
    }
    static std::int64_t f32(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return u;
    }

    // A wide text record: reference point, options, opaque box, optional advances.
    EmfWriter& text(int x, int y, const std::u16string& s, std::vector<int> dx = {},
                    int options = 0) {
        std::vector<std::uint8_t> extra;
        for (char16_t c : s)
            put16(extra, c);
        while (extra.size() % 4)
            extra.push_back(0);
        const std::int64_t offString = 76, offDx = dx.empty() ? 0 : 76 + std::int64_t(extra.size());
        for (int d : dx)
            put32(extra, d);
        return rec(84,
                   {0, 0, -1, -1, 1, f32(1), f32(1), x, y, std::int64_t(s.size()), offString,
                    options, 0, 0, 0, 0, offDx},
                   extra);
    }

    // frame in 0.01 mm; reference device in pixels and millimetres (by default
    // 960 dpi, so device units are ten times the picture's 96 dpi pixels).
    std::vector<std::uint8_t> file(int left, int top, int right, int bottom, int devW = 9600,
                                   int devH = 9600, int mmW = 254, int mmH = 254,
                                   bool withEof = true) const {
        std::vector<std::uint8_t> out;
        const std::size_t total = 88 + body_.size() + (withEof ? 20 : 0);
        put32(out, 1), put32(out, 88);
        put32(out, 0), put32(out, 0), put32(out, devW), put32(out, devH); // bounds
        put32(out, left), put32(out, top), put32(out, right), put32(out, bottom);
        put32(out, 0x464D4520), put32(out, 0x10000), put32(out, std::int64_t(total));
        put32(out, 0), put16(out, 8), put16(out, 0), put32(out, 0), put32(out, 0), put32(out, 0);
        put32(out, devW), put32(out, devH), put32(out, mmW), put32(out, mmH);
        out.insert(out.end(), body_.begin(), body_.end());
        if (withEof)
            put32(out, 14), put32(out, 20), put32(out, 0), put32(out, 16), put32(out, 20);
        return out;
    }

private:
    std::vector<std::uint8_t> body_;
};

} // namespace qm::testing
