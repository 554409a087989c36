/*
 * Turns a region of a host-owned pixel record into a Leptonica picture. checkRecord screens the
 * record: sample type, channel count, size, pixel pointer and stride. pixFromRecord then picks a
 * builder by sample type and channel count. The builders read rows through rowOf and bring every
 * sample to 8 bits through the to8 overloads. Pictures filled byte by byte in memory order get one
 * pixEndianByteSwap at the end so Leptonica reads them in its word order. The 32-bit RGB path
 * writes whole words instead and needs no swap.
 */
#include "ocr/plugin/PixFromRecord.h"

#include "ocr/EngineContract.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iev::plugin {

namespace {

// Tesseract keeps box coordinates in 16 bits.
constexpr std::int32_t kMaxSide = 32767;

// Zero marks a type with no known width; checkRecord turns it into an error before any builder
// runs.
int bitsPerSample(std::uint32_t type) {
    switch (type) {
    case kSample8:
        return 8;
    case kSample16:
        return 16;
    case kSampleFloat32:
        return 32;
    case kSampleBit1:
        return 1;
    default:
        return 0;
    }
}

inline std::uint8_t to8(std::uint8_t v) {
    return v;
}
// Keeps only the high byte, so 0x1234 becomes 0x12 and 65535 becomes 255.
inline std::uint8_t to8(std::uint16_t v) {
    return std::uint8_t(v >> 8);
}
// Floats are read as 0..1 and rounded to the nearest step, e.g. 0.5 gives 0.5 * 255 + 0.5 = 128.0,
// so 128; anything at or above 1 is 255.
inline std::uint8_t to8(float v) {
    if (!(v > 0.0f)) // also NaN
        return 0;
    if (v >= 1.0f)
        return 255;
    return std::uint8_t(v * 255.0f + 0.5f);
}

// Row y of the region, from its first column.
template <typename S> const S* rowOf(const PixelRecord& r, const Region& g, int y) {
    // The row offset is in bytes (stride) and is widened to 64 bits before multiplying, so a tall
    // picture with a wide stride does not overflow int. The column offset is added after the cast,
    // so it counts samples, not bytes.
    return reinterpret_cast<const S*>(r.pixels + std::int64_t(g.y + y) * r.stride) +
           std::int64_t(g.x) * r.channels;
}

template <typename S> Pix* grayPix(const PixelRecord& r, const Region& g) {
    // Used only for one-channel records. 8-bit rows are copied whole; wider samples are converted
    // one by one.
    Pix* pix = pixCreate(g.width, g.height, 8);
    if (!pix)
        return nullptr;
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < g.height; ++y) {
        l_uint32* line = data + std::int64_t(y) * wpl;
        if constexpr (sizeof(S) == 1) {
            // Leptonica keeps the bytes in native words: swapped below.
            std::memcpy(line, rowOf<S>(r, g, y), std::size_t(g.width));
        } else {
            const S* s = rowOf<S>(r, g, y);
            auto* bytes = reinterpret_cast<std::uint8_t*>(line);
            for (int x = 0; x < g.width; ++x)
                bytes[x] = to8(s[x]);
        }
    }
    // One swap for the whole picture, after every row is written in memory order.
    pixEndianByteSwap(pix);
    return pix;
}

// Colour samples: tries gray first (the usual scanned page), switching to RGB
// at the first coloured pixel.
template <typename S> Pix* colourPix(const PixelRecord& r, const Region& g) {
    const int ch = r.channels;
    Pix* gray = pixCreate(g.width, g.height, 8);
    if (!gray)
        return nullptr;
    // isGray stops both loops at the first pixel whose first three samples differ after to8.
    // isBinary stays true only while every gray value so far is 0 or 255.
    bool isGray = true, isBinary = true;
    {
        l_uint32* data = pixGetData(gray);
        const int wpl = pixGetWpl(gray);
        for (int y = 0; y < g.height && isGray; ++y) {
            const S* s = rowOf<S>(r, g, y);
            auto* bytes = reinterpret_cast<std::uint8_t*>(data + std::int64_t(y) * wpl);
            for (int x = 0; x < g.width; ++x, s += ch) {
                const std::uint8_t v = to8(s[0]);
                if (v != to8(s[1]) || v != to8(s[2])) {
                    isGray = false;
                    break;
                }
                bytes[x] = v;
                isBinary = isBinary && (v == 0 || v == 255);
            }
        }
    }
    if (isGray) {
        pixEndianByteSwap(gray);
        if (!isBinary)
            return gray;
        // A page of only 0 and 255 becomes 1-bit. With threshold 128, the 0 pixels fall below it
        // and turn black, and the 255 pixels stay white.
        Pix* bw = pixThresholdToBinary(gray, 128);
        pixDestroy(&gray);
        return bw;
    }
    // The partly filled gray buffer is dropped and the whole region is read again from its first
    // row.
    pixDestroy(&gray);
    Pix* pix = pixCreate(g.width, g.height, 32);
    if (!pix)
        return nullptr;
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < g.height; ++y) {
        const S* s = rowOf<S>(r, g, y);
        l_uint32* line = data + std::int64_t(y) * wpl;
        // R goes in the top byte, then G and B, with the low byte left zero. A fourth channel is
        // stepped over by ch but never read.
        for (int x = 0; x < g.width; ++x, s += ch)
            line[x] = (l_uint32(to8(s[0])) << 24) | (l_uint32(to8(s[1])) << 16) |
                      (l_uint32(to8(s[2])) << 8);
    }
    pixSetSpp(pix, 3);
    return pix;
}

