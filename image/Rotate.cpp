#include "image/Rotate.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qm {

namespace {

// Pixels are moved tile by tile so that the source rows a tile reads stay in
// the first-level cache while the destination is written row by row.
constexpr int kTile = 64;

template <int N> struct Px { std::uint8_t b[N]; };

template <int N>
void rotateBytes(const std::uint8_t* src, std::int64_t srcStride, int w, int h, std::uint8_t* dst,
                 std::int64_t dstStride, Direction dir) {
    using P = Px<N>;
    // Destination is h wide and w high. Destination row y walks one source
    // column: downwards (anticlockwise) or upwards (clockwise).
    const bool acw = dir == Direction::Anticlockwise;
    const std::int64_t step = acw ? srcStride : -srcStride;
    for (int y0 = 0; y0 < w; y0 += kTile) {
        const int y1 = std::min(y0 + kTile, w);
        for (int x0 = 0; x0 < h; x0 += kTile) {
            const int x1 = std::min(x0 + kTile, h);
            for (int y = y0; y < y1; ++y) {
                const int srcCol = acw ? w - 1 - y : y;
                const int srcRow = acw ? x0 : h - 1 - x0;
                const std::uint8_t* s =
                    src + std::int64_t(srcRow) * srcStride + std::int64_t(srcCol) * N;
                P* d = reinterpret_cast<P*>(dst + std::int64_t(y) * dstStride) + x0;
                for (int x = x0; x < x1; ++x, s += step)
                    std::memcpy(d++, s, N);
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
    constexpr int kBlockBytes = 16; // 128 x 128 bits per tile
    for (int c0 = 0; c0 < srcBytes; c0 += kBlockBytes) {
        const int c1 = std::min(c0 + kBlockBytes, srcBytes);
        for (int b0 = 0; b0 < dstBytes; b0 += kBlockBytes) {
            const int b1 = std::min(b0 + kBlockBytes, dstBytes);
            for (int b = b0; b < b1; ++b) {
                // The eight source rows that make destination byte b, in the
                // order of that byte's bits (top bit first).
                const std::uint8_t* rows[8];
                for (int k = 0; k < 8; ++k) {
                    const int r = acw ? 8 * b + k : h - 1 - 8 * b - k;
                    rows[k] = (r >= 0 && r < h) ? src + std::int64_t(r) * srcStride : nullptr;
                }
                for (int c = c0; c < c1; ++c) {
                    std::uint64_t x = 0;
                    for (int k = 0; k < 8; ++k)
                        x = (x << 8) | (rows[k] ? rows[k][c] : 0u);
                    x = transpose8(x);
                    const int jEnd = std::min(8, w - 8 * c);
                    for (int j = 0; j < jEnd; ++j) {
                        const int col = 8 * c + j;
                        const int y = acw ? w - 1 - col : col;
                        dst[std::int64_t(y) * dstStride + b] = std::uint8_t(x >> (56 - 8 * j));
                    }
                }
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
