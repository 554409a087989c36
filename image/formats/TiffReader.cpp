// TIFF through libtiff, read from memory. Keeps the file's own pixel kind:
// bilevel -> Bw1, palette -> Palette8, gray 2/4/8 -> Gray8, gray 16 -> Gray16,
// float gray -> GrayFloat32, RGB 8/16 -> Rgb24/Rgb48, CMYK -> Cmyk32,
// CIELab -> CieLab24; alpha goes to the alpha plane. Anything else goes
// through libtiff's RGBA interface as Rgb24 (+ alpha).
#include "base/Error.h"
#include "image/formats/Readers.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qm {

namespace {

// A read cursor over the caller's bytes, which it does not own. The bytes must therefore outlive
// any TiffFile built on them. A pos beyond size is allowed and reads as end of file.
struct MemoryFile {
    const std::uint8_t* data;
    toff_t size;
    toff_t pos = 0;
};

// Copies up to n bytes from pos and advances pos. It returns fewer bytes near the end, and 0 when
// pos is at or past the end.
tmsize_t readProc(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<MemoryFile*>(h);
    if (n <= 0 || m->pos >= m->size)
        return 0;
    const toff_t count = std::min<toff_t>(toff_t(n), m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, std::size_t(count));
    m->pos += count;
    return tmsize_t(count);
}

// The file is opened read-only, so any write is refused with -1.
tmsize_t writeProc(thandle_t, void*, tmsize_t) {
    return -1;
}

// Returns the new position, or toff_t(-1) when the move is refused. For SEEK_CUR and SEEK_END, the
// unsigned off is reinterpreted as a signed step.
toff_t seekProc(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<MemoryFile*>(h);
    // libtiff passes relative offsets as unsigned two's complement.
    const auto rel = static_cast<std::int64_t>(off);
    std::int64_t base = 0;
    switch (whence) {
    case SEEK_SET:
        // Absolute positions above the int64 maximum are refused, so later relative seeks can do
        // their arithmetic in int64.
        if (off > toff_t(std::numeric_limits<std::int64_t>::max()))
            return toff_t(-1);
        m->pos = off;
        return m->pos;
    case SEEK_CUR:
        base = std::int64_t(m->pos);
        break;
    case SEEK_END:
        base = std::int64_t(m->size);
        break;
    default:
        return toff_t(-1);
    }
    // Refuses moves before the start and sums that overflow int64. For example, pos 10 with rel
    // -20 fails. A position past the end is accepted and then reads as end of file.
    if ((rel < 0 && base < -rel) ||
        (rel > 0 && base > std::numeric_limits<std::int64_t>::max() - rel))
        return toff_t(-1);
    m->pos = toff_t(base + rel);
    return m->pos;
}

// Nothing to release, because the memory belongs to the caller.
int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t h) {
    return static_cast<MemoryFile*>(h)->size;
}

// Handing libtiff the bytes as a "mapped file" saves a copy of every strip.
int mapProc(thandle_t h, void** base, toff_t* size) {
    auto* m = static_cast<MemoryFile*>(h);
    *base = const_cast<std::uint8_t*>(m->data);
    *size = m->size;
    // Returning 1 reports a successful mapping.
    return 1;
}
// Nothing was really mapped, so there is nothing to undo.
void unmapProc(thandle_t, void*, toff_t) {}

// libtiff's messages are of no use to the user; bad content shows as aborted.
// Errors are counted: some decoders (fax) report a bad line and carry on.
int silentHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}
// count is the TiffFile's errors_ field, passed as the handler's user data.
int countingHandler(TIFF*, void* count, const char*, const char*, va_list) {
    ++*static_cast<int*>(count);
    return 1;
}

// libtiff may allocate at most this much in one piece (strip buffers, tag arrays).
constexpr tmsize_t kMaxLibtiffAlloc = tmsize_t(1) << 30;

// Owns the TIFF handle and closes it on destruction. libtiff keeps the addresses of mem_ and
// errors_, so the object must stay where it is. Copying is deleted, which also leaves it without
// implicit move operations.
class TiffFile {
public:
    explicit TiffFile(std::span<const std::uint8_t> bytes) : mem_{bytes.data(), bytes.size()} {
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(opts, &countingHandler, &errors_);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, &silentHandler, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxLibtiffAlloc);
        // tif_ stays null when libtiff cannot open the bytes; callers check get() before anything
        // else.
        tif_ = TIFFClientOpenExt("memory", "r", &mem_, readProc, writeProc, seekProc, closeProc,
                                 sizeProc, mapProc, unmapProc, opts);
        TIFFOpenOptionsFree(opts);
    }
    ~TiffFile() {
        if (tif_)
            TIFFClose(tif_);
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* get() const { return tif_; }
    // Errors libtiff reported so far.
    int errors() const { return errors_; }

private:
    int errors_ = 0;
    MemoryFile mem_;
    TIFF* tif_ = nullptr;
};

// The sample layout of the current directory.
struct Layout {
    // Width and height stay 0 when their tags are missing, and readDirectory rejects that.
    std::uint32_t width = 0, height = 0;
    std::uint16_t spp = 1, bps = 1, photometric = PHOTOMETRIC_MINISWHITE;
    std::uint16_t planar = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t extraCount = 0;
    // Points to an array owned by libtiff, which holds extraCount sample types.
    const std::uint16_t* extraTypes = nullptr;
};

