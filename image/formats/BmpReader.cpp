// Windows and OS/2 bitmaps, our own reader: OS/2 1.x and 2.x headers, Windows
// INFO and V2 to V5 headers; 1/2/4/8 bits with a palette (uncompressed, RLE4,
// RLE8), 16 and 32 bits with bit fields, 24 bits; embedded JPEG and PNG.
// A 1-bit file with a pure black and white palette becomes Bw1, other indexed
// files Palette8, true colour Rgb24 with alpha when a mask says so.
//
// Files that break the rules but still make sense are decoded as far as they
// go and reported as aborted, so nothing doubtful passes as a clean read.
#include "base/Error.h"
#include "image/formats/ByteReader.h"
#include "image/formats/Readers.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace qm {

namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5,
                        kAlphaBitFields = 6;

struct Header {
    std::uint32_t size = 0;
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    bool os2 = false; // OS/2 1.x (3-byte palette entries) or 2.x
    std::uint16_t planes = 1, bitCount = 0;
    std::uint32_t compression = kRgb, sizeImage = 0, colorsUsed = 0;
    std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
};

// One colour channel of a bit-field pixel, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;

    explicit Channel(std::uint32_t m) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            max = (std::uint64_t(1) << std::popcount(m)) - 1;
        }
    }
    std::uint8_t operator()(std::uint32_t px) const {
        if (!max)
            return 0;
        const std::uint64_t v = std::min<std::uint64_t>((px & mask) >> shift, max);
        return std::uint8_t((v * 255 + max / 2) / max);
    }
};

// An RLE run packs at most 255 pixels into two bytes; no real bitmap packs
// more than this into one byte of the file.
constexpr std::uint64_t kMaxPixelsPerByte = 512;

class BmpDecoder {
public:
    BmpDecoder(const ReadSource& source)
        : source_(source), in_(source.bytes), size_(source.bytes.size()) {}

    ReadResult run() {
        ReadResult result;
        result.aborted = true;
        std::size_t headerPos = 0;
        std::size_t pixelOffset = 0;
        if (size_ >= 2 && in_.u8At(0) == 'B' && in_.u8At(1) == 'M') {
            if (size_ < 18)
                return result;
            if (in_.u32leAt(2) > size_)
                doubtful_ = true; // file size field larger than the file
            pixelOffset = in_.u32leAt(10);
            headerPos = 14;
        } else if (size_ < 4 || !plausibleHeaderSize(in_.u32leAt(0))) {
            return result; // neither a file nor a bare DIB as the clipboard holds it
        }
        if (!readHeader(headerPos))
            return result;
        const Header& h = h_;
        if (h.width <= 0 || h.height == 0)
            return result;

        if (h.compression == kJpeg || h.compression == kPng)
            return readEmbedded(pixelOffset);

        std::size_t palettePos = headerPos + h.size;
        const bool fieldMasks = h.compression == kBitFields || h.compression == kAlphaBitFields;
        if (fieldMasks && h.size == 40) {
            const std::size_t n = h.compression == kAlphaBitFields ? 4 : 3;
            if (palettePos + 4 * n > size_)
                return result;
            for (std::size_t i = 0; i < n; ++i)
                h_.masks[i] = in_.u32leAt(palettePos + 4 * i);
            palettePos += 4 * n;
        }
        readPalette(palettePos, pixelOffset);
        // No offset (a bare DIB), or one pointing into the palette as some
        // writers leave it: the pixels follow the palette.
        const std::size_t paletteEnd = palettePos + palette_.size() * entrySize();
        if (pixelOffset < paletteEnd)
            pixelOffset = paletteEnd;
        if (pixelOffset >= size_)
            return result;

        PixelKind kind = PixelKind::None;
        bool invertBw = false;
        const int bpp = h.bitCount;
        if (bpp == 1 && h.compression == kRgb && isBlackWhite(palette_, invertBw))
            kind = PixelKind::Bw1;
        else if (bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8)
            kind = PixelKind::Palette8;
        else if (bpp == 16 || bpp == 24 || bpp == 32)
            kind = PixelKind::Rgb24;
        else
            return result;
        const bool rle = h.compression == kRle8 || h.compression == kRle4;
        if ((h.compression == kRle8 && bpp != 8) || (h.compression == kRle4 && bpp != 4))
            return result;
        if (fieldMasks && bpp != 16 && bpp != 32)
            return result;
        if (!rle && !fieldMasks && h.compression != kRgb)
            return result; // OS/2 Huffman and RLE24, unknown schemes

        if (!pictureSizeAllowed(source_, h.width, h.height, kind)) {
            refuseSize(h.width, h.height, size_, kMaxPixelsPerByte);
            return result;
        }
        Picture picture(int(h.width), int(h.height), kind);
        if (kind == PixelKind::Palette8) {
            std::vector<Rgb> pal = palette_;
            pal.resize(std::size_t(1) << bpp); // indices past the file's palette show black
            picture.setPalette(std::move(pal));
        }
        const std::span<const std::uint8_t> pixels = source_.bytes.subspan(pixelOffset);
        bool complete = false;
        if (rle)
            complete = decodeRle(picture, pixels);
        else
            complete = decodeRows(picture, pixels, invertBw);

        if (h.xPelsPerMeter > 0 && h.yPelsPerMeter > 0) {
            // One density more than 100 times the other is nonsense, not a pixel shape.
            if (h.xPelsPerMeter / 100 > h.yPelsPerMeter ||
                h.yPelsPerMeter / 100 > h.xPelsPerMeter) {
                doubtful_ = true;
            } else {
                picture.dpiX = h.xPelsPerMeter * 0.0254;
                picture.dpiY = h.yPelsPerMeter * 0.0254;
            }
        }
        result.picture = std::move(picture);
        result.aborted = !complete || doubtful_;
        return result;
    }

private:
    static bool plausibleHeaderSize(std::uint32_t n) {
        return n == 12 || n == 16 || n == 40 || n == 52 || n == 56 || n == 64 || n == 108 ||
               n == 124;
    }