// Builds the whole record, not just the region, and clips afterwards, because a region's first bit
// can fall inside a byte.
Pix* bitPix(const PixelRecord& r, const Region& g) {
    Pix* pix = pixCreate(r.width, r.height, 1);
    if (!pix)
        return nullptr;
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    const std::size_t rowBytes = std::size_t(wpl) * 4;
    for (int y = 0; y < r.height; ++y) {
        auto* line = reinterpret_cast<std::uint8_t*>(data + std::int64_t(y) * wpl);
        // Copies the smaller of Leptonica's padded row and the record's stride, so neither buffer
        // is overrun.
        std::memcpy(line, r.pixels + std::int64_t(y) * r.stride,
                    std::min<std::size_t>(rowBytes, std::size_t(r.stride)));
    }
    // Leptonica's bytes are in native words, and it inverts only the picture's
    // own bits of those words: swapped first. Ours: 1 = white; its: 1 = black.
    pixEndianByteSwap(pix);
    pixInvert(pix, pix);
    // Clears the bits past the width in each row's last word, which the inversion may have set.
    pixSetPadBits(pix, 0);
    if (g.x == 0 && g.y == 0 && g.width == r.width && g.height == r.height)
        return pix;
    Box* box = boxCreate(g.x, g.y, g.width, g.height);
    // pixClipRectangle gives a new picture, so the full one is destroyed after clipping.
    Pix* part = pixClipRectangle(pix, box, nullptr);
    boxDestroy(&box);
    pixDestroy(&pix);
    return part;
}

} // namespace

const char* checkRecord(const PixelRecord& r) {
    const int bits = bitsPerSample(r.sampleType);
    if (bits == 0)
        return "The picture's sample type is not one the engine knows";
    if (r.channels != 1 && r.channels != 3 && r.channels != 4)
        return "The picture must have 1, 3 or 4 channels";
    if (bits == 1 && r.channels != 1)
        return "A picture of one bit per pixel has one channel";
    if (r.width < 0 || r.height < 0)
        return "The picture's size is negative";
    if (r.width == 0 || r.height == 0)
        return "The picture is empty";
    if (r.width > kMaxSide || r.height > kMaxSide)
        return "The picture is too large to recognize (at most 32767 pixels a side)";
    if (!r.pixels)
        return "The picture has no pixel memory";
    // The minimum stride comes from iev_rowStride for width pixels of bits × channels bits each.
    // The stride check runs last, after bits, width and channels are known to be valid.
    if (r.stride < iev_rowStride(r.width, std::int64_t(bits) * r.channels))
        return "The picture's row stride is shorter than its rows";
    return nullptr;
}

Pix* pixFromRecord(const PixelRecord& r, const Region& g) {
    // 1-bit records are handled before the switch; checkRecord has already ensured they have one
    // channel.
    if (r.sampleType == kSampleBit1)
        return bitPix(r, g);
    switch (r.sampleType) {
    case kSample8:
        // Anything but one channel goes to colourPix, which reads three channels, so a record that
        // passed checkRecord has at least three.
        return r.channels == 1 ? grayPix<std::uint8_t>(r, g) : colourPix<std::uint8_t>(r, g);
    case kSample16:
        return r.channels == 1 ? grayPix<std::uint16_t>(r, g) : colourPix<std::uint16_t>(r, g);
    case kSampleFloat32:
        return r.channels == 1 ? grayPix<float>(r, g) : colourPix<float>(r, g);
    default:
        return nullptr;
    }
}

} // namespace iev::plugin