// Each defaulted field falls back to libtiff's default when the tag is absent. A missing
// Photometric tag is guessed from the sample count: three or more means RGB, otherwise black is
// zero.
Layout readLayout(TIFF* tif) {
    Layout l;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &l.extraCount, &l.extraTypes);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    return l;
}

// RESUNIT_NONE gives only an aspect ratio, so the dpi values are left untouched. Centimetre values
// are scaled by 2.54, so 118.11 pixels per cm becomes about 300 dpi. Values that are not finite or
// not positive are ignored.
void readResolution(TIFF* tif, Picture& picture) {
    float xres = 0, yres = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_NONE)
        return;
    const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && std::isfinite(xres) && xres > 0)
        picture.dpiX = xres * scale;
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) && std::isfinite(yres) && yres > 0)
        picture.dpiY = yres * scale;
}

// A fax page of blank lines packs a few thousand pixels into a byte; no real
// file packs a million.
constexpr std::uint64_t kMaxPixelsPerByte = 1 << 20;

// Calls sink(y, row) for every row, top to bottom, with the row's samples
// interleaved and packed (rowBytes each). Returns false when decoding stopped
// early. Separate planes are interleaved here (byte-sized samples only).
template <typename Sink>
bool forEachRow(TIFF* tif, const TiffFile& file, const Layout& l, std::size_t rowBytes,
                std::uint8_t* direct, Sink&& sink) {
    // A read that reported an error is not trusted, even when libtiff went on.
    const int errorsBefore = file.errors();
    // Any error libtiff reports during this call makes a read count as failed, even when it
    // returned the full byte count.
    auto clean = [&] { return file.errors() == errorsBefore; };
    // With a single sample per pixel, the separate layout is the same as the contiguous one.
    const bool separate = l.planar == PLANARCONFIG_SEPARATE && l.spp > 1;
    const int planes = separate ? l.spp : 1;
    // This is zero for sub-byte samples. It is used only when planes are separate, and choosePlan
    // limits those to whole-byte samples.
    const std::size_t sampleBytes = l.bps / 8;
    // For separate planes, one plane's row holds just one sample per pixel. rowBytes is the
    // interleaved row the sink receives.
    const std::size_t planeRowBytes = separate ? std::size_t(l.width) * sampleBytes : rowBytes;
    std::vector<std::uint8_t> band;

    // Copies one row from each plane into dst, putting sample s of pixel x at byte (x * planes +
    // s) * sampleBytes. x0 shifts the write for a tile that starts mid-row. For example, with 3
    // planes of 8-bit samples, pixel 2's second sample lands at byte 7.
    auto interleave = [&](const std::vector<std::vector<std::uint8_t>>& src,
                          std::size_t srcRowBytes, std::uint32_t srcRow, std::uint32_t x0,
                          std::uint32_t count, std::uint8_t* dst) {
        for (int s = 0; s < planes; ++s) {
            const std::uint8_t* in = src[s].data() + srcRow * srcRowBytes;
            std::uint8_t* out = dst + (std::size_t(x0) * planes + s) * sampleBytes;
            for (std::uint32_t x = 0; x < count; ++x) {
                std::memcpy(out, in, sampleBytes);
                in += sampleBytes;
                out += planes * sampleBytes;
            }
        }
    };

    // Contiguous samples in strips. This is the only branch that can decode straight into the
    // picture (direct).
    if (!TIFFIsTiled(tif) && !separate) {
        std::uint32_t rps = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
        // A missing or oversized rows-per-strip value means the whole image is one strip.
        if (rps == 0 || rps > l.height)
            rps = l.height;
        const std::size_t stripBytes = rowBytes * rps;
        // Above 64 MiB, the rows are read one scanline at a time. With direct set, the picture
        // itself is the buffer, so this branch is not needed.
        if (!direct && stripBytes > (std::size_t(64) << 20)) {
            // A huge single strip: row by row, without a strip-sized buffer.
            std::vector<std::uint8_t> line(rowBytes);
            for (std::uint32_t y = 0; y < l.height; ++y) {
                if (TIFFReadScanline(tif, line.data(), y, 0) < 0 || !clean())
                    return false;
                sink(y, line.data());
            }
            return true;
        }
        // Rounds up, so height 100 with 16 rows per strip gives 7 strips, the last holding 4 rows.
        const std::uint32_t strips = (l.height + rps - 1) / rps;
        if (TIFFNumberOfStrips(tif) < strips)
            return false;
        std::vector<std::uint8_t> buf;
        if (!direct)
            buf.resize(stripBytes);
        for (std::uint32_t strip = 0; strip < strips; ++strip) {
            const std::uint32_t y0 = strip * rps;
            const std::uint32_t rows = std::min(rps, l.height - y0);
            // A read must return exactly this many bytes and report no error; anything else goes
            // to the salvage below.
            const tmsize_t want = tmsize_t(rowBytes * rows);
            // Straight into the picture when its rows are the file's rows.
            std::uint8_t* dst = direct ? direct + std::size_t(y0) * rowBytes : buf.data();
            if (TIFFReadEncodedStrip(tif, strip, dst, want) == want && clean()) {
                // With direct set, the strip is already in the picture's rows and the sink is
                // never called. That is why direct is only offered when conversion would copy
                // bytes unchanged.
                if (!direct)
                    for (std::uint32_t r = 0; r < rows; ++r)
                        sink(y0 + r, buf.data() + r * rowBytes);
                continue;
            }
            // Damaged strip: keep the longest run of rows that decodes cleanly.
            // The picture's own rows serve as the scratch space where they can,
            // so a huge strip is not inflated a second time beside it.
            if (!direct)
                buf.resize(stripBytes);
            std::uint8_t* scratch = direct ? dst : buf.data();
            // A binary search over the row count. good always holds a count known to decode and
            // bad one known to fail. Each probe decodes the strip again from its start. For
            // example, if 10 of 16 rows decode, the probes are 8 (ok), 12 (fail), 10 (ok) and 11
            // (fail), leaving good at 10.
            std::uint32_t good = 0, bad = rows;
            while (bad - good > 1) {
                const std::uint32_t mid = good + (bad - good) / 2;
                const int before = file.errors();
                const tmsize_t n = tmsize_t(rowBytes * mid);
                if (TIFFReadEncodedStrip(tif, strip, scratch, n) == n && file.errors() == before)
                    good = mid;
                else
                    bad = mid;
            }
            // The last probe may have been a failed read that overwrote the scratch space, so the
            // good rows are decoded once more.
            if (good > 0) {
                const tmsize_t n = tmsize_t(rowBytes * good);
                TIFFReadEncodedStrip(tif, strip, scratch, n);
            }
            // Rows past the good ones are zeroed in the picture so they hold no partly decoded
            // bytes. Returning false marks the picture as aborted, and later strips are not read.
            if (direct)
                std::memset(dst + std::size_t(good) * rowBytes, 0,
                            std::size_t(rows - good) * rowBytes);
            else
                for (std::uint32_t r = 0; r < good; ++r)
                    sink(y0 + r, buf.data() + r * rowBytes);
            return false;
        }
        return true;
    }

    // Strips with separate planes. The strips of plane s are numbered from s * stripsPerPlane.
    if (!TIFFIsTiled(tif)) {
        std::uint32_t rps = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
        if (rps == 0 || rps > l.height)
            rps = l.height;
        const std::uint32_t stripsPerPlane = (l.height + rps - 1) / rps;
        if (TIFFNumberOfStrips(tif) < std::uint64_t(stripsPerPlane) * planes)
            return false;
        const std::size_t stripBytes = planeRowBytes * rps;
        std::vector<std::vector<std::uint8_t>> planeBufs(planes);
        for (auto& b : planeBufs)
            b.resize(stripBytes);
        if (separate)
            band.resize(rowBytes);
        for (std::uint32_t strip = 0; strip < stripsPerPlane; ++strip) {
            const std::uint32_t y0 = strip * rps;
            const std::uint32_t rows = std::min(rps, l.height - y0);
            const tmsize_t want = tmsize_t(planeRowBytes * rows);
            // Every plane of a strip must decode fully. Unlike the contiguous path, nothing is
            // salvaged here.
            for (int s = 0; s < planes; ++s) {
                const tmsize_t got = TIFFReadEncodedStrip(
                    tif, strip + std::uint32_t(s) * stripsPerPlane, planeBufs[s].data(), want);
                if (got < want || !clean())
                    return false;
            }
            for (std::uint32_t r = 0; r < rows; ++r) {
                if (separate) {
                    interleave(planeBufs, planeRowBytes, r, 0, l.width, band.data());
                    sink(y0 + r, band.data());
                } else {
                    sink(y0 + r, planeBufs[0].data() + r * planeRowBytes);
                }
            }
        }
        return true;
    }

    std::uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    if (tw == 0 || th == 0)
        return false;
    const tmsize_t tileBytes = TIFFTileSize(tif);
    const tmsize_t tileRowBytes = TIFFTileRowSize(tif);
    // The tile's rows must fit inside its byte size, so reading row r of a tile buffer stays
    // within it.
    if (tileBytes <= 0 || tileRowBytes <= 0 ||
        std::uint64_t(tileRowBytes) * th > std::uint64_t(tileBytes))
        return false;
    // A forged tile size would have us reserve gigabytes for a small picture;
    // real tiles are at most a few times the picture they cover.
    constexpr std::uint64_t kLargeTile = std::uint64_t(64) << 20;
    if (std::uint64_t(tileBytes) > kLargeTile &&
        std::uint64_t(tileBytes) > 4 * std::uint64_t(rowBytes) * l.height)
        return false;
    // band holds one row of tiles across the full picture width, at most th picture rows.
    const std::uint32_t rowsInBand = std::min(th, l.height);
    band.resize(rowBytes * rowsInBand);
    std::vector<std::vector<std::uint8_t>> tileBufs(planes);
    for (auto& b : tileBufs)
        b.resize(std::size_t(tileBytes));
    const int bitsPerPixel = separate ? l.bps * planes : l.bps * l.spp;
    // Tiles are read one row of tiles at a time. Edge tiles are still decoded whole into the
    // full-size buffers, and only cols columns and rows rows of them are copied out.
    for (std::uint32_t ty = 0; ty < l.height; ty += th) {
        const std::uint32_t rows = std::min(th, l.height - ty);
        for (std::uint32_t tx = 0; tx < l.width; tx += tw) {
            const std::uint32_t cols = std::min(tw, l.width - tx);
            for (int s = 0; s < planes; ++s) {
                const tmsize_t got =
                    TIFFReadEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, std::uint16_t(s)),
                                        tileBufs[s].data(), tileBytes);
                if (got < tileBytes || !clean())
                    return false;
            }
            for (std::uint32_t r = 0; r < rows; ++r) {
                std::uint8_t* dst = band.data() + r * rowBytes;
                if (separate) {
                    interleave(tileBufs, std::size_t(tileRowBytes), r, tx, cols, dst);
                } else {
                    // Tile widths are multiples of 16, so each tile starts on a byte.
                    const std::size_t offset = std::size_t(tx) * bitsPerPixel / 8;
                    // Rounds up to whole bytes. The last tile's final byte may carry padding bits
                    // past the picture's width into the row's padding.
                    const std::size_t n = (std::size_t(cols) * bitsPerPixel + 7) / 8;
                    std::memcpy(dst + offset, tileBufs[0].data() + r * std::size_t(tileRowBytes),
                                n);
                }
            }
        }
        // A band's rows go to the sink only after every tile across it is placed.
        for (std::uint32_t r = 0; r < rows; ++r)
            sink(ty + r, band.data() + r * rowBytes);
    }
    return true;
}