    std::size_t entrySize() const { return h_.size == 12 ? 3 : 4; }

    bool readHeader(std::size_t pos) {
        if (pos + 4 > size_)
            return false;
        Header& h = h_;
        h.size = in_.u32leAt(pos);
        if (h.size < 12 || pos + std::min<std::uint32_t>(h.size, 124) > size_)
            return false;
        if (h.size == 12) {
            h.os2 = true;
            h.width = in_.u16leAt(pos + 4);
            h.height = in_.u16leAt(pos + 6);
            h.planes = in_.u16leAt(pos + 8);
            h.bitCount = in_.u16leAt(pos + 10);
        } else {
            if (h.size < 16)
                return false;
            h.width = std::int32_t(in_.u32leAt(pos + 4));
            h.height = std::int32_t(in_.u32leAt(pos + 8));
            h.planes = in_.u16leAt(pos + 12);
            h.bitCount = in_.u16leAt(pos + 14);
            h.os2 = h.size == 16 || h.size == 64;
            if (!plausibleHeaderSize(h.size))
                doubtful_ = true;
            if (h.size >= 20)
                h.compression = in_.u32leAt(pos + 16);
            if (h.size >= 24)
                h.sizeImage = in_.u32leAt(pos + 20);
            if (h.size >= 32) {
                h.xPelsPerMeter = std::int32_t(in_.u32leAt(pos + 24));
                h.yPelsPerMeter = std::int32_t(in_.u32leAt(pos + 28));
            }
            if (h.size >= 36)
                h.colorsUsed = in_.u32leAt(pos + 32);
            if (!h.os2 && h.size >= 52)
                for (int i = 0; i < 3; ++i)
                    h.masks[i] = in_.u32leAt(pos + 40 + 4 * std::size_t(i));
            if (!h.os2 && h.size >= 56)
                h.masks[3] = in_.u32leAt(pos + 52);
            // OS/2 2.x numbers its schemes differently: 3 is Huffman, 4 RLE24.
            if (h.os2 && (h.compression == 3 || h.compression == 4))
                h.compression = 100 + h.compression;
        }
        if (h.planes != 1)
            doubtful_ = true;
        if (h.height < 0) {
            h.topDown = true;
            h.height = -h.height;
            if (h.compression == kRle4 || h.compression == kRle8)
                doubtful_ = true; // RLE bitmaps are bottom-up only
        }
        if (h.sizeImage > size_)
            doubtful_ = true;
        return true;
    }

