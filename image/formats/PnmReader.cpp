// Netpbm pictures, our own reader: PBM, PGM and PPM in plain (P1..P3) and raw
// (P4..P6) form, and PAM (P7). Keeps the precision of the file:
//   PBM, and PGM/PAM with maxval 1       -> Bw1 (PBM's 1 = black is inverted)
//   PGM maxval 2..255                    -> Gray8, scaled to 0..255
//   PGM maxval 256..65535                -> Gray16, scaled to 0..65535
//   PPM likewise                         -> Rgb24 or Rgb48
//   PAM CMYK                             -> Cmyk32; a PAM alpha sample goes to the alpha plane
// The header's size is trusted only as far as the file's data reaches: a
// short file gives the rows it holds, with the aborted flag.
#include "image/formats/ByteReader.h"
#include "image/formats/Readers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

namespace {

enum class Model { Bw, Gray, Rgb, Cmyk };

struct Header {
    char magic = 0; // '1'..'7'
    long width = 0, height = 0, maxval = 0;
    int colours = 0;   // samples per pixel without alpha
    int fileDepth = 0; // samples per pixel in the file (a PAM may have extra planes)
    bool alpha = false;
    Model model = Model::Gray;
    bool plain() const { return magic >= '1' && magic <= '3'; }
    int depth() const { return colours + (alpha ? 1 : 0); } // planes we keep
};

class Input {
public:
    explicit Input(std::span<const std::uint8_t> b) : b_(b) {}
    bool atEnd() const { return pos_ >= b_.size(); }
    std::size_t remaining() const { return b_.size() - pos_; }
    std::size_t pos() const { return pos_; }
    const std::uint8_t* here() const { return b_.data() + pos_; }
    void advance(std::size_t n) { pos_ += std::min(n, remaining()); }
    int peek() const { return atEnd() ? -1 : b_[pos_]; }

    void skipSpaceAndComments() {
        while (!atEnd()) {
            const int c = b_[pos_];
            if (c == '#')
                while (!atEnd() && b_[pos_] != '\n' && b_[pos_] != '\r')
                    ++pos_;
            else if (std::isspace(c))
                ++pos_;
            else
                break;
        }
    }

    // A decimal number (after blanks and comments); nothing when there is no
    // digit or it passes `limit`.
    std::optional<long> number(long limit) {
        skipSpaceAndComments();
        long v = 0;
        const std::size_t start = pos_;
        while (!atEnd() && std::isdigit(b_[pos_])) {
            v = v * 10 + (b_[pos_++] - '0');
            if (v > limit)
                return std::nullopt;
        }
        if (pos_ == start)
            return std::nullopt;
        return v;
    }

    std::string_view line() {
        const std::size_t start = pos_;
        while (!atEnd() && b_[pos_] != '\n')
            ++pos_;
        std::string_view l(reinterpret_cast<const char*>(b_.data()) + start, pos_ - start);
        if (!atEnd())
            ++pos_;
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        return l;
    }

private:
    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
};

constexpr long kMaxDimension = 0x7fffffff;

bool readPamHeader(Input& in, Header& h) {
    std::string tuple;
    long depth = 0;
    bool ended = false;
    while (!in.atEnd() && !ended) {
        std::string_view l = in.line();
        while (!l.empty() && std::isspace(static_cast<unsigned char>(l.front())))
            l.remove_prefix(1);
        if (l.empty() || l.front() == '#')
            continue;
        const std::size_t space = l.find_first_of(" \t");
        const std::string_view key = l.substr(0, space);
        std::string_view value = space == l.npos ? std::string_view() : l.substr(space + 1);
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front())))
            value.remove_prefix(1);
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
            value.remove_suffix(1);
        auto number = [&](long& out) {
            out = 0;
            if (value.empty())
                return false;
            for (const char c : value) {
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    return false;
                out = out * 10 + (c - '0');
                if (out > kMaxDimension)
                    return false;
            }
            return true;
        };
        if (key == "ENDHDR") {
            ended = true;
        } else if (key == "WIDTH") {
            if (!number(h.width))
                return false;
        } else if (key == "HEIGHT") {
            if (!number(h.height))
                return false;
        } else if (key == "DEPTH") {
            if (!number(depth))
                return false;
        } else if (key == "MAXVAL") {
            if (!number(h.maxval))
                return false;
        } else if (key == "TUPLTYPE") {
            tuple = std::string(value);
        }
    }
    if (!ended || depth < 1 || depth > 16)
        return false;
    h.alpha = tuple.ends_with("_ALPHA");
    const std::string base = h.alpha ? tuple.substr(0, tuple.size() - 6) : tuple;
    if (base == "BLACKANDWHITE") {
        h.model = Model::Bw;
        h.colours = 1;
    } else if (base == "GRAYSCALE") {
        h.model = Model::Gray;
        h.colours = 1;
    } else if (base == "RGB") {
        h.model = Model::Rgb;
        h.colours = 3;
    } else if (base == "CMYK") {
        h.model = Model::Cmyk;
        h.colours = 4;
    } else { // an unknown tuple type: read by its depth
        h.alpha = depth == 2 || depth == 4;
        h.colours = depth >= 3 ? 3 : 1;
        h.model = h.colours == 3 ? Model::Rgb : Model::Gray;
    }
    // Planes beyond the known ones are read and dropped.
    h.fileDepth = int(depth);
    return depth >= h.depth();
}

