/*
 * Checks PictureRenderer against a reference built pixel by pixel: at 100 % each pixel kind, with
 * and without alpha, must equal convertRowToRgb24 blended over white, and palette indexes past the
 * palette become black. Further tests check the level chosen for a zoom, box-filtered reduction
 * that keeps one-pixel strokes visible, averaging at 50 % and interpolation at 400 %. They also
 * check that a region render equals the same part of a full render, and that invalidate picks up
 * pixels changed in place. Output is opaque 0xAARRGGBB words in a caller buffer with a given
 * stride.
 */
#include "image/PictureRenderer.h"
#include "image/Convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace qm;

namespace {

// A picture of the kind with random pixel bytes (floats kept in 0..1).
Picture randomPicture(PixelKind kind, int w, int h, unsigned seed) {
    Picture p(w, h, kind);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = p.mutableRow(y);
        // Float gray gets values in thousandths from 0 to 1; every other kind gets random bytes
        // over the whole stride, padding included.
        if (kind == PixelKind::GrayFloat32) {
            auto* f = reinterpret_cast<float*>(row);
            for (int x = 0; x < w; ++x)
                f[x] = float(rng() % 1001) / 1000.0f;
        } else {
            for (std::int64_t i = 0; i < p.stride(); ++i)
                row[i] = std::uint8_t(rng());
        }
    }
    // A full 256-entry random palette gives every random index a colour.
    if (kind == PixelKind::Palette8) {
        std::vector<Rgb> pal(256);
        for (auto& c : pal)
            c = {std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng())};
        p.setPalette(pal);
    }
    return p;
}

// Converts just this one pixel to RGB and, with alpha, blends it over white with rounding: r = 0
// and a = 128 give (0 + 255*127 + 127) / 255 = 127.
std::uint32_t expected(const Picture& p, int x, int y) {
    std::uint8_t rgb[3];
    convertRowToRgb24(p, y, x, 1, rgb);
    int r = rgb[0], g = rgb[1], b = rgb[2];
    if (p.hasAlpha()) {
        const int a = p.alphaRow(y)[x];
        r = (r * a + 255 * (255 - a) + 127) / 255;
        g = (g * a + 255 * (255 - a) + 127) / 255;
        b = (b * a + 255 * (255 - a) + 127) / 255;
    }
    return 0xff000000u | std::uint32_t(r << 16) | std::uint32_t(g << 8) | std::uint32_t(b);
}

// Renders the whole w x h area from origin 0,0 into a packed buffer whose stride is w pixels.
std::vector<std::uint32_t> renderAll(PictureRenderer& r, double zoom, int w, int h) {
    std::vector<std::uint32_t> out(std::size_t(w) * h);
    r.render(zoom, 0, 0, w, h, out.data(), w);
    return out;
}

// Shift 16 gives red, 8 green and 0 blue.
int channel(std::uint32_t c, int shift) {
    return int((c >> shift) & 0xff);
}

} // namespace

TEST(PictureRenderer, EveryPixelKindShowsItsOwnColoursAtFullSize) {
    // PixelKind::None has no pixels to render, so it is skipped.
    for (const auto& info : kPixelKinds) {
        if (info.kind == PixelKind::None)
            continue;
        for (bool alpha : {false, true}) {
            Picture p = randomPicture(info.kind, 37, 5, 7);
            if (alpha) {
                p.addAlpha();
                for (int y = 0; y < p.height(); ++y)
                    for (int x = 0; x < p.width(); ++x)
                        p.mutableAlphaRow(y)[x] = std::uint8_t((x * 53 + y * 31) & 0xff);
            }
            PictureRenderer r;
            r.setPicture(&p);
            // Zoom is in percent, so 100 is full size.
            const auto out = renderAll(r, 100, p.width(), p.height());
            for (int y = 0; y < p.height(); ++y)
                for (int x = 0; x < p.width(); ++x)
                    ASSERT_EQ(out[std::size_t(y) * p.width() + x], expected(p, x, y))
                        << info.name << (alpha ? " with alpha" : "") << " at " << x << "," << y;
        }
    }
}

TEST(PictureRenderer, PaletteIndexBeyondThePaletteIsBlack) {
    Picture p(4, 1, PixelKind::Palette8);
    p.setPalette({{255, 0, 0}});
    // Index 200 lies past the one-entry palette, while the untouched indexes stay 0 and show red.
    p.mutableRow(0)[1] = 200;
    PictureRenderer r;
    r.setPicture(&p);
    const auto out = renderAll(r, 100, 4, 1);
    EXPECT_EQ(out[0], 0xffff0000u);
    EXPECT_EQ(out[1], 0xff000000u);
}

