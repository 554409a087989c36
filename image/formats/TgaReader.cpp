// Truevision Targa: colour-mapped, true-colour and gray, raw or run-length.
#include "image/formats/ByteReader.h"
#include "image/formats/Readers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qm {

namespace {

// One decoded colour, with its fields in the file's blue, green, red order. Alpha starts at 255,
// so map entries and pixels that carry no alpha come out opaque.
struct Bgra {
    std::uint8_t b = 0, g = 0, r = 0, a = 255;
};

// 15/16-bit pixels are 5-5-5 with the top bit as a one-bit attribute.
Bgra fromPacked16(std::uint16_t v, bool attributeIsAlpha) {
    // Widens a 5-bit channel to 8 bits by repeating its top bits in the low bits. So 31 becomes
    // 255, 0 stays 0, and 16 becomes 128 | 4 = 132.
    auto expand = [](int c) { return std::uint8_t((c << 3) | (c >> 2)); };
    Bgra p;
    p.r = expand((v >> 10) & 31);
    p.g = expand((v >> 5) & 31);
    p.b = expand(v & 31);
    // When the attribute bit is not taken as alpha, every pixel is opaque whatever bit 15 holds.
    p.a = attributeIsAlpha ? ((v & 0x8000) ? 255 : 0) : 255;
    return p;
}

} // namespace