bool readHeader(Input& in, Header& h) {
    if (in.remaining() < 3 || in.peek() != 'P')
        return false;
    in.advance(1);
    h.magic = char(in.peek());
    in.advance(1);
    if (h.magic < '1' || h.magic > '7')
        return false;
    if (h.magic == '7') {
        // The magic line ends with a line break; the rest is "KEY value" lines.
        if (in.peek() != '\n' && in.peek() != '\r' && in.peek() != ' ')
            return false;
        in.line();
        if (!readPamHeader(in, h))
            return false;
    } else {
        const auto w = in.number(kMaxDimension), hh = in.number(kMaxDimension);
        if (!w || !hh)
            return false;
        h.width = *w;
        h.height = *hh;
        const bool bitmap = h.magic == '1' || h.magic == '4';
        if (bitmap) {
            h.maxval = 1;
            h.model = Model::Bw;
            h.colours = 1;
        } else {
            const auto m = in.number(kMaxDimension);
            if (!m)
                return false;
            h.maxval = *m;
            h.colours = (h.magic == '3' || h.magic == '6') ? 3 : 1;
            h.model = h.colours == 3 ? Model::Rgb : Model::Gray;
        }
        h.fileDepth = h.colours;
        if (!h.plain()) {
            // Exactly one whitespace character separates the header from the raster.
            if (!std::isspace(in.peek()))
                return false;
            in.advance(1);
        }
    }
    return h.width > 0 && h.height > 0 && h.maxval >= 1 && h.maxval <= 65535;
}

PixelKind kindFor(const Header& h) {
    switch (h.model) {
    case Model::Bw:
        return PixelKind::Bw1;
    case Model::Cmyk:
        return PixelKind::Cmyk32;
    case Model::Gray:
        return h.maxval == 1    ? PixelKind::Bw1
               : h.maxval > 255 ? PixelKind::Gray16
                                : PixelKind::Gray8;
    case Model::Rgb:
        return h.maxval > 255 ? PixelKind::Rgb48 : PixelKind::Rgb24;
    }
    return PixelKind::None;
}

// Where decoded samples go: one pixel at a time, whatever the file's form.
class Sink {
public:
    Sink(Picture& p, const Header& h, int depthInFile)
        : p_(p), h_(h), depth_(depthInFile), kind_(p.kind()) {}

    // `s` holds depthInFile samples, each 0..maxval.
    void put(int x, int y, const unsigned* s) {
        const unsigned m = unsigned(h_.maxval);
        std::uint8_t* row = p_.mutableRow(y);
        switch (kind_) {
        case PixelKind::Bw1: {
            // PBM's 1 is black; PGM's and PAM's 1 (maxval 1) is white.
            const bool white = h_.magic == '1' || h_.magic == '4' ? s[0] == 0 : s[0] * 2 >= m;
            if (white)
                row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
            break;
        }
        case PixelKind::Gray8:
            row[x] = to8(s[0], m);
            break;
        case PixelKind::Rgb24:
        case PixelKind::Cmyk32: {
            const int n = kind_ == PixelKind::Rgb24 ? 3 : 4;
            for (int c = 0; c < n; ++c)
                row[std::size_t(x) * n + c] = to8(s[c], m);
            break;
        }
        case PixelKind::Gray16:
        case PixelKind::Rgb48: {
            const int n = kind_ == PixelKind::Gray16 ? 1 : 3;
            auto* o = reinterpret_cast<std::uint16_t*>(row);
            for (int c = 0; c < n; ++c)
                o[std::size_t(x) * n + c] = to16(s[c], m);
            break;
        }
        default:
            break;
        }
        if (h_.alpha)
            p_.mutableAlphaRow(y)[x] = to8(s[h_.colours], m);
    }

