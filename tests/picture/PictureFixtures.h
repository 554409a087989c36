#pragma once

#include "image/Picture.h"

#include <cstdint>
#include <random>
#include <vector>

namespace qm::testing {

// Every kind a picture can hold.
inline std::vector<PixelKind> allKinds() {
    std::vector<PixelKind> kinds;
    for (const auto& info : kPixelKinds)
        if (info.kind != PixelKind::None)
            kinds.push_back(info.kind);
    return kinds;
}

// A picture whose every pixel (and alpha value) differs from its neighbours,
// so a pixel put in the wrong place shows.
inline Picture patterned(int w, int h, PixelKind kind, bool alpha = false, unsigned seed = 1) {
    Picture p(w, h, kind);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = p.mutableRow(y);
        for (std::int64_t i = 0; i < p.stride(); ++i)
            row[i] = std::uint8_t(rng());
    }
    if (kind == PixelKind::Palette8) {
        std::vector<Rgb> pal;
        for (int i = 0; i < 256; ++i)
            pal.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
        p.setPalette(pal);
    }
    if (alpha) {
        p.addAlpha();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.mutableAlphaRow(y)[x] = std::uint8_t(rng());
    }
    p.dpiX = 300;
    p.dpiY = 150;
    return p;
}

// The bytes of one pixel (for Bw1 its bit, as 0 or 1).
inline std::vector<std::uint8_t> pixelAt(const Picture& p, int x, int y) {
    const int bits = bitsPerPixel(p.kind());
    if (bits == 1)
        return {std::uint8_t((p.row(y)[x >> 3] >> (7 - (x & 7))) & 1)};
    const int n = bits / 8;
    const std::uint8_t* s = p.row(y) + std::int64_t(x) * n;
    return std::vector<std::uint8_t>(s, s + n);
}

} // namespace qm::testing
