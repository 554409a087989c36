#include "image/Rotate.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <tmmintrin.h>
#endif

namespace qm {

namespace {

// A tile of source rows is copied into a small buffer (whole row segments, so
// the reads stream), transposed there, and written out as whole segments of
// destination rows. Flipping the order of the copied rows or of the written
// rows turns the transpose into either quarter turn.
constexpr int kTileRows = 128;     // source rows per tile
constexpr int kTileRowBytes = 768; // bytes of each source row per tile
constexpr int kPad = 16;           // vector loads and stores may pass a row by this

// b[c][r] = a[r][c] for pixels of N bytes; pitches in bytes.
template <int N>
void transposeTile(const std::uint8_t* a, std::int64_t pa, int rows, int cols, std::uint8_t* b,
                   std::int64_t pb) {
    for (int c = 0; c < cols; ++c) {
        const std::uint8_t* s = a + std::int64_t(c) * N;
        std::uint8_t* d = b + std::int64_t(c) * pb;
        for (int r = 0; r < rows; ++r, s += pa, d += N)
            std::memcpy(d, s, N);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QM_ROTATE_SSSE3 1
// The same for 3-byte pixels, 4 x 4 pixels at a time: each destination row of
// a block gathers 3 bytes from each of four source rows with one shuffle per row.
__attribute__((target("ssse3"))) void transposeTile3Ssse3(const std::uint8_t* a, std::int64_t pa,
                                                          int rows, int cols, std::uint8_t* b,
                                                          std::int64_t pb) {
    alignas(16) std::int8_t masks[4][4][16];
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 16; ++j)
                masks[k][i][j] =
                    (j >= 3 * i && j < 3 * i + 3) ? std::int8_t(3 * k + j - 3 * i) : -128;
    __m128i m[4][4];
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i)
            m[k][i] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[k][i]));
    const int rows4 = rows & ~3, cols4 = cols & ~3;
    for (int c = 0; c < cols4; c += 4) {
        for (int r = 0; r < rows4; r += 4) {
            const std::uint8_t* s = a + std::int64_t(r) * pa + c * 3;
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + pa));
            const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * pa));
            const __m128i a3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * pa));
            std::uint8_t* d = b + std::int64_t(c) * pb + r * 3;
            for (int k = 0; k < 4; ++k) {
                const __m128i o = _mm_or_si128(
                    _mm_or_si128(_mm_shuffle_epi8(a0, m[k][0]), _mm_shuffle_epi8(a1, m[k][1])),
                    _mm_or_si128(_mm_shuffle_epi8(a2, m[k][2]), _mm_shuffle_epi8(a3, m[k][3])));
                // 12 bytes wanted; the 4 after them are rewritten by the next
                // block or land in the row's padding.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k * pb), o);
            }
        }
        for (int r = rows4; r < rows; ++r)
            for (int k = 0; k < 4; ++k)
                std::memcpy(b + std::int64_t(c + k) * pb + r * 3,
                            a + std::int64_t(r) * pa + (c + k) * 3, 3);
    }
    for (int c = cols4; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            std::memcpy(b + std::int64_t(c) * pb + r * 3, a + std::int64_t(r) * pa + c * 3, 3);
}

bool hasSsse3() {
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}
#endif

template <int N>
void rotateBytes(const std::uint8_t* src, std::int64_t srcStride, int w, int h, std::uint8_t* dst,
                 std::int64_t dstStride, Direction dir) {
    // The destination is h wide and w high. Anticlockwise: destination row y
    // is source column w - 1 - y read downwards; clockwise: source column y
    // read upwards.
    const bool acw = dir == Direction::Anticlockwise;
    const int tileCols = std::max(16, kTileRowBytes / N);
    const std::int64_t pa = std::int64_t(tileCols) * N + kPad;
    const std::int64_t pb = std::int64_t(kTileRows) * N + kPad;
    std::vector<std::uint8_t> a(std::size_t(pa) * kTileRows), b(std::size_t(pb) * tileCols);
    auto transpose = &transposeTile<N>;
#ifdef QM_ROTATE_SSSE3
    if constexpr (N == 3)
        if (hasSsse3())
            transpose = &transposeTile3Ssse3;
#endif
    for (int c0 = 0; c0 < w; c0 += tileCols) {
        const int cols = std::min(tileCols, w - c0);
        for (int r0 = 0; r0 < h; r0 += kTileRows) {
            const int rows = std::min(kTileRows, h - r0);
            // Buffer row r holds the source row that lands at destination x = r0 + r.
            for (int r = 0; r < rows; ++r) {
                const int sr = acw ? r0 + r : h - 1 - (r0 + r);
                std::memcpy(a.data() + r * pa,
                            src + std::int64_t(sr) * srcStride + std::int64_t(c0) * N,
                            std::size_t(cols) * N);
            }
            transpose(a.data(), pa, rows, cols, b.data(), pb);
            for (int c = 0; c < cols; ++c) {
                const int y = acw ? w - 1 - (c0 + c) : c0 + c;
                std::memcpy(dst + std::int64_t(y) * dstStride + std::int64_t(r0) * N,
                            b.data() + c * pb, std::size_t(rows) * N);
            }
        }
    }
}