    int depth() const { return depth_; }

private:
    static std::uint8_t to8(unsigned v, unsigned m) {
        v = std::min(v, m);
        return m == 255 ? std::uint8_t(v) : std::uint8_t((v * 255u + m / 2) / m);
    }
    static std::uint16_t to16(unsigned v, unsigned m) {
        v = std::min(v, m);
        return m == 65535 ? std::uint16_t(v) : std::uint16_t((v * 65535u + m / 2) / m);
    }

    Picture& p_;
    const Header& h_;
    int depth_;
    PixelKind kind_;
};

// Raw rows: returns the number of complete rows read.
int readRawRows(Input& in, const Header& h, int depth, Picture& p) {
    const int w = p.width();
    if (h.magic == '4') {
        const std::size_t rowBytes = (std::size_t(w) + 7) / 8;
        for (int y = 0; y < p.height(); ++y) {
            if (in.remaining() < rowBytes)
                return y;
            std::uint8_t* row = p.mutableRow(y);
            for (std::size_t i = 0; i < rowBytes; ++i)
                row[i] = std::uint8_t(~in.here()[i]);
            in.advance(rowBytes);
        }
        return p.height();
    }
    Sink sink(p, h, depth);
    const std::size_t bytes = h.maxval > 255 ? 2 : 1;
    const std::size_t rowBytes = std::size_t(w) * depth * bytes;
    unsigned s[16];
    for (int y = 0; y < p.height(); ++y) {
        if (in.remaining() < rowBytes)
            return y;
        const ByteReader row(std::span(in.here(), rowBytes));
        std::size_t at = 0;
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < depth; ++c, at += bytes)
                s[c] = bytes == 2 ? row.u16beAt(at) : row.u8At(at);
            sink.put(x, y, s);
        }
        in.advance(rowBytes);
    }
    return p.height();
}

// Plain (ASCII) rows: returns the number of complete rows read.
int readPlainRows(Input& in, const Header& h, Picture& p) {
    Sink sink(p, h, h.colours);
    unsigned s[3];
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            for (int c = 0; c < h.colours; ++c) {
                if (h.magic == '1') { // plain PBM digits need no separator
                    in.skipSpaceAndComments();
                    const int d = in.peek();
                    if (d != '0' && d != '1')
                        return y;
                    s[c] = unsigned(d - '0');
                    in.advance(1);
                } else {
                    const auto v = in.number(65535);
                    if (!v)
                        return y;
                    s[c] = unsigned(*v);
                }
            }
            sink.put(x, y, s);
        }
    }
    return p.height();
}

// The first `rows` rows of a picture (with their alpha), for a short file.
Picture firstRows(const Picture& p, int rows) {
    Picture out(p.width(), rows, p.kind());
    for (int y = 0; y < rows; ++y)
        std::memcpy(out.mutableRow(y), p.row(y), std::size_t(p.stride()));
    if (p.hasAlpha()) {
        out.addAlpha();
        for (int y = 0; y < rows; ++y)
            std::memcpy(out.mutableAlphaRow(y), p.alphaRow(y), std::size_t(p.width()));
    }
    return out;
}

} // namespace

ReadResult readPnm(const ReadSource& source, int page) {
    ReadResult result;
    result.aborted = true;
    Input in(source.bytes);
    Header h;
    if (page != 0 || !readHeader(in, h))
        return result;
    const PixelKind kind = kindFor(h);
    const int depthInFile = h.fileDepth;

    // Rows the data can hold at most: raw rows have a fixed size, plain
    // samples take at least one character each (two but for PBM).
    const std::uint64_t samplesPerRow = std::uint64_t(h.width) * depthInFile;
    std::uint64_t bytesPerRow;
    if (h.magic == '4')
        bytesPerRow = (std::uint64_t(h.width) + 7) / 8;
    else if (h.plain())
        bytesPerRow = samplesPerRow * (h.magic == '1' ? 1 : 2) - 1;
    else
        bytesPerRow = samplesPerRow * (h.maxval > 255 ? 2 : 1);
    const std::uint64_t fitRows =
        in.remaining() / std::max<std::uint64_t>(bytesPerRow, 1) + (h.plain() ? 1 : 0);
    const int rows = int(std::min<std::uint64_t>(std::uint64_t(h.height), fitRows));
    if (rows == 0 || h.width > kMaxDimension)
        return result;
    if (!pictureSizeAllowed(source, h.width, rows, kind)) // the data holds these rows
        throwTooLarge(h.width, rows);

    Picture p(int(h.width), rows, kind); // may throw qm::Error
    if (h.alpha)
        p.addAlpha();
    const int done = h.plain() ? readPlainRows(in, h, p) : readRawRows(in, h, depthInFile, p);
    result.aborted = done < h.height;
    if (done == 0)
        return result;
    result.picture = done < rows ? firstRows(p, done) : std::move(p);
    return result;
}

} // namespace qm