TEST(PictureRenderer, ReducedViewKeepsThinStrokesVisible) {
    // A one-pixel black line every 40 columns on white, shown at 10 %: plain
    // point sampling would lose most of them, the box-filtered levels do not.
    Picture p(800, 80, PixelKind::Gray8);
    for (int y = 0; y < p.height(); ++y) {
        std::memset(p.mutableRow(y), 255, std::size_t(p.width()));
        for (int x = 0; x < p.width(); x += 40)
            p.mutableRow(y)[x + 17] = 0;
    }
    PictureRenderer r;
    r.setPicture(&p);
    // Level 3 serves 10 %, level 1 serves exactly 50 %, and anything above 50 % uses level 0.
    EXPECT_EQ(r.levelFor(10), 3);
    EXPECT_EQ(r.levelFor(50), 1);
    EXPECT_EQ(r.levelFor(51), 0);
    // At 10 % the 800 x 80 picture becomes 80 x 8, so each output column covers 10 source columns
    // and the line at column 40k+17 falls into output columns 4k..4k+3; row 4 is checked.
    const auto out = renderAll(r, 10, 80, 8);
    for (int line = 0; line < 20; ++line) {
        int darkest = 255;
        for (int x = line * 4; x < line * 4 + 4; ++x)
            darkest = std::min(darkest, channel(out[std::size_t(4) * 80 + x], 0));
        EXPECT_LT(darkest, 250) << "line " << line; // white is 255
    }
}

TEST(PictureRenderer, HalfSizeAveragesAndEnlargedViewInterpolates) {
    Picture p(2, 2, PixelKind::Gray8);
    p.mutableRow(0)[0] = 0;
    p.mutableRow(0)[1] = 255;
    p.mutableRow(1)[0] = 255;
    p.mutableRow(1)[1] = 0;
    PictureRenderer r;
    r.setPicture(&p);
    // The 2 x 2 checkerboard shrinks to one pixel averaging 0, 255, 255 and 0, about 128.
    EXPECT_NEAR(channel(renderAll(r, 50, 1, 1)[0], 8), 128, 1);
    // At 400 % the corners keep the pixels' own values and the middle blends.
    const auto big = renderAll(r, 400, 8, 8);
    EXPECT_EQ(channel(big[0], 16), 0);
    EXPECT_EQ(channel(big[7], 16), 255);
    EXPECT_EQ(channel(big[7 * 8], 16), 255);
    EXPECT_EQ(channel(big[7 * 8 + 7], 16), 0);
    // Row 3, column 4 lies between the dark and light corners, so interpolation must give a blend
    // there.
    const int mid = channel(big[3 * 8 + 4], 16);
    EXPECT_GT(mid, 60);
    EXPECT_LT(mid, 200);
    // Monotonic along the top row.
    for (int x = 1; x < 8; ++x)
        EXPECT_GE(channel(big[x], 16), channel(big[x - 1], 16));
}

TEST(PictureRenderer, RegionMatchesTheSameRegionOfAFullRender) {
    const Picture p = randomPicture(PixelKind::Rgb24, 300, 200, 3);
    // Separate renderers, so the region render does not start from state left by the full one.
    PictureRenderer whole, part;
    whole.setPicture(&p);
    part.setPicture(&p);
    for (double zoom : {10.0, 33.0, 100.0, 250.0}) {
        // At 33 % the picture becomes 99 x 66, and the region starts at 33,16 with size 49 x 33,
        // all in zoomed pixels.
        const int w = int(std::lround(300 * zoom / 100)), h = int(std::lround(200 * zoom / 100));
        const auto all = renderAll(whole, zoom, w, h);
        const int x0 = w / 3, y0 = h / 4, pw = w / 2, ph = h / 2;
        std::vector<std::uint32_t> out(std::size_t(pw) * ph);
        part.render(zoom, x0, y0, pw, ph, out.data(), pw);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                ASSERT_EQ(out[std::size_t(y) * pw + x], all[std::size_t(y + y0) * w + x + x0])
                    << "zoom " << zoom << " at " << x << "," << y;
    }
}

TEST(PictureRenderer, InvalidateShowsAnInPlaceChange) {
    Picture p(64, 64, PixelKind::Gray8);
    PictureRenderer r;
    r.setPicture(&p);
    // A new Gray8 picture renders black, so its pixels start at zero.
    EXPECT_EQ(renderAll(r, 25, 16, 16)[0], 0xff000000u);
    for (int y = 0; y < 64; ++y)
        std::memset(p.mutableRow(y), 255, 64);
    // The pixels changed without the renderer being told; the white result shows that invalidate
    // made it read them again.
    r.invalidate();
    EXPECT_EQ(renderAll(r, 25, 16, 16)[0], 0xffffffffu);
}