    void readPalette(std::size_t pos, std::size_t pixelOffset) {
        const int bpp = h_.bitCount;
        if (bpp > 8 || bpp == 0)
            return; // true-colour files may carry a palette for display hints; not needed
        const std::size_t full = std::size_t(1) << bpp;
        std::size_t count = h_.colorsUsed == 0 ? full : h_.colorsUsed;
        if (count > full) {
            // A longer palette than the bits can index is harmless unless it cannot even fit.
            if (pos + count * entrySize() > size_)
                doubtful_ = true;
            count = full;
        }
        std::size_t room = pos < size_ ? (size_ - pos) / entrySize() : 0;
        if (pixelOffset > pos)
            room = std::min(room, (pixelOffset - pos) / entrySize());
        count = std::min(count, room);
        palette_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t e = pos + i * entrySize();
            palette_[i] = {in_.u8At(e + 2), in_.u8At(e + 1), in_.u8At(e)};
        }
    }

    static bool isBlackWhite(const std::vector<Rgb>& pal, bool& invert) {
        const Rgb black{0, 0, 0}, white{255, 255, 255};
        if (pal.size() != 2)
            return false;
        if (pal[0] == black && pal[1] == white)
            return invert = false, true;
        if (pal[0] == white && pal[1] == black)
            return invert = true, true;
        return false;
    }

    int destRow(std::int64_t fileRow) const {
        return int(h_.topDown ? fileRow : h_.height - 1 - fileRow);
    }

    bool decodeRows(Picture& picture, std::span<const std::uint8_t> pixels, bool invertBw) {
        const int bpp = h_.bitCount;
        const int w = picture.width();
        const std::size_t srcStride = ((std::size_t(w) * bpp + 31) / 32) * 4;
        const std::int64_t rows =
            std::min<std::int64_t>(h_.height, std::int64_t(pixels.size() / srcStride));
        const bool fieldMasks = h_.compression == kBitFields || h_.compression == kAlphaBitFields;
        std::uint32_t masks[4] = {h_.masks[0], h_.masks[1], h_.masks[2], h_.masks[3]};
        if (!fieldMasks || (masks[0] | masks[1] | masks[2]) == 0) {
            if (bpp == 16)
                masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
            else
                masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
            masks[3] = 0; // the spare bits of plain 16/32-bit files are not alpha
        }
        const Channel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
        const bool alpha = bpp >= 16 && bpp != 24 && masks[3] != 0;
        if (alpha)
            picture.addAlpha();
        bool anyAlpha = false;
        const unsigned paletteSize = unsigned(palette_.size());
        std::uint8_t* bits = picture.mutableBits();
        for (std::int64_t fr = 0; fr < rows; ++fr) {
            const std::uint8_t* in = pixels.data() + std::size_t(fr) * srcStride;
            const int y = destRow(fr);
            std::uint8_t* out = bits + std::int64_t(y) * picture.stride();
            if (picture.kind() == PixelKind::Bw1) {
                const std::size_t n = (std::size_t(w) + 7) / 8;
                for (std::size_t i = 0; i < n; ++i)
                    out[i] = invertBw ? std::uint8_t(~in[i]) : in[i];
            } else if (picture.kind() == PixelKind::Palette8) {
                const unsigned mask = (1u << bpp) - 1;
                for (int x = 0; x < w; ++x) {
                    const std::size_t bit = std::size_t(x) * bpp;
                    const unsigned idx = (in[bit / 8] >> (8 - bpp - int(bit % 8))) & mask;
                    if (idx >= paletteSize)
                        doubtful_ = true;
                    out[x] = std::uint8_t(idx);
                }
            } else if (bpp == 24) {
                for (int x = 0; x < w; ++x, in += 3, out += 3)
                    out[0] = in[2], out[1] = in[1], out[2] = in[0];
            } else {
                std::uint8_t* arow = alpha ? picture.mutableAlphaRow(y) : nullptr;
                const ByteReader row(std::span(in, srcStride));
                for (int x = 0; x < w; ++x, out += 3) {
                    const std::uint32_t px = bpp == 16 ? row.u16leAt(2 * std::size_t(x))
                                                       : row.u32leAt(4 * std::size_t(x));
                    out[0] = r(px), out[1] = g(px), out[2] = b(px);
                    if (arow) {
                        arow[x] = a(px);
                        anyAlpha |= arow[x] != 0;
                    }
                }
            }
        }
        // An alpha mask over bits that are all zero is a writer's habit, not transparency.
        if (alpha && !anyAlpha)
            picture.removeAlpha();
        return rows == h_.height;
    }

    // RLE8 / RLE4. Pixels a delta skips keep index 0.
    bool decodeRle(Picture& picture, std::span<const std::uint8_t> src) {
        const std::size_t n = src.size();
        const bool four = h_.compression == kRle4;
        const int w = picture.width();
        const std::int64_t hgt = h_.height;
        std::uint8_t* bits = picture.mutableBits();
        const unsigned paletteSize = unsigned(palette_.size());
        std::int64_t x = 0, fr = 0;
        std::size_t i = 0;
        auto put = [&](unsigned idx) {
            if (x < w && fr < hgt) {
                if (idx >= paletteSize)
                    doubtful_ = true;
                bits[std::int64_t(destRow(fr)) * picture.stride() + x] = std::uint8_t(idx);
            } // a run past the end of its row is clipped, as other readers do
            ++x;
        };
        while (fr < hgt) {
            if (i + 2 > n)
                return fr == hgt - 1; // only the last row's end marks missing
            const unsigned count = src[i], value = src[i + 1];
            i += 2;
            if (count > 0) {
                for (unsigned k = 0; k < count; ++k)
                    put(four ? (k % 2 ? value & 0x0F : value >> 4) : value);
                continue;
            }
            switch (value) {
            case 0: // end of line
                x = 0, ++fr;
                break;
            case 1: // end of bitmap: the rest stays index 0
                return true;
            case 2: // delta
                if (i + 2 > n)
                    return false;
                x += src[i], fr += src[i + 1];
                i += 2;
                break;
            default: { // absolute run of `value` pixels, padded to 16 bits
                const std::size_t bytes = four ? (value + 1) / 2 : value;
                const bool truncated = i + bytes > n;
                const std::size_t have = truncated ? n - i : bytes;
                for (std::size_t k = 0; k < value && (four ? k / 2 : k) < have; ++k)
                    put(four ? (k % 2 ? src[i + k / 2] & 0x0F : src[i + k / 2] >> 4) : src[i + k]);
                if (truncated)
                    return fr == hgt - 1;
                i += (bytes + 1) & ~std::size_t(1);
                break;
            }
            }
        }
        // All rows are written. More pixel codes after them mean rows that do not exist.
        if (i + 2 <= n && !(src[i] == 0 && src[i + 1] <= 1))
            doubtful_ = true;
        return true;
    }

    ReadResult readEmbedded(std::size_t pixelOffset) {
        ReadResult result;
        result.aborted = true;
        if (pixelOffset == 0 || pixelOffset >= size_)
            return result;
        std::size_t len = size_ - pixelOffset;
        if (h_.sizeImage != 0 && h_.sizeImage < len)
            len = h_.sizeImage;
        ReadSource inner{source_.bytes.subspan(pixelOffset, len), {}, source_.maxPixels};
        result = h_.compression == kJpeg ? readJpeg(inner, 0) : readPng(inner, 0);
        result.pageCount = 1;
        if (!result.picture.isEmpty() && h_.xPelsPerMeter > 0 && h_.yPelsPerMeter > 0 &&
            result.picture.dpiX == 0) {
            result.picture.dpiX = h_.xPelsPerMeter * 0.0254;
            result.picture.dpiY = h_.yPelsPerMeter * 0.0254;
        }
        return result;
    }

    const ReadSource& source_;
    const ByteReader in_;
    std::size_t size_;
    Header h_;
    std::vector<Rgb> palette_;
    bool doubtful_ = false;
};

} // namespace

ReadResult readBmp(const ReadSource& source, int page) {
    if (page != 0)
        return {Picture(), true, 1};
    return BmpDecoder(source).run();
}

} // namespace qm
