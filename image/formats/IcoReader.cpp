// Windows Icon and Cursor: the largest, deepest image of the file.
#include "image/formats/ByteReader.h"
#include "image/formats/Readers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qm {

namespace {

// One image directory record. Width and height are kept as ints so that a stored 0 can become 256.
// The bit count is then replaced by what the image data itself declares, and size is clamped to
// the end of the file.
struct Entry {
    int width = 0, height = 0, bits = 0;
    std::uint32_t size = 0, offset = 0;
};

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Data shorter than the eight signature bytes is never taken as PNG, so it goes the DIB way.
bool isPng(std::span<const std::uint8_t> data) {
    return data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0;
}

// Decodes an icon's DIB: the colour bitmap followed by the 1-bit AND mask.
ReadResult readIconDib(const ReadSource& source, std::span<const std::uint8_t> data) {
    ReadResult result;
    // Every early return below hands back an aborted result with an empty picture.
    result.aborted = true;
    ByteReader in(data);
    // The header must be at least the 40-byte BITMAPINFOHEADER and must fit in the data, because
    // the palette is read from offset headerSize onwards.
    const std::uint32_t headerSize = in.u32le();
    if (headerSize < 40 || headerSize > data.size())
        return result;
    const std::int32_t width = in.i32le();
    const std::int32_t doubleHeight = in.i32le();
    in.skip(2);
    const int bits = in.u16le();
    const std::uint32_t compression = in.u32le();
    // Skips the image size and the two resolution fields to reach the colours-used count.
    in.skip(12);
    std::uint32_t colorsUsed = in.u32le();
    if (width <= 0 || width > 4096 || doubleHeight <= 0 || doubleHeight > 8192 || compression != 0)
        return result;
    // An icon DIB's height counts the colour bitmap and the mask together. For example, 64 gives
    // 32 rows, and 1 gives 0 and is refused.
    const int height = doubleHeight / 2;
    if (height == 0)
        return result;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return result;
    in.seek(headerSize);
    std::vector<Rgb> palette;
    if (bits <= 8) {
        // A count of 0, or one above what the bit depth can index, means a full table. For
        // example, 4 bits gives 16 four-byte B, G, R, reserved entries.
        if (colorsUsed == 0 || colorsUsed > (1u << bits))
            colorsUsed = 1u << bits;
        palette.resize(colorsUsed);
        for (auto& c : palette) {
            c.b = in.u8();
            c.g = in.u8();
            c.r = in.u8();
            in.u8();
        }
    }
    // Rows are padded to 32 bits. For example, width 20 at 4 bits gives (80+31)/32 = 3 words, so
    // 12 bytes, and the mask row is (20+31)/32 = 1 word, so 4 bytes.
    const std::size_t xorStride = ((std::size_t(width) * bits + 31) / 32) * 4;
    const std::size_t andStride = ((std::size_t(width) + 31) / 32) * 4;
    const auto xorBits = in.take(xorStride * height);
    const auto andBits = in.take(andStride * height);
    // Only whole rows present in what take returned are decoded; a short colour bitmap leaves the
    // upper rows unwritten and the load marked aborted.
    const int xorRows = int(xorBits.size() / xorStride);
    if (xorRows == 0)
        return result;

    const PixelKind kind = bits <= 8 ? PixelKind::Palette8 : PixelKind::Rgb24;
    if (!pictureSizeAllowed(source, width, height, kind))
        return result;
    Picture picture(width, height, kind);
    if (kind == PixelKind::Palette8) {
        // The palette is padded to 2^bits entries so every index a pixel can hold has a colour.
        palette.resize(std::size_t(1) << bits);
        picture.setPalette(palette);
    }
    // Alpha is always added; it is filled from 32-bit samples or, failing those, from the AND
    // mask.
    picture.addAlpha();
    bool anyAlpha = false;
    // Rows are stored bottom-up.
    for (int sy = 0; sy < xorRows; ++sy) {
        const int y = height - 1 - sy;
        const std::uint8_t* s = xorBits.data() + std::size_t(sy) * xorStride;
        std::uint8_t* out = picture.mutableRow(y);
        std::uint8_t* a = picture.mutableAlphaRow(y);
        for (int x = 0; x < width; ++x) {
            switch (bits) {
            case 1:
                // Pixels are packed most significant bit first. For example, x = 10 reads byte 1,
                // shifted right by 5.
                out[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
                break;
            case 4:
                // The high nibble holds the even pixel.
                out[x] = (s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
                break;
            case 8:
                out[x] = s[x];
                break;
            case 24:
                // Samples are stored B, G, R, and are swapped into R, G, B.
                out[x * 3] = s[x * 3 + 2], out[x * 3 + 1] = s[x * 3 + 1], out[x * 3 + 2] = s[x * 3];
                break;
            case 32:
                out[x * 3] = s[x * 4 + 2], out[x * 3 + 1] = s[x * 4 + 1], out[x * 3 + 2] = s[x * 4];
                a[x] = s[x * 4 + 3];
                // A 32-bit icon whose alpha bytes are all zero counts as having no alpha, so the
                // mask decides instead.
                anyAlpha = anyAlpha || a[x] != 0;
                break;
            }
        }
    }
    // Without alpha in the colour bitmap, the AND mask says what is transparent.
    if (!anyAlpha) {
        // Mask rows missing from a short file leave m null, and their pixels stay opaque.
        const int maskRows = int(andBits.size() / andStride);
        for (int sy = 0; sy < height; ++sy) {
            std::uint8_t* a = picture.mutableAlphaRow(height - 1 - sy);
            const std::uint8_t* m =
                sy < maskRows ? andBits.data() + std::size_t(sy) * andStride : nullptr;
            for (int x = 0; x < width; ++x)
                a[x] = (m && (m[x >> 3] & (0x80 >> (x & 7)))) ? 0 : 255;
        }
    }
    result.picture = std::move(picture);
    // The picture is kept even when colour rows are missing; only the flag tells.
    result.aborted = xorRows < height;
    return result;
}

// The callers pass 1 for icons and 2 for cursors, matching the header's type field.
ReadResult readIconFile(const ReadSource& source, int expectedType) {
    ReadResult result;
    result.aborted = true;
    ByteReader in(source.bytes);
    const int reserved = in.u16le();
    const int type = in.u16le();
    const int count = in.u16le();
    if (in.overrun || reserved != 0 || type != expectedType || count == 0)
        return result;
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.width = in.u8();
        e.height = in.u8();
        if (e.width == 0)
            e.width = 256;
        if (e.height == 0)
            e.height = 256;
        // Skips the four bytes between the size pair and the bit count.
        in.skip(4);
        e.bits = in.u16le();
        e.size = in.u32le();
        e.offset = in.u32le();
        // A directory cut short keeps the entries read before the cut.
        if (in.overrun)
            break;
        if (e.offset >= source.bytes.size())
            continue;
        // For example, a 1000-byte file with offset 900 and size 500 keeps 100 bytes.
        e.size = std::uint32_t(std::min<std::size_t>(e.size, source.bytes.size() - e.offset));
        // The directory's bit count is often 0: look into the image itself.
        const auto data = source.bytes.subspan(e.offset, e.size);
        if (isPng(data)) {
            // Offset 24 is the IHDR bit depth followed by the colour type. For example, 8 bits
            // with type 6 (RGBA) gives 32, and types 0 and 3 count one channel.
            ByteReader png(data, 24);
            const int pngBits = png.u8(), colourType = png.u8();
            const int channels = colourType == 2   ? 3
                                 : colourType == 4 ? 2
                                 : colourType == 6 ? 4
                                                   : 1;
            if (!png.overrun)
                e.bits = pngBits * channels;
        } else if (data.size() >= 16) {
            // Offset 14 of a BITMAPINFOHEADER is its bit count.
            ByteReader dib(data, 14);
            e.bits = dib.u16le();
        }
        entries.push_back(e);
    }
    if (entries.empty())
        return result;
    // Picks the largest area, with ties broken by more bits. Among equal entries max_element
    // returns the first.
    const Entry best =
        *std::max_element(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            const std::int64_t areaA = std::int64_t(a.width) * a.height,
                               areaB = std::int64_t(b.width) * b.height;
            return areaA != areaB ? areaA < areaB : a.bits < b.bits;
        });
    const auto data = source.bytes.subspan(best.offset, best.size);
    // A PNG entry is read with only the bytes and the caller's pixel limit carried over.
    ReadResult r = isPng(data) ? readPng(ReadSource{data, {}, source.maxPixels}, 0)
                               : readIconDib(source, data);
    // Only the chosen image is shown, so the file reports one page.
    r.pageCount = 1;
    return r;
}

} // namespace

ReadResult readIco(const ReadSource& source, int) {
    return readIconFile(source, 1);
}
ReadResult readCur(const ReadSource& source, int) {
    return readIconFile(source, 2);
}

} // namespace qm