bool isAlpha(std::uint16_t extraType) {
    return extraType == EXTRASAMPLE_ASSOCALPHA || extraType == EXTRASAMPLE_UNASSALPHA;
}

// Rounds c * 255 / a to the nearest value and clamps to 255 when c exceeds a. Zero alpha gives
// black. For example, c 64 with a 128 gives (16320 + 64) / 128 = 128.
std::uint8_t unpremultiply(unsigned c, unsigned a) {
    if (a == 0)
        return 0;
    return std::uint8_t(std::min(255u, (c * 255 + a / 2) / a));
}

// The same as unpremultiply, on 16-bit samples and in 64-bit arithmetic so that c * 65535 cannot
// overflow.
std::uint16_t unpremultiply16(std::uint32_t c, std::uint32_t a) {
    if (a == 0)
        return 0;
    return std::uint16_t(std::min<std::uint64_t>(65535, (std::uint64_t(c) * 65535 + a / 2) / a));
}

// What the direct path does with the samples of one row.
enum class Target {
    Fallback,
    Bw1,
    GraySmall,
    Gray8,
    Gray16,
    Gray32,
    GrayFloat,
    Palette,
    Rgb8,
    Rgb16,
    Cmyk8,
    Cmyk16,
    Lab8,
    IccLab8
};