ReadResult readTga(const ReadSource& source, int) {
    ReadResult result;
    // Starts as a failure so that each early return reports it. Only the end clears it, and only
    // when every row of the header's height was decoded.
    result.aborted = true;
    ByteReader in(source.bytes);
    const int idLength = in.u8();
    const int colorMapType = in.u8();
    const int imageType = in.u8();
    const int cmFirst = in.u16le();
    const int cmLength = in.u16le();
    const int cmEntryBits = in.u8();
    in.skip(4); // origin
    const int width = in.u16le();
    const int height = in.u16le();
    const int depth = in.u8();
    const int descriptor = in.u8();
    // The overrun flag is checked once, after all header reads, rather than after each one. The
    // read fails on a truncated header, a zero width or height, or a colour-map type other than 0
    // or 1.
    if (in.overrun || width == 0 || height == 0 || colorMapType > 1)
        return result;
    // Bit 3 of the image type marks run-length data. Clearing it leaves 1 for colour-mapped, 2 for
    // true-colour and 3 for gray; type 10, for example, gives base 2 with rle.
    const int baseType = imageType & ~8;
    const bool rle = imageType & 8;
    if (baseType < 1 || baseType > 3)
        return result;
    // The low four bits count the alpha bits per pixel, bit 4 mirrors the columns and bit 5 marks
    // top-down rows. With bit 5 clear, the rows are stored bottom-up.
    const int alphaBits = descriptor & 15;
    const bool rightToLeft = descriptor & 0x10;
    const bool topDown = descriptor & 0x20;
    // The image ID sits between the header and the colour map and carries nothing the decoder
    // needs.
    in.skip(std::size_t(idLength));

    std::vector<Bgra> colorMap;
    if (colorMapType == 1) {
        // The map is sized to cmFirst + cmLength, so each entry is stored at the index the pixels
        // use. Entries below cmFirst keep the default opaque black; for example, cmFirst 16 with
        // 240 entries gives 256 slots.
        colorMap.resize(std::size_t(cmFirst) + cmLength);
        for (int i = 0; i < cmLength; ++i) {
            Bgra c;
            switch (cmEntryBits) {
            case 15:
            case 16:
                // A 16-bit entry uses bit 15 as alpha only when the descriptor announces alpha
                // bits. A 15-bit entry is always opaque.
                c = fromPacked16(in.u16le(), cmEntryBits == 16 && alphaBits > 0);
                break;
            case 24:
                c.b = in.u8(), c.g = in.u8(), c.r = in.u8();
                break;
            case 32:
                c.b = in.u8(), c.g = in.u8(), c.r = in.u8(), c.a = in.u8();
                break;
            default:
                return result;
            }
            colorMap[std::size_t(cmFirst + i)] = c;
        }
    }

    PixelKind kind;
    bool alpha = false;
    if (baseType == 1) {
        // A colour-mapped picture needs 8- or 16-bit indices and a map to look them up in.
        if ((depth != 8 && depth != 16) || colorMap.empty())
            return result;
        kind = PixelKind::Palette8;
        if (colorMap.size() > 256) // indices above 255 cannot be kept as a palette
            kind = PixelKind::Rgb24;
        // Writers often leave the descriptor's alpha bits at 0 for a map
        // with alpha; a map whose alpha bytes are all 0 has none.
        alpha =
            cmEntryBits == 32 &&
            std::any_of(colorMap.begin(), colorMap.end(), [](const Bgra& c) { return c.a != 0; }) &&
            std::any_of(colorMap.begin(), colorMap.end(), [](const Bgra& c) { return c.a != 255; });
    } else if (baseType == 2) {
        if (depth != 15 && depth != 16 && depth != 24 && depth != 32)
            return result;
        kind = PixelKind::Rgb24;
        // Only 32- and 16-bit pixels that the descriptor gives alpha bits get an alpha plane. 15-
        // and 24-bit pixels are always opaque.
        alpha = (depth == 32 && alphaBits > 0) || (depth == 16 && alphaBits > 0);
    } else {
        if (depth != 8 && depth != 16)
            return result;
        kind = PixelKind::Gray8;
        // A 16-bit gray pixel is a gray byte followed by an alpha byte; see the gray branch of the
        // pixel loop.
        alpha = depth == 16;
    }
    // Rounds up, so 15-bit pixels take 2 bytes each.
    const int bytesPerPixel = (depth + 7) / 8;

    // Only as many rows as the data can fill (a run packet covers 128 pixels).
    const std::size_t pixelsAvailable =
        rle ? in.remaining() / (bytesPerPixel + 1) * 128 + 128 : in.remaining() / bytesPerPixel;
    // Capping the rows by the data keeps the size check and the buffer below proportional to the
    // bytes actually present, whatever height the header claims.
    const int rows = int(std::min<std::size_t>(std::size_t(height), pixelsAvailable / width));
    if (rows <= 0 || !pictureSizeAllowed(source, width, rows, kind))
        return result;

    // Holds the decoded rows in file order. Orientation is applied only when they are copied into
    // the picture.
    std::vector<std::uint8_t> raw(std::size_t(width) * rows * bytesPerPixel);
    std::size_t filled = 0;
    if (rle) {
        // The header's low seven bits hold the pixel count minus one, so a packet covers 1 to 128
        // pixels. The top bit marks a run of one repeated pixel.
        while (filled < raw.size() && !in.atEnd()) {
            const std::uint8_t h = in.u8();
            const std::size_t count = std::size_t((h & 0x7F) + 1) * bytesPerPixel;
            // Clips a packet that runs past the buffer's end. Both raw.size() and count are
            // multiples of bytesPerPixel, so n is too, and each copy is a whole pixel.
            const std::size_t n = std::min(count, raw.size() - filled);
            if (h & 0x80) {
                const auto px = in.take(std::size_t(bytesPerPixel));
                // A run whose pixel value is cut off ends decoding, with filled left at the last
                // complete packet.
                if (px.size() < std::size_t(bytesPerPixel))
                    break;
                for (std::size_t i = 0; i < n; i += bytesPerPixel)
                    std::memcpy(raw.data() + filled + i, px.data(),
                                std::min<std::size_t>(bytesPerPixel, n - i));
            } else {
                // A raw packet copies its pixels as they are. If the data ends inside it, the
                // bytes that arrived are kept before stopping.
                const auto px = in.take(count);
                std::memcpy(raw.data() + filled, px.data(), std::min(n, px.size()));
                if (px.size() < count) {
                    filled += std::min(n, px.size());
                    break;
                }
            }
            filled += n;
        }
    } else {
        // Uncompressed data is copied as far as it goes, which can be less than the buffer.
        const auto px = in.take(raw.size());
        std::memcpy(raw.data(), px.data(), px.size());
        filled = px.size();
    }
    // Only whole rows count, and a partly filled last row is dropped. For example, width 10 at 3
    // bytes per pixel with 95 bytes filled gives 3 rows.
    const int completeRows = int(filled / (std::size_t(width) * bytesPerPixel));
    if (completeRows == 0)
        return result;

    // A partial picture keeps just the rows that were decoded.
    const int outHeight = completeRows;
    Picture picture(width, outHeight, kind);
    if (alpha)
        picture.addAlpha();
    if (kind == PixelKind::Palette8) {
        std::vector<Rgb> pal(colorMap.size());
        for (std::size_t i = 0; i < colorMap.size(); ++i)
            pal[i] = {colorMap[i].r, colorMap[i].g, colorMap[i].b};
        picture.setPalette(std::move(pal));
    }
    for (int sy = 0; sy < completeRows; ++sy) {
        // Bottom-up files store the last row first. Flipping against outHeight rather than the
        // header's height keeps a partial picture's rows contiguous.
        const int y = topDown ? sy : outHeight - 1 - sy;
        const std::uint8_t* src = raw.data() + std::size_t(sy) * width * bytesPerPixel;
        const ByteReader pixels(std::span(src, std::size_t(width) * bytesPerPixel));
        std::uint8_t* out = picture.mutableRow(y);
        std::uint8_t* outAlpha = alpha ? picture.mutableAlphaRow(y) : nullptr;
        for (int sx = 0; sx < width; ++sx) {
            // The source is read left to right; only the destination column is mirrored.
            const int x = rightToLeft ? width - 1 - sx : sx;
            const std::size_t at = std::size_t(sx) * bytesPerPixel;
            const std::uint8_t* s = src + at;
            if (baseType == 1) {
                // A 16-bit index is read little-endian from the row's bytes at the pixel's offset.
                const int index = depth == 8 ? s[0] : pixels.u16leAt(at);
                const Bgra c =
                    std::size_t(index) < colorMap.size() ? colorMap[std::size_t(index)] : Bgra{};
                if (kind == PixelKind::Palette8) {
                    // Palette8 keeps the index itself. A map of more than 256 entries was switched
                    // to Rgb24 earlier, so the colour is written instead.
                    out[x] = std::uint8_t(index);
                } else {
                    out[x * 3] = c.r, out[x * 3 + 1] = c.g, out[x * 3 + 2] = c.b;
                }
                if (outAlpha)
                    outAlpha[x] = c.a;
            } else if (baseType == 2) {
                Bgra c;
                if (depth <= 16)
                    c = fromPacked16(pixels.u16leAt(at), alpha);
                else
                    c = {s[0], s[1], s[2], depth == 32 ? s[3] : std::uint8_t(255)};
                out[x * 3] = c.r, out[x * 3 + 1] = c.g, out[x * 3 + 2] = c.b;
                if (outAlpha)
                    outAlpha[x] = c.a;
            } else {
                // For 16-bit gray, s[1] is the alpha byte that follows the gray byte.
                out[x] = s[0];
                if (outAlpha)
                    outAlpha[x] = s[1];
            }
        }
    }
    result.picture = std::move(picture);
    // A picture shorter than the header's height is still returned, but flagged as aborted.
    result.aborted = completeRows < height;
    return result;
}

} // namespace qm