// Transposes an 8 x 8 bit block held one row per byte, row 0 in the top
// byte and column 0 in each byte's top bit.
inline std::uint64_t transpose8(std::uint64_t x) {
    std::uint64_t t;
    t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x = x ^ t ^ (t << 28);
    return x;
}

void rotateBits(const std::uint8_t* src, std::int64_t srcStride, int w, int h, std::uint8_t* dst,
                std::int64_t dstStride, Direction dir) {
    const bool acw = dir == Direction::Anticlockwise;
    const int srcBytes = (w + 7) / 8;
    const int dstBytes = (h + 7) / 8;
    // Rows past the picture's edge read as black, so the last byte's padding is clear.
    const std::vector<std::uint8_t> blank(std::size_t(srcBytes), 0);
    // Tiles of 8 x kTile by 8 x kTile bits: their source and destination
    // lines stay in the first-level cache.
    constexpr int kTile = 32;
    const std::uint8_t* rows[8 * kTile];
    for (int b0 = 0; b0 < dstBytes; b0 += kTile) {
        const int b1 = std::min(b0 + kTile, dstBytes);
        // Source rows for destination bytes b0..b1, eight per byte in the order
        // of that byte's bits (top bit first).
        for (int i = 0; i < 8 * (b1 - b0); ++i) {
            const int k = 8 * b0 + i;
            const int r = acw ? k : h - 1 - k;
            rows[i] = (r >= 0 && r < h) ? src + std::int64_t(r) * srcStride : blank.data();
        }
        for (int c = 0; c < srcBytes; ++c) {
            // Byte j of each block is source column 8c + j.
            const int first = 8 * c;
            const int count = std::min(8, w - first);
            std::uint8_t* d0 = dst + std::int64_t(acw ? w - 1 - first : first) * dstStride;
            const std::int64_t step = acw ? -dstStride : dstStride;
            for (int b = b0; b < b1; ++b) {
                const std::uint8_t* const* r = rows + 8 * (b - b0);
                std::uint64_t x = 0;
                for (int k = 0; k < 8; ++k)
                    x = (x << 8) | r[k][c];
                x = transpose8(x);
                std::uint8_t* d = d0 + b;
                for (int j = 0; j < count; ++j, d += step)
                    *d = std::uint8_t(x >> (56 - 8 * j));
            }
        }
    }
}

} // namespace

void rotate90Pixels(const std::uint8_t* src, std::int64_t srcStride, int w, int h, int bits,
                    std::uint8_t* dst, std::int64_t dstStride, Direction dir) {
    if (w <= 0 || h <= 0)
        return;
    switch (bits) {
    case 1:
        return rotateBits(src, srcStride, w, h, dst, dstStride, dir);
    case 8:
        return rotateBytes<1>(src, srcStride, w, h, dst, dstStride, dir);
    case 16:
        return rotateBytes<2>(src, srcStride, w, h, dst, dstStride, dir);
    case 24:
        return rotateBytes<3>(src, srcStride, w, h, dst, dstStride, dir);
    case 32:
        return rotateBytes<4>(src, srcStride, w, h, dst, dstStride, dir);
    case 48:
        return rotateBytes<6>(src, srcStride, w, h, dst, dstStride, dir);
    case 64:
        return rotateBytes<8>(src, srcStride, w, h, dst, dstStride, dir);
    default:
        break;
    }
}

Picture rotate90(const Picture& picture, Direction direction) {
    if (picture.isEmpty())
        return picture;
    const int w = picture.width(), h = picture.height();
    Picture out(h, w, picture.kind());
    rotate90Pixels(picture.bits(), picture.stride(), w, h, bitsPerPixel(picture.kind()),
                   out.mutableBits(), out.stride(), direction);
    if (!picture.palette().empty())
        out.setPalette(picture.palette());
    if (picture.hasAlpha()) {
        out.addAlpha();
        rotate90Pixels(picture.alphaRow(0), w, w, h, 8, out.mutableAlphaRow(0), h, direction);
    }
    out.dpiX = picture.dpiY;
    out.dpiY = picture.dpiX;
    return out;
}

} // namespace qm