struct Plan {
    // Fallback sends the directory through libtiff's RGBA interface instead of a row converter.
    Target target = Target::Fallback;
    PixelKind kind = PixelKind::None;
    int colorChannels = 0;
    int alphaIndex = -1;     // sample index of the alpha, -1 for none
    bool associated = false; // alpha premultiplied in the file
    bool invert = false;     // MinIsWhite
};

// base(channels) needs at least that many samples per pixel. It takes alpha only when the first
// extra sample is alpha; the converters step past any other extra samples, since their stride is
// spp.
Plan choosePlan(const Layout& l) {
    Plan p;
    const bool uintSamples =
        l.sampleFormat == SAMPLEFORMAT_UINT || l.sampleFormat == SAMPLEFORMAT_VOID;
    auto base = [&](int channels) {
        if (l.spp < channels)
            return false;
        p.colorChannels = channels;
        const int extras = l.spp - channels;
        if (extras > 0 && l.extraCount > 0 && isAlpha(l.extraTypes[0])) {
            p.alphaIndex = channels;
            p.associated = l.extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
        }
        return true;
    };
    switch (l.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        if (!base(1))
            return p;
        p.invert = l.photometric == PHOTOMETRIC_MINISWHITE;
        // Float samples are accepted here, before the unsigned-only check below.
        if (l.sampleFormat == SAMPLEFORMAT_IEEEFP && (l.bps == 32 || l.bps == 64)) {
            p.target = Target::GrayFloat, p.kind = PixelKind::GrayFloat32;
        } else if (!uintSamples) {
            return p;
        } else if (l.bps == 1 && l.spp == 1) {
            p.target = Target::Bw1, p.kind = PixelKind::Bw1;
        } else if ((l.bps == 2 || l.bps == 4) && l.spp == 1) {
            p.target = Target::GraySmall, p.kind = PixelKind::Gray8;
        } else if (l.bps == 8) {
            p.target = Target::Gray8, p.kind = PixelKind::Gray8;
        } else if (l.bps == 16) {
            p.target = Target::Gray16, p.kind = PixelKind::Gray16;
        } else if (l.bps == 32) {
            // 32-bit unsigned gray is kept as Gray16, holding the top 16 bits (see convertGray32).
            p.target = Target::Gray32, p.kind = PixelKind::Gray16;
        }
        break;
    case PHOTOMETRIC_PALETTE:
        // Palette pictures must have one sample of 1, 2, 4 or 8 bits.
        if (uintSamples && l.spp == 1 && (l.bps == 1 || l.bps == 2 || l.bps == 4 || l.bps == 8))
            p.target = Target::Palette, p.kind = PixelKind::Palette8, p.colorChannels = 1;
        break;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR: // only reached with JPEG set to hand out RGB
        if (!uintSamples || !base(3))
            return p;
        if (l.bps == 8)
            p.target = Target::Rgb8, p.kind = PixelKind::Rgb24;
        else if (l.bps == 16)
            p.target = Target::Rgb16, p.kind = PixelKind::Rgb48;
        break;
    case PHOTOMETRIC_SEPARATED:
        if (!uintSamples || !base(4))
            return p;
        if (l.bps == 8)
            p.target = Target::Cmyk8, p.kind = PixelKind::Cmyk32;
        else if (l.bps == 16)
            p.target = Target::Cmyk16, p.kind = PixelKind::Cmyk32;
        break;
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
        if (l.bps == 8 && base(3)) {
            p.target = l.photometric == PHOTOMETRIC_CIELAB ? Target::Lab8 : Target::IccLab8;
            p.kind = PixelKind::CieLab24;
        }
        break;
    default:
        break;
    }
    // Bit-packed samples cannot be interleaved from separate planes here.
    if (p.target != Target::Fallback && l.planar == PLANARCONFIG_SEPARATE && l.spp > 1 &&
        l.bps % 8 != 0)
        p = Plan{};
    return p;
}

