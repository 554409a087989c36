/*
 * Copies a trimmed rectangle out of a picture: 1-bit rows go through copyBits, other kinds copy
 * byte slices with memcpy, and palette, alpha and resolution carry over.
 */
#include "image/Crop.h"

#include <cstring>

namespace qm {

void copyBits(const std::uint8_t* src, int x0, int count, std::uint8_t* dst) {
    if (count <= 0)
        return;
    const std::uint8_t* s = src + (x0 >> 3);
    // shift is the bit offset inside the first source byte; with x0 = 3, dst[0] = (s[0] << 3) |
    // (s[1] >> 5), truncated to a byte.
    const int shift = x0 & 7;
    const int bytes = (count + 7) / 8;
    if (shift == 0) {
        std::memcpy(dst, s, std::size_t(bytes));
    } else {
        // The source byte past the last needed bit may lie beyond the row, so
        // it is read only when a wanted bit sits in it.
        const int lastSrcByte = (x0 + count - 1) >> 3;
        for (int i = 0; i < bytes; ++i) {
            const int hi = s[i] << shift;
            const int lo = ((x0 >> 3) + i + 1 <= lastSrcByte) ? s[i + 1] >> (8 - shift) : 0;
            dst[i] = std::uint8_t(hi | lo);
        }
    }
    // Clears the bits past count in the last byte: count = 10 gives rest 2, and 0xFF00 >> 2
    // narrowed to a byte is the mask 0xC0.
    if (const int rest = count & 7)
        dst[bytes - 1] &= std::uint8_t(0xFF00 >> rest);
}

Picture crop(const Picture& picture, const PixelRect& rect) {
    const PixelRect r = rect.clampedTo(picture.width(), picture.height());
    // An empty picture or a rectangle that misses it returns the same picture.
    if (picture.isEmpty() || r.isEmpty())
        return picture;
    Picture out(r.width(), r.height(), picture.kind());
    const int bits = bitsPerPixel(picture.kind());
    for (int y = 0; y < r.height(); ++y) {
        const std::uint8_t* s = picture.row(r.top + y);
        std::uint8_t* d = out.mutableRow(y);
        // A 1-bit kind can start in the middle of a byte; every other kind is copied as bits / 8
        // whole bytes per pixel.
        if (bits == 1)
            copyBits(s, r.left, r.width(), d);
        else
            std::memcpy(d, s + std::int64_t(r.left) * (bits / 8),
                        std::size_t(r.width()) * std::size_t(bits / 8));
    }
    if (!picture.palette().empty())
        out.setPalette(picture.palette());
    if (picture.hasAlpha()) {
        out.addAlpha();
        // The alpha plane holds one byte per pixel, so the column offset is r.left itself.
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(out.mutableAlphaRow(y), picture.alphaRow(r.top + y) + r.left,
                        std::size_t(r.width()));
    }
    out.dpiX = picture.dpiX;
    out.dpiY = picture.dpiY;
    return out;
}

} // namespace qm
