// PNG through libpng, read from memory. Keeps the file's own pixel kind:
// 1-bit gray stays Bw1, palettes stay Palette8, 16-bit stays 16-bit; alpha and
// tRNS go to the alpha plane. libpng reports errors by longjmp, so every C++
// object lives in PngState, outside the frames that a longjmp skips.
#include "image/formats/Readers.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qm {

namespace {

// Large enough for any real text or profile chunk, small enough that a
// hostile chunk length cannot make libpng allocate gigabytes.
constexpr png_alloc_size_t kMaxChunkBytes = 64u << 20;

struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const std::uint8_t> bytes;
    std::int64_t maxPixels = 0;
    std::size_t offset = 0;

    // Header, filled by readHeader().
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    PixelKind kind = PixelKind::None;
    bool invertBw = false; // a white/black palette read as Bw1
    bool hasAlphaChannel = false;
    bool hasKeyColour = false; // tRNS on gray or RGB
    png_color_16 key{};
    std::vector<std::uint8_t> paletteAlpha; // tRNS on a palette
    std::vector<Rgb> palette;
    char error[160] = {};         // libpng's text for the error that stopped it
    bool tooLargeForFile = false; // the header promises more than the data can hold
    bool sizeChecked = false;     // the size is within the picture size limit
    double dpiX = 0, dpiY = 0;

    // Decoded rows as libpng delivers them (after our transforms).
    std::size_t rowBytes = 0;
    std::vector<std::uint8_t> rows; // whole picture when interlaced, else one row
    int rowsDone = 0;               // complete rows in the picture
    int passes = 1;

    ReadResult result;