// The map has 1 << bps entries per channel. If every entry is below 256, the values are taken as
// 8-bit. Otherwise 16-bit values are scaled with rounding, so 65535 gives 255 and 32768 gives 128.
std::vector<Rgb> readColormap(TIFF* tif, int bps) {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b)
        return {};
    const int n = 1 << bps;
    // Some writers store 8-bit values in the 16-bit map; take them as they are.
    bool eightBit = true;
    for (int i = 0; i < n && eightBit; ++i)
        eightBit = r[i] < 256 && g[i] < 256 && b[i] < 256;
    auto conv = [&](std::uint16_t v) {
        return std::uint8_t(eightBit ? v : (v * 255u + 32767u) / 65535u);
    };
    std::vector<Rgb> palette(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        palette[std::size_t(i)] = {conv(r[i]), conv(g[i]), conv(b[i])};
    return palette;
}

// Float gray: 0.0 = black, 1.0 = white. Values already in [0, 1] stay; a
// range given by SMin/SMaxSampleValue is mapped onto [0, 1]; otherwise the
// data's own minimum and maximum are. NaN becomes 0.
void normaliseFloat(TIFF* tif, Picture& picture, bool invert) {
    // lo and hi cover only finite samples, so infinities and NaN do not stretch the range.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const float*>(picture.row(y));
        for (int x = 0; x < picture.width(); ++x)
            if (std::isfinite(row[x]))
                lo = std::min<double>(lo, row[x]), hi = std::max<double>(hi, row[x]);
    }
    double smin = 0, smax = 0;
    if (TIFFGetField(tif, TIFFTAG_SMINSAMPLEVALUE, &smin) &&
        TIFFGetField(tif, TIFFTAG_SMAXSAMPLEVALUE, &smax) && std::isfinite(smin) &&
        std::isfinite(smax) && smax > smin) {
        lo = smin, hi = smax;
    } else if (!(lo < hi) || (lo >= 0 && hi <= 1)) {
        lo = 0, hi = 1;
    }
    // Each branch above leaves hi greater than lo, so the scale is finite and positive. For
    // example, data spanning 0 to 4096 gives a scale of 1/4096.
    const double scale = 1.0 / (hi - lo);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<float*>(picture.mutableRow(y));
        for (int x = 0; x < picture.width(); ++x) {
            double v =
                std::isnan(row[x]) ? 0.0 : std::clamp((double(row[x]) - lo) * scale, 0.0, 1.0);
            row[x] = float(invert ? 1.0 - v : v);
        }
    }
}

// Reads a value at any byte offset; memcpy avoids misaligned access on the file's bytes.
template <typename T> T load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One row of the file's samples and where it goes: the picture's row and,
// when the picture has one, its alpha row.
struct RowJob {
    const Layout& layout;
    const Plan& plan;
    std::size_t rowBytes; // of the file's row
    // This is zero when samples are 8 bits or wider.
    unsigned maxSmall;    // the largest 2- or 4-bit sample
};
using RowConverter = void (*)(const RowJob& job, const std::uint8_t* in, std::uint8_t* out,
                              std::uint8_t* alpha);

// The packed bits are copied whole. MinIsWhite is inverted bitwise, padding bits included.
void convertBw1(const RowJob& job, const std::uint8_t* in, std::uint8_t* out, std::uint8_t*) {
    if (job.plan.invert)
        for (std::size_t i = 0; i < job.rowBytes; ++i)
            out[i] = std::uint8_t(~in[i]);
    else
        std::memcpy(out, in, job.rowBytes);
}

// Samples are packed most significant bit first, and each is scaled so its maximum gives 255. For
// example, with bps 2, pixel 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4. A value
// of 1 becomes 85.
void convertGraySmall(const RowJob& job, const std::uint8_t* in, std::uint8_t* out, std::uint8_t*) {
    const int bps = job.layout.bps;
    for (std::uint32_t x = 0; x < job.layout.width; ++x) {
        const std::size_t bit = std::size_t(x) * bps;
        const unsigned v = (in[bit / 8] >> (8 - bps - bit % 8)) & job.maxSmall;
        const unsigned g = v * 255 / job.maxSmall;
        out[x] = std::uint8_t(job.plan.invert ? 255 - g : g);
    }
}

// Indices are copied unscaled; 8-bit rows are copied whole.
void convertPalette(const RowJob& job, const std::uint8_t* in, std::uint8_t* out, std::uint8_t*) {
    const int bps = job.layout.bps;
    if (bps == 8) {
        std::memcpy(out, in, job.layout.width);
        return;
    }
    for (std::uint32_t x = 0; x < job.layout.width; ++x) {
        const std::size_t bit = std::size_t(x) * bps;
        out[x] = std::uint8_t((in[bit / 8] >> (8 - bps - bit % 8)) & job.maxSmall);
    }
}

