/*
 * Serialises a Picture as a PAM (P7) byte string. layoutFor picks the tuple type, colour depth and
 * maxval from the pixel kind. encodePam writes the text header, then every row sample by sample,
 * with alpha after each pixel's colour samples and widened to the same sample size. Samples with
 * maxval above 255 go out as two bytes, high byte first, through put16. Kinds without a direct
 * layout become 8-bit RGB through convertRowToRgb24, and writePamFile puts the finished string
 * into a file.
 */
#include "image/Pam.h"

#include "base/Error.h"
#include "image/Convert.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace qm {

namespace {

// Header values for one pixel kind; with an alpha plane, TUPLTYPE gains _ALPHA and DEPTH one more
// sample.
struct Layout {
    const char* tuple;
    int depth; // colour samples, alpha not counted
    int maxval;
};

Layout layoutFor(const Picture& p) {
    switch (p.kind()) {
    case PixelKind::Bw1:
        // Alpha samples are bytes, so a 1-bit picture with alpha cannot keep maxval 1 and is
        // written as 0/255 gray instead.
        return p.hasAlpha() ? Layout{"GRAYSCALE", 1, 255} : Layout{"BLACKANDWHITE", 1, 1};
    case PixelKind::Gray8:
        return {"GRAYSCALE", 1, 255};
    case PixelKind::Gray16:
    case PixelKind::GrayFloat32:
        return {"GRAYSCALE", 1, 65535};
    case PixelKind::Rgb48:
        return {"RGB", 3, 65535};
    case PixelKind::Cmyk32:
        return {"CMYK", 4, 255};
    default:
        return {"RGB", 3, 255};
    }
}

// Writes the low 16 bits of v high byte first: v = 0x1234 gives the bytes 0x12 then 0x34.
void put16(std::string& out, unsigned v) {
    out.push_back(char(v >> 8));
    out.push_back(char(v & 0xff));
}

} // namespace

std::string encodePam(const Picture& p) {
    if (p.isEmpty())
        throw Error("The picture is empty");
    const Layout l = layoutFor(p);
    const bool alpha = p.hasAlpha();
    const int depth = l.depth + (alpha ? 1 : 0);
    // wide sets the sample width for colour and alpha alike, so alpha goes out as 16 bits beside
    // 16-bit colour.
    const bool wide = l.maxval > 255;
    std::string out = "P7\nWIDTH " + std::to_string(p.width()) + "\nHEIGHT " +
                      std::to_string(p.height()) + "\nDEPTH " + std::to_string(depth) +
                      "\nMAXVAL " + std::to_string(l.maxval) + "\nTUPLTYPE " + l.tuple +
                      (alpha ? "_ALPHA" : "") + "\nENDHDR\n";
    const std::size_t w = std::size_t(p.width());
    out.reserve(out.size() + w * p.height() * depth * (wide ? 2 : 1));
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < p.height(); ++y) {
        const std::uint8_t* row = p.row(y);
        const std::uint8_t* a = alpha ? p.alphaRow(y) : nullptr;
        auto putAlpha = [&](std::size_t x) {
            if (!a)
                return;
            // Multiplying by 257 maps 0..255 exactly onto 0..65535: 255 becomes 65535 and 128
            // becomes 32896.
            if (wide)
                put16(out, a[x] * 257u);
            else
                out.push_back(char(a[x]));
        };
        switch (p.kind()) {
        case PixelKind::Bw1:
            for (std::size_t x = 0; x < w; ++x) {
                // Bits run from the high bit of each byte, so x = 10 reads byte 1 with mask 0x20;
                // a set bit is written as maxval, which is 1 or 255 per the layout.
                const bool white = row[x >> 3] & (0x80 >> (x & 7));
                out.push_back(char(white ? l.maxval : 0));
                putAlpha(x);
            }
            break;
        case PixelKind::Gray8:
            for (std::size_t x = 0; x < w; ++x) {
                out.push_back(char(row[x]));
                putAlpha(x);
            }
            break;
        case PixelKind::Gray16:
        case PixelKind::Rgb48: {
            const int n = l.depth;
            for (std::size_t x = 0; x < w; ++x) {
                for (int c = 0; c < n; ++c) {
                    std::uint16_t v;
                    // Each sample is read in the machine's byte order and re-emitted high byte
                    // first by put16.
                    std::memcpy(&v, row + (x * n + c) * 2, 2);
                    put16(out, v);
                }
                putAlpha(x);
            }
            break;
        }
        case PixelKind::GrayFloat32:
            for (std::size_t x = 0; x < w; ++x) {
                float v;
                std::memcpy(&v, row + x * 4, 4);
                // NaN becomes 0 and values outside 0..1 are clamped before scaling; 0.5 gives
                // lround(32767.5) = 32768.
                const double c = std::isnan(v) ? 0.0 : std::clamp(double(v), 0.0, 1.0);
                put16(out, unsigned(std::lround(c * 65535.0)));
                putAlpha(x);
            }
            break;
        case PixelKind::Cmyk32:
            for (std::size_t x = 0; x < w; ++x) {
                // CMYK bytes are copied as stored, four per pixel.
                out.append(reinterpret_cast<const char*>(row + x * 4), 4);
                putAlpha(x);
            }
            break;
        default: // palette, RGB, RGBx, CIELab: through the common RGB conversion
            // One buffer serves every row; convertRowToRgb24 fills w RGB triples of row y starting
            // at column 0.
            rgb.resize(w * 3);
            convertRowToRgb24(p, y, 0, p.width(), rgb.data());
            for (std::size_t x = 0; x < w; ++x) {
                out.append(reinterpret_cast<const char*>(rgb.data() + x * 3), 3);
                putAlpha(x);
            }
            break;
        }
    }
    return out;
}

void writePamFile(const Picture& picture, const std::string& fileName) {
    // The picture is encoded before the file is opened, so an empty picture throws without
    // creating or truncating the file.
    const std::string bytes = encodePam(picture);
    // The unique_ptr closes the file on every exit, including the throws below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(fileName.c_str(), "wb"),
                                                      &std::fclose);
    if (!f)
        throw Error("Cannot create file \"" + fileName + "\". " + systemErrorText(errno));
    // A short fwrite and a failed fflush both count as write errors; errno supplies the message
    // text.
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
        std::fflush(f.get()) != 0)
        throw Error("Cannot write file \"" + fileName + "\". " + systemErrorText(errno));
}

} // namespace qm