    ~PngState() {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<PngState*>(png_get_io_ptr(png));
    if (length > s->bytes.size() - s->offset)
        png_error(png, "unexpected end of file");
    std::memcpy(out, s->bytes.data() + s->offset, length);
    s->offset += length;
}

// libpng sets aside a text chunk's stated length before reading it, past
// its own chunk size limit: a forged length in a tiny file asks for
// gigabytes. No allocation of libpng's (rows, chunks) needs more than this.
constexpr png_alloc_size_t kMaxLibraryAlloc = png_alloc_size_t(256) << 20;

png_voidp boundedMalloc(png_structp, png_alloc_size_t size) {
    return size <= kMaxLibraryAlloc ? std::malloc(size) : nullptr;
}
void boundedFree(png_structp, png_voidp p) {
    std::free(p);
}

// Kept in a plain buffer: nothing may throw on the way back through libpng.
void onError(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(s->error, sizeof s->error, "%s", message ? message : "");
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

void readHeader(PngState& s) {
    png_structp png = s.png;
    png_infop info = s.info;
    png_read_info(png, info);
    png_get_IHDR(png, info, &s.width, &s.height, &s.bitDepth, &s.colorType, &s.interlace, nullptr,
                 nullptr);

    png_bytep trans = nullptr;
    int transCount = 0;
    png_color_16p transColour = nullptr;
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) &&
                         png_get_tRNS(png, info, &trans, &transCount, &transColour);

    switch (s.colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        if (s.bitDepth == 1) {
            s.kind = PixelKind::Bw1;
        } else if (s.bitDepth == 16) {
            s.kind = PixelKind::Gray16;
        } else {
            s.kind = PixelKind::Gray8;
            if (s.bitDepth < 8)
                png_set_expand_gray_1_2_4_to_8(png);
        }
        break;
    case PNG_COLOR_TYPE_PALETTE: {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        std::vector<Rgb> palette(std::size_t(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
        const Rgb black{0, 0, 0}, white{255, 255, 255};
        if (s.bitDepth == 1 && !hasTrns && palette.size() == 2 &&
            ((palette[0] == black && palette[1] == white) ||
             (palette[0] == white && palette[1] == black))) {
            s.kind = PixelKind::Bw1;
            s.invertBw = palette[0] == white;
        } else {
            s.kind = PixelKind::Palette8;
            if (s.bitDepth < 8)
                png_set_packing(png);
            // Indices past the palette stay as they are; they show as black.
            if (hasTrns && trans && transCount > 0) {
                s.paletteAlpha.assign(256, 255);
                std::copy_n(trans, std::min(transCount, 256), s.paletteAlpha.begin());
            }
            s.palette = std::move(palette);
        }
        break;
    }
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        s.kind = s.bitDepth == 16 ? PixelKind::Rgb48 : PixelKind::Rgb24;
        break;
    default:
        png_error(png, "unknown colour type");
    }
    s.hasAlphaChannel = (s.colorType & PNG_COLOR_MASK_ALPHA) != 0;

    // Checked before libpng sizes its row buffers. Each stored row is a filter
    // byte and its samples, and zlib packs at most about 1032:1: a header
    // promising far more than the file could hold is refused.
    const std::uint64_t fileRowBytes =
        (std::uint64_t(s.width) * png_get_channels(png, info) * s.bitDepth + 7) / 8;
    if (std::uint64_t(s.height) * (fileRowBytes + 1) / 1100 > s.bytes.size()) {
        s.tooLargeForFile = true;
        return;
    }
    if (!pictureSizeAllowed(ReadSource{{}, {}, s.maxPixels}, s.width, s.height, s.kind))
        return;
    s.sizeChecked = true;
    if (hasTrns && transColour && s.colorType != PNG_COLOR_TYPE_PALETTE) {
        s.hasKeyColour = true;
        s.key = *transColour;
        if (s.colorType == PNG_COLOR_TYPE_GRAY && s.bitDepth > 1 && s.bitDepth < 8) {
            // The key compares with the scaled gray values libpng hands us.
            const int maxIn = (1 << s.bitDepth) - 1;
            s.key.gray = png_uint_16((s.key.gray & maxIn) * 255 / maxIn);
        }
    }
    if (s.bitDepth == 16 && std::endian::native == std::endian::little)
        png_set_swap(png);
    s.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    s.rowBytes = png_get_rowbytes(png, info);

    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        s.dpiX = resX * 0.0254;
        s.dpiY = resY * 0.0254;
    }
}

// Moves decoded row `y` (as libpng gave it) into the picture and alpha plane.
void storeRow(PngState& s, int y, const std::uint8_t* in) {
    Picture& p = s.result.picture;
    std::uint8_t* out = p.mutableRow(y);
    const int w = p.width();
    const bool alpha = p.hasAlpha();
    std::uint8_t* a = alpha ? p.mutableAlphaRow(y) : nullptr;
    const int samples = s.hasAlphaChannel ? 2 : 1;
    switch (s.kind) {
    case PixelKind::Bw1:
        std::memcpy(out, in, (std::size_t(w) + 7) / 8);
        if (s.invertBw)
            for (int i = 0; i < (w + 7) / 8; ++i)
                out[i] = std::uint8_t(~out[i]);
        if (s.hasKeyColour)
            for (int x = 0; x < w; ++x) {
                const int bit = (in[x >> 3] >> (7 - (x & 7))) & 1;
                a[x] = bit == (s.key.gray & 1) ? 0 : 255;
            }
        break;
    case PixelKind::Palette8:
        std::memcpy(out, in, std::size_t(w));
        if (alpha)
            for (int x = 0; x < w; ++x)
                a[x] = s.paletteAlpha[in[x]];
        break;
    case PixelKind::Gray8:
        for (int x = 0; x < w; ++x) {
            out[x] = in[x * samples];
            if (s.hasAlphaChannel)
                a[x] = in[x * 2 + 1];
            else if (s.hasKeyColour)
                a[x] = out[x] == s.key.gray ? 0 : 255;
        }
        break;
    case PixelKind::Gray16: {
        auto* o = reinterpret_cast<std::uint16_t*>(out);
        for (int x = 0; x < w; ++x) {
            std::uint16_t v;
            std::memcpy(&v, in + std::size_t(x) * samples * 2, 2);
            o[x] = v;
            if (s.hasAlphaChannel) {
                std::uint16_t av;
                std::memcpy(&av, in + std::size_t(x) * 4 + 2, 2);
                a[x] = std::uint8_t((av * 255u + 32767u) / 65535u);
            } else if (s.hasKeyColour) {
                a[x] = v == s.key.gray ? 0 : 255;
            }
        }
        break;
    }
    case PixelKind::Rgb24: {
        const int n = s.hasAlphaChannel ? 4 : 3;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* px = in + std::size_t(x) * n;
            out[x * 3] = px[0];
            out[x * 3 + 1] = px[1];
            out[x * 3 + 2] = px[2];
            if (s.hasAlphaChannel)
                a[x] = px[3];
            else if (s.hasKeyColour)
                a[x] =
                    (px[0] == s.key.red && px[1] == s.key.green && px[2] == s.key.blue) ? 0 : 255;
        }
        break;
    }
    case PixelKind::Rgb48: {
        const int n = s.hasAlphaChannel ? 4 : 3;
        auto* o = reinterpret_cast<std::uint16_t*>(out);
        for (int x = 0; x < w; ++x) {
            std::uint16_t px[4] = {};
            std::memcpy(px, in + std::size_t(x) * n * 2, std::size_t(n) * 2);
            o[x * 3] = px[0];
            o[x * 3 + 1] = px[1];
            o[x * 3 + 2] = px[2];
            if (s.hasAlphaChannel)
                a[x] = std::uint8_t((px[3] * 255u + 32767u) / 65535u);
            else if (s.hasKeyColour)
                a[x] =
                    (px[0] == s.key.red && px[1] == s.key.green && px[2] == s.key.blue) ? 0 : 255;
        }
        break;
    }
    default:
        break;
    }
}

// The pixel rows. Row by row for plain files, so a truncated file keeps the
// rows before the damage; into a whole-picture buffer when interlaced (the
// caller stores it, complete or not).
void readRows(PngState& s) {
    const int h = s.result.picture.height();
    if (s.passes == 1) {
        for (int y = 0; y < h; ++y) {
            png_read_row(s.png, s.rows.data(), nullptr);
            storeRow(s, y, s.rows.data());
            s.rowsDone = y + 1;
        }
    } else {
        for (int pass = 0; pass < s.passes; ++pass) {
            for (int y = 0; y < h; ++y)
                png_read_row(s.png, s.rows.data() + std::size_t(y) * s.rowBytes, nullptr);
            s.rowsDone = h;
        }
    }
    png_read_end(s.png, nullptr);
}

bool guarded(PngState& s, void (*step)(PngState&)) {
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    step(s);
    return true;
}

} // namespace