void convertGray8(const RowJob& job, const std::uint8_t* in, std::uint8_t* out,
                  std::uint8_t* alpha) {
    const Plan& plan = job.plan;
    const int spp = job.layout.spp;
    for (std::uint32_t x = 0; x < job.layout.width; ++x) {
        unsigned g = in[std::size_t(x) * spp];
        // alpha is non-null only when the plan has an alpha sample, because the picture's alpha
        // plane was added just for that case.
        if (alpha) {
            const unsigned a = in[std::size_t(x) * spp + plan.alphaIndex];
            alpha[x] = std::uint8_t(a);
            if (plan.associated)
                g = unpremultiply(g, a);
        }
        out[x] = std::uint8_t(plan.invert ? 255 - g : g);
    }
}

void convertGray16(const RowJob& job, const std::uint8_t* in, std::uint8_t* out,
                   std::uint8_t* alpha) {
    const Plan& plan = job.plan;
    const int spp = job.layout.spp;
    auto* o = reinterpret_cast<std::uint16_t*>(out);
    for (std::uint32_t x = 0; x < job.layout.width; ++x) {
        std::uint32_t g = load<std::uint16_t>(in + std::size_t(x) * spp * 2);
        if (alpha) {
            const std::uint32_t a =
                load<std::uint16_t>(in + (std::size_t(x) * spp + plan.alphaIndex) * 2);
            // The picture's alpha plane is 8-bit, so only the top byte of the 16-bit alpha is
            // kept.
            alpha[x] = std::uint8_t(a >> 8);
            if (plan.associated)
                g = unpremultiply16(g, a);
        }
        o[x] = std::uint16_t(plan.invert ? 65535 - g : g);
    }
}

void convertGray32(const RowJob& job, const std::uint8_t* in, std::uint8_t* out,
                   std::uint8_t* alpha) {
    const Plan& plan = job.plan;
    const int spp = job.layout.spp;
    auto* o = reinterpret_cast<std::uint16_t*>(out);
    for (std::uint32_t x = 0; x < job.layout.width; ++x) {
        // Keeps the top 16 bits of each sample. Associated alpha is not undone for 32-bit gray.
        const std::uint32_t g = load<std::uint32_t>(in + std::size_t(x) * spp * 4) >> 16;
        if (alpha)
            alpha[x] = std::uint8_t(
                load<std::uint32_t>(in + (std::size_t(x) * spp + plan.alphaIndex) * 4) >> 24);
        o[x] = std::uint16_t(plan.invert ? 65535 - g : g);
    }
}

void convertGrayFloat(const RowJob& job, const std::uint8_t* in, std::uint8_t* out,
                      std::uint8_t* alpha) {
    const int spp = job.layout.spp;
    const std::uint32_t w = job.layout.width;
    auto* o = reinterpret_cast<float*>(out);
    for (std::uint32_t x = 0; x < w; ++x) {
        // 64-bit samples are narrowed to float. Values are left raw here and brought into [0, 1]
        // by normaliseFloat after all rows.
        if (job.layout.bps == 64)
            o[x] = float(load<double>(in + std::size_t(x) * spp * 8));
        else
            o[x] = load<float>(in + std::size_t(x) * spp * 4);
    }
    if (alpha)
        std::fill(alpha, alpha + w, 255); // float alpha: not worth a plane of its own
}

void convertRgb8(const RowJob& job, const std::uint8_t* in, std::uint8_t* out,
                 std::uint8_t* alpha) {
    const Plan& plan = job.plan;
    const int spp = job.layout.spp;
    const std::uint32_t w = job.layout.width;
    // With exactly three samples the plan can have no alpha, since alpha needs a fourth, so the
    // row is copied as is.
    if (spp == 3) {
        std::memcpy(out, in, std::size_t(w) * 3);
        return;
    }
    for (std::uint32_t x = 0; x < w; ++x, in += spp, out += 3) {
        if (alpha) {
            const unsigned a = in[plan.alphaIndex];
            alpha[x] = std::uint8_t(a);
            if (plan.associated) {
                out[0] = unpremultiply(in[0], a), out[1] = unpremultiply(in[1], a),
                out[2] = unpremultiply(in[2], a);
                continue;
            }
        }
        out[0] = in[0], out[1] = in[1], out[2] = in[2];
    }
}

void convertRgb16(const RowJob& job, const std::uint8_t* in, std::uint8_t* out,
                  std::uint8_t* alpha) {
    const Plan& plan = job.plan;
    const int spp = job.layout.spp;
    auto* o = reinterpret_cast<std::uint16_t*>(out);
    for (std::uint32_t x = 0; x < job.layout.width; ++x, in += spp * 2, o += 3) {
        const std::uint32_t r = load<std::uint16_t>(in), g = load<std::uint16_t>(in + 2),
                            b = load<std::uint16_t>(in + 4);
        if (alpha) {
            const std::uint32_t a = load<std::uint16_t>(in + plan.alphaIndex * 2);
            alpha[x] = std::uint8_t(a >> 8);
            if (plan.associated) {
                o[0] = unpremultiply16(r, a), o[1] = unpremultiply16(g, a),
                o[2] = unpremultiply16(b, a);
                continue;
            }
        }
        o[0] = std::uint16_t(r), o[1] = std::uint16_t(g), o[2] = std::uint16_t(b);
    }
}

void convertCmyk8(const RowJob& job, const std::uint8_t* in, std::uint8_t* out,
                  std::uint8_t* alpha) {
    const int spp = job.layout.spp;
    for (std::uint32_t x = 0; x < job.layout.width; ++x, in += spp, out += 4) {
        // The first four samples are copied unchanged; any alpha and other extra samples are
        // skipped by the spp stride.
        std::memcpy(out, in, 4);
        if (alpha)
            alpha[x] = in[job.plan.alphaIndex];
    }
}

void convertCmyk16(const RowJob& job, const std::uint8_t* in, std::uint8_t* out,
                   std::uint8_t* alpha) {
    const int spp = job.layout.spp;
    for (std::uint32_t x = 0; x < job.layout.width; ++x, in += spp * 2, out += 4) {
        for (int c = 0; c < 4; ++c)
            out[c] = std::uint8_t(load<std::uint16_t>(in + c * 2) >> 8);
        if (alpha)
            alpha[x] = std::uint8_t(load<std::uint16_t>(in + job.plan.alphaIndex * 2) >> 8);
    }
}

void convertLab8(const RowJob& job, const std::uint8_t* in, std::uint8_t* out,
                 std::uint8_t* alpha) {
    // ICC Lab stores a and b offset by 128; CIELab as signed bytes, as we do.
    const std::uint8_t shift = job.plan.target == Target::IccLab8 ? 128 : 0;
    const int spp = job.layout.spp;
    for (std::uint32_t x = 0; x < job.layout.width; ++x, in += spp, out += 3) {
        out[0] = in[0];
        // The subtraction wraps in eight bits, so an ICC value of 128, meaning zero, becomes the
        // signed byte 0.
        out[1] = std::uint8_t(in[1] - shift);
        out[2] = std::uint8_t(in[2] - shift);
        if (alpha)
            alpha[x] = in[job.plan.alphaIndex];
    }
}

// The converter of the direct path's target; null for the fallback.
RowConverter rowConverter(Target target) {
    switch (target) {
    case Target::Bw1:
        return &convertBw1;
    case Target::GraySmall:
        return &convertGraySmall;
    case Target::Gray8:
        return &convertGray8;
    case Target::Gray16:
        return &convertGray16;
    case Target::Gray32:
        return &convertGray32;
    case Target::GrayFloat:
        return &convertGrayFloat;
    case Target::Palette:
        return &convertPalette;
    case Target::Rgb8:
        return &convertRgb8;
    case Target::Rgb16:
        return &convertRgb16;
    case Target::Cmyk8:
        return &convertCmyk8;
    case Target::Cmyk16:
        return &convertCmyk16;
    case Target::Lab8:
    case Target::IccLab8:
        return &convertLab8;
    case Target::Fallback:
        break;
    }
    return nullptr;
}

// Kinds whose rows are the file's rows byte for byte, with no row padding:
// libtiff may decode straight into the picture.
bool rowsAreTheFilesRows(const Plan& plan, int spp, int bps) {
    // Inversion and alpha both need a per-pixel pass. So do sub-byte gray, 32-bit gray, float,
    // 16-bit CMYK and ICC Lab, which is shifted by 128.
    if (plan.invert || plan.alphaIndex >= 0)
        return false;
    switch (plan.target) {
    case Target::Bw1:
        return true;
    case Target::Palette:
        return bps == 8;
    case Target::Gray8:
    case Target::Gray16:
        return spp == 1;
    case Target::Rgb8:
    case Target::Rgb16:
    case Target::Lab8:
        return spp == 3;
    case Target::Cmyk8:
        return spp == 4;
    default:
        return false;
    }
}

// Decodes through libtiff's RGBA interface: any photometric libtiff knows.
ReadResult readThroughRgba(TIFF* tif, const TiffFile& file, const ReadSource& source,
                           const Layout& l) {
    ReadResult result;
    char message[1024] = {};
    // The decoder accepts the directory only if libtiff's RGBA interface can handle it.
    if (!TIFFRGBAImageOK(tif, message)) {
        result.aborted = true;
        return result;
    }
    // The raster below holds 4 bytes per pixel, so the size is checked for the Rgbx32 kind as well
    // as the Rgb24 picture.
    if (!pictureSizeAllowed(source, l.width, l.height, PixelKind::Rgb24) ||
        !Picture::fits(l.width, l.height, PixelKind::Rgbx32)) {
        refuseSize(l.width, l.height, source.bytes.size(), kMaxPixelsPerByte);
        result.aborted = true;
        return result;
    }
    std::vector<std::uint32_t> raster(std::size_t(l.width) * l.height);
    const int errorsBefore = file.errors();
    const int ok =
        TIFFReadRGBAImageOriented(tif, l.width, l.height, raster.data(), ORIENTATION_TOPLEFT, 1);
    Picture picture(int(l.width), int(l.height), PixelKind::Rgb24);
    // Any extra sample gets an alpha plane filled from libtiff's alpha channel, whatever type the
    // sample declares.
    const bool alpha = l.extraCount > 0;
    if (alpha)
        picture.addAlpha();
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint32_t* in = raster.data() + std::size_t(y) * l.width;
        std::uint8_t* out = picture.mutableRow(y);
        std::uint8_t* a = alpha ? picture.mutableAlphaRow(y) : nullptr;
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint32_t px = in[x];
            const unsigned av = TIFFGetA(px);
            if (a) {
                // libtiff hands out premultiplied colour.
                out[0] = unpremultiply(TIFFGetR(px), av);
                out[1] = unpremultiply(TIFFGetG(px), av);
                out[2] = unpremultiply(TIFFGetB(px), av);
                a[x] = std::uint8_t(av);
            } else {
                out[0] = std::uint8_t(TIFFGetR(px));
                out[1] = std::uint8_t(TIFFGetG(px));
                out[2] = std::uint8_t(TIFFGetB(px));
            }
            out += 3;
        }
    }
    readResolution(tif, picture);
    result.picture = std::move(picture);
    // The picture is kept even on failure; the flag marks it as possibly incomplete.
    result.aborted = !ok || file.errors() != errorsBefore;
    return result;
}