ReadResult readPng(const ReadSource& source, int page) {
    PngState s;
    s.result.aborted = true;
    s.bytes = source.bytes;
    s.maxPixels = source.maxPixels;
    if (page != 0)
        return std::move(s.result);
    if (source.bytes.size() < 8 || png_sig_cmp(source.bytes.data(), 0, 8) != 0) {
        s.result.reason = "Not a PNG file";
        return std::move(s.result);
    }

    s.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &s, onError, onWarning, nullptr,
                                     boundedMalloc, boundedFree);
    if (!s.png)
        return std::move(s.result);
    s.info = png_create_info_struct(s.png);
    if (!s.info)
        return std::move(s.result);
    png_set_read_fn(s.png, &s, readFromMemory);
    png_set_chunk_malloc_max(s.png, kMaxChunkBytes);
    // Our own size bound applies below; lift libpng's default 1,000,000 cap.
    png_set_user_limits(s.png, 0x7fffffff, 0x7fffffff);
    // A damaged ancillary chunk loses that chunk only, not the picture.
    png_set_crc_action(s.png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD);

    if (!guarded(s, readHeader)) {
        s.result.reason = s.error;
        return std::move(s.result);
    }
    if (s.tooLargeForFile)
        return std::move(s.result);

    if (!s.sizeChecked) // the data could hold it: refused with the picture's own message
        throwTooLarge(s.width, s.height);

    Picture& p = s.result.picture;
    p = Picture(int(s.width), int(s.height), s.kind); // may throw qm::Error
    p.dpiX = s.dpiX;
    p.dpiY = s.dpiY;
    if (s.kind == PixelKind::Palette8)
        p.setPalette(s.palette);
    if (s.hasAlphaChannel || s.hasKeyColour || !s.paletteAlpha.empty())
        p.addAlpha();
    s.rows.assign(s.passes > 1 ? s.rowBytes * s.height : s.rowBytes, 0);

    s.result.aborted = !guarded(s, readRows);
    if (s.result.aborted)
        s.result.reason = s.error;
    if (s.passes > 1)
        for (int y = 0; y < p.height(); ++y)
            storeRow(s, y, s.rows.data() + std::size_t(y) * s.rowBytes);
    else if (s.rowsDone == 0 && s.result.aborted)
        p = Picture();
    return std::move(s.result);
}

} // namespace qm