ReadResult readDirectory(TIFF* tif, const TiffFile& file, const ReadSource& source) {
    Layout l = readLayout(tif);
    ReadResult result;
    if (l.width == 0 || l.height == 0 || l.spp == 0 || l.bps == 0) {
        result.aborted = true;
        return result;
    }
    // YCbCr with JPEG compression is read as RGB; any other YCbCr goes through the RGBA interface.
    if (l.photometric == PHOTOMETRIC_YCBCR && l.compression == COMPRESSION_JPEG) {
        // libjpeg converts to RGB; the layout then reads as plain RGB.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    } else if (l.photometric == PHOTOMETRIC_YCBCR) {
        return readThroughRgba(tif, file, source, l);
    }
    const Plan plan = choosePlan(l);
    if (plan.target == Target::Fallback)
        return readThroughRgba(tif, file, source, l);
    if (!pictureSizeAllowed(source, l.width, l.height, plan.kind)) {
        refuseSize(l.width, l.height, source.bytes.size(), kMaxPixelsPerByte);
        result.aborted = true;
        return result;
    }

    // libtiff's scanline size must match the row size computed here, which for separate planes is
    // one plane's row. For example, width 10, spp 3 and bps 8 give rowBytes 30, and a separate
    // scanline of 10.
    const tmsize_t scanline = TIFFScanlineSize(tif);
    const bool separate = l.planar == PLANARCONFIG_SEPARATE && l.spp > 1;
    const std::size_t rowBytes = (std::size_t(l.width) * l.spp * l.bps + 7) / 8;
    if (scanline <= 0 || std::size_t(scanline) != (separate ? rowBytes / l.spp : rowBytes)) {
        result.aborted = true;
        return result;
    }

    Picture picture(int(l.width), int(l.height), plan.kind);
    std::vector<Rgb> palette;
    if (plan.target == Target::Palette) {
        palette = readColormap(tif, l.bps);
        if (palette.empty()) {
            result.aborted = true;
            return result;
        }
        picture.setPalette(palette);
    }
    if (plan.alphaIndex >= 0)
        picture.addAlpha();

    // maxSmall is the largest sub-byte value, such as 3 for bps 2 or 15 for bps 4.
    const RowJob job{l, plan, rowBytes, l.bps < 8 ? (1u << l.bps) - 1 : 0};
    const RowConverter convert = rowConverter(plan.target);
    auto sink = [&](std::uint32_t y, const std::uint8_t* in) {
        std::uint8_t* alpha = plan.alphaIndex >= 0 ? picture.mutableAlphaRow(int(y)) : nullptr;
        convert(job, in, picture.mutableRow(int(y)), alpha);
    };
    // libtiff writes straight into the picture only when the conversion would copy bytes unchanged
    // and the picture's stride equals the file's row size, with no padding.
    std::uint8_t* direct =
        rowsAreTheFilesRows(plan, l.spp, l.bps) && std::int64_t(rowBytes) == picture.stride()
            ? picture.mutableBits()
            : nullptr;
    const bool complete = forEachRow(tif, file, l, rowBytes, direct, sink);
    // Normalising needs the minimum and maximum of the whole picture, so it runs after all rows
    // are in.
    if (plan.target == Target::GrayFloat)
        normaliseFloat(tif, picture, plan.invert);
    readResolution(tif, picture);
    result.picture = std::move(picture);
    result.aborted = !complete;
    return result;
}

} // namespace

// The page count is the number of directories, clamped to int and at least 1. Page 0 uses the
// directory libtiff opened on. A negative page, or one TIFFSetDirectory cannot reach, fails with
// the count already set.
ReadResult readTiff(const ReadSource& source, int page) {
    ReadResult result;
    result.aborted = true;
    TiffFile file(source.bytes);
    TIFF* tif = file.get();
    if (!tif)
        return result;
    result.pageCount = std::max(1, int(std::min<tdir_t>(TIFFNumberOfDirectories(tif), INT32_MAX)));
    if (page < 0 || (page > 0 && !TIFFSetDirectory(tif, tdir_t(page))))
        return result;
    const int pages = result.pageCount;
    // readDirectory's result replaces the whole result, so the page count is put back afterwards.
    result = readDirectory(tif, file, source);
    result.pageCount = pages;
    return result;
}

// Returns 0 when libtiff cannot open the bytes, otherwise at least 1.
int countTiffPages(const ReadSource& source) {
    TiffFile file(source.bytes);
    if (!file.get())
        return 0;
    return std::max(1, int(std::min<tdir_t>(TIFFNumberOfDirectories(file.get()), INT32_MAX)));
}

} // namespace qm
