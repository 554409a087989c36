/*
 * Draws a Picture into 32-bit 0xffRRGGBB pixels at a zoom in percent, composited over white where
 * the picture has alpha. fetchRow turns source rows of any kind into that form. For zooms of 50%
 * or less, levelFor picks a halving level, level builds the chain of 2x2-averaged levels lazily,
 * and render samples the chosen level bilinearly. At full resolution rows come through
 * levelZeroRow, which caches whole rows of slow kinds under a byte budget and otherwise reuses
 * per-call row slots. All caches are built from the picture given to setPicture and are cleared
 * only by invalidate.
 */
#include "image/PictureRenderer.h"

#include "base/Cores.h"
#include "image/Convert.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace qm {

namespace {

constexpr std::uint32_t kOpaque = 0xff000000u;
constexpr std::uint32_t kWhite = 0xffffffffu;
// Converted rows of slow kinds are kept up to this many bytes.
constexpr std::size_t kSlowRowBudget = std::size_t(96) << 20;

constexpr std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return kOpaque | (r << 16) | (g << 8) | b;
}

struct GrayLut {
    std::array<std::uint32_t, 256> v{};
    constexpr GrayLut() {
        for (std::uint32_t i = 0; i < 256; ++i)
            v[i] = pack(i, i, i);
    }
};
// Table built at compile time that maps a gray byte to an opaque pixel.
constexpr GrayLut kGray;

// Blends two pixels channel by channel; t in 0..256 is the weight of b.
inline std::uint32_t lerp(std::uint32_t a, std::uint32_t b, std::uint32_t t) {
    // Red and blue share one multiply in separate 16-bit lanes, and alpha and green share another
    // after a shift down by 8; each lane sum is at most 255 * 256 and cannot spill. With t = 128,
    // red 0 against 255 gives (255 * 128) >> 8 = 127.
    const std::uint32_t s = 256 - t;
    const std::uint32_t rb = (((a & 0xff00ffu) * s + (b & 0xff00ffu) * t) >> 8) & 0xff00ffu;
    const std::uint32_t ag =
        ((((a >> 8) & 0xff00ffu) * s + ((b >> 8) & 0xff00ffu) * t)) & 0xff00ff00u;
    return rb | ag;
}

inline std::uint32_t average4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // Adding 0x20002 puts 2 into the red and blue lanes for rounding: 1, 2, 2, 2 averages to (7 +
    // 2) >> 2 = 2. Four bytes sum to at most 1020, which stays inside a lane.
    const std::uint32_t rb =
        (((a & 0xff00ffu) + (b & 0xff00ffu) + (c & 0xff00ffu) + (d & 0xff00ffu) + 0x20002u) >> 2) &
        0xff00ffu;
    const std::uint32_t g =
        (((a & 0xff00u) + (b & 0xff00u) + (c & 0xff00u) + (d & 0xff00u) + 0x200u) >> 2) & 0xff00u;
    return kOpaque | rb | g;
}

bool isSlowKind(PixelKind kind) {
    // Only CieLab24 gets the whole-row cache in levelZeroRow.
    return kind == PixelKind::CieLab24;
}

// Runs body(first, last) over [0, count) on a few threads when the work is large.
template <typename Body> void forRows(int count, std::int64_t pixelsPerRow, Body body) {
    const std::int64_t work = pixelsPerRow * count;
    unsigned threads = unsigned(std::min(4, usableCores()));
    // Below 2^20 pixels of work, with fewer than two cores, or with a single row, body runs on the
    // calling thread.
    if (work < (1 << 20) || threads < 2 || count < 2) {
        body(0, count);
        return;
    }
    threads = std::min<unsigned>(threads, unsigned(count));
    std::vector<std::thread> pool;
    // Rows are split into rounded-up chunks and the caller takes the first: 10 rows on 4 threads
    // gives chunk 3, so the threads get 3..6, 6..9 and 9..10 and the caller 0..3.
    const int chunk = (count + int(threads) - 1) / int(threads);
    for (unsigned t = 1; t < threads; ++t) {
        const int first = int(t) * chunk, last = std::min(count, first + chunk);
        if (first < last)
            pool.emplace_back(body, first, last);
    }
    body(0, std::min(count, chunk));
    for (auto& th : pool)
        th.join();
}

} // namespace

void PictureRenderer::setPicture(const Picture* picture) {
    picture_ = picture;
    invalidate();
}

void PictureRenderer::invalidate() {
    levels_.clear();
    levels_.shrink_to_fit();
    slowRows_.clear();
    slowRows_.shrink_to_fit();
    slowRowBytes_ = 0;
    for (Slot& s : slots_)
        s.y = -1;
    // Indexes beyond the palette stay opaque black.
    paletteLut_.fill(kOpaque);
    if (picture_ && picture_->kind() == PixelKind::Palette8) {
        const auto& pal = picture_->palette();
        for (std::size_t i = 0; i < pal.size() && i < 256; ++i)
            paletteLut_[i] = pack(pal[i].r, pal[i].g, pal[i].b);
    }
    // A non-empty slowRows_ is what tells levelZeroRow to use the row cache.
    if (picture_ && isSlowKind(picture_->kind()))
        slowRows_.resize(std::size_t(std::max(0, picture_->height())));
}

std::size_t PictureRenderer::cacheBytes() const {
    std::size_t n = slowRowBytes_;
    for (const Level& l : levels_)
        n += l.pixels.size() * sizeof(std::uint32_t);
    return n;
}

// Fills count pixels starting at column x0 of row y. It reads only the picture and the tables and
// writes only out, so level can call it from several threads at once.
void PictureRenderer::fetchRow(int y, int x0, int count, std::uint32_t* out) const {
    const Picture& p = *picture_;
    const std::uint8_t* row = p.row(y);
    switch (p.kind()) {
    case PixelKind::Bw1:
        for (int i = 0; i < count; ++i) {
            const int x = x0 + i;
            // A set bit is white and a clear bit black; bits run from the high bit of each byte.
            out[i] = (row[x >> 3] & (0x80 >> (x & 7))) ? kWhite : kOpaque;
        }
        break;
    case PixelKind::Palette8:
        for (int i = 0; i < count; ++i)
            out[i] = paletteLut_[row[x0 + i]];
        break;
    case PixelKind::Gray8:
        for (int i = 0; i < count; ++i)
            out[i] = kGray.v[row[x0 + i]];
        break;
    case PixelKind::Rgb24: {
        const std::uint8_t* s = row + std::size_t(x0) * 3;
        for (int i = 0; i < count; ++i, s += 3)
            out[i] = pack(s[0], s[1], s[2]);
        break;
    }
    case PixelKind::Rgbx32: {
        const std::uint8_t* s = row + std::size_t(x0) * 4;
        for (int i = 0; i < count; ++i, s += 4)
            out[i] = pack(s[0], s[1], s[2]);
        break;
    }
    default: {
        // Kinds without a case here, CieLab24 among them, go through convertRowToRgb24 into a
        // temporary buffer.
        std::vector<std::uint8_t> rgb(std::size_t(count) * 3);
        convertRowToRgb24(p, y, x0, count, rgb.data());
        for (int i = 0; i < count; ++i)
            out[i] = pack(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        break;
    }
    }
    if (p.hasAlpha()) {
        const std::uint8_t* a = p.alphaRow(y) + x0;
        for (int i = 0; i < count; ++i) {
            const std::uint32_t al = a[i];
            if (al == 255)
                continue;
            // Blends over white with rounding: channel * al / 255 + (255 - al), with 127 added
            // before dividing. al = 0 gives 255, white; black at al = 128 gives 32512 / 255 = 127.
            const std::uint32_t c = out[i], inv = 255 * (255 - al) + 127;
            const std::uint32_t r = (((c >> 16) & 0xff) * al + inv) / 255;
            const std::uint32_t g = (((c >> 8) & 0xff) * al + inv) / 255;
            const std::uint32_t b = ((c & 0xff) * al + inv) / 255;
            out[i] = pack(r, g, b);
        }
    }
}

int PictureRenderer::levelFor(double zoom) const {
    if (!picture_ || picture_->isEmpty() || zoom <= 0)
        return 0;
    const double scale = zoom / 100.0;
    int k = 0;
    int w = picture_->width(), h = picture_->height();
    // Halves while the next level would still be at or above the zoom: at 30% once, since 0.3 * 4
    // = 1.2 stops it, and at 25% twice, since 0.25 * 4 = 1.0 passes the tolerance. It also stops
    // when a side reaches 1 pixel or after 24 levels.
    while (k < 24 && scale * double(1 << (k + 1)) <= 1.0 + 1e-9 && w > 1 && h > 1) {
        ++k;
        w = (w + 1) / 2;
        h = (h + 1) / 2;
    }
    return k;
}

// Requires k >= 1. Levels are built in order, each from the one before and level 1 from the
// picture, so a request for level 3 first builds whichever of 1 and 2 is missing.
const PictureRenderer::Level& PictureRenderer::level(int k) {
    while (int(levels_.size()) < k) {
        const int from = int(levels_.size()); // level index to read
        const int fw = from ? levels_[from - 1].width : picture_->width();
        const int fh = from ? levels_[from - 1].height : picture_->height();
        Level next;
        // Rounded up, so an odd side keeps its last row or column: 5 becomes 3.
        next.width = (fw + 1) / 2;
        next.height = (fh + 1) / 2;
        next.pixels.resize(std::size_t(next.width) * next.height);
        const Level* src = from ? &levels_[from - 1] : nullptr;
        forRows(next.height, std::int64_t(fw) * 2, [&](int first, int last) {
            // Each thread gets its own row buffers; they are used only when reading from the
            // picture.
            std::vector<std::uint32_t> a(src ? 0 : fw), b(src ? 0 : fw);
            for (int y = first; y < last; ++y) {
                // On an odd height the last output row averages the final source row with itself.
                const int y0 = 2 * y, y1 = std::min(2 * y + 1, fh - 1);
                const std::uint32_t *r0, *r1;
                if (src) {
                    r0 = src->pixels.data() + std::size_t(y0) * fw;
                    r1 = src->pixels.data() + std::size_t(y1) * fw;
                } else {
                    fetchRow(y0, 0, fw, a.data());
                    if (y1 != y0)
                        fetchRow(y1, 0, fw, b.data());
                    r0 = a.data();
                    // With y1 equal to y0 the one buffer serves both rows, skipping a second
                    // fetch.
                    r1 = y1 != y0 ? b.data() : a.data();
                }
                std::uint32_t* out = next.pixels.data() + std::size_t(y) * next.width;
                for (int x = 0; x < next.width; ++x) {
                    const int x0 = 2 * x, x1 = std::min(2 * x + 1, fw - 1);
                    out[x] = average4(r0[x0], r0[x1], r1[x0], r1[x1]);
                }
            }
        });
        levels_.push_back(std::move(next));
    }
    // Level k sits at index k - 1; level 0 is the picture itself and is not stored.
    return levels_[std::size_t(k) - 1];
}

// Returns count pixels of picture row y starting at x0; the pointer is valid only until the slot
// or cache entry it points into is refilled.
const std::uint32_t* PictureRenderer::levelZeroRow(int y, int x0, int count, int slot) {
    if (!slowRows_.empty()) {
        std::vector<std::uint32_t>& cached = slowRows_[std::size_t(y)];
        if (!cached.empty())
            return cached.data() + x0;
        const std::size_t bytes = std::size_t(picture_->width()) * sizeof(std::uint32_t);
        // Once the budget is spent, rows fall through to the slots and are fetched again on each
        // use.
        if (slowRowBytes_ + bytes <= kSlowRowBudget) {
            cached.resize(std::size_t(picture_->width()));
            fetchRow(y, 0, picture_->width(), cached.data());
            slowRowBytes_ += bytes;
            return cached.data() + x0;
        }
    }
    // A slot matches only on the same row, start column and width.
    for (Slot& s : slots_)
        if (s.y == y && s.x0 == x0 && s.count == count)
            return s.pixels.data();
    Slot& s = slots_[slot];
    s.pixels.resize(std::size_t(count));
    fetchRow(y, x0, count, s.pixels.data());
    s.y = y;
    s.x0 = x0;
    s.count = count;
    return s.pixels.data();
}

void PictureRenderer::render(double zoom, int x, int y, int width, int height, std::uint32_t* out,
                             std::ptrdiff_t outStride) {
    if (width <= 0 || height <= 0)
        return;
    if (!picture_ || picture_->isEmpty() || zoom <= 0) {
        // Without a picture or a positive zoom, the area is painted white.
        for (int j = 0; j < height; ++j)
            std::fill_n(out + j * outStride, width, kWhite);
        return;
    }
    const int k = levelFor(zoom);
    const Level* lv = k ? &level(k) : nullptr;
    const int lw = lv ? lv->width : picture_->width();
    const int lh = lv ? lv->height : picture_->height();
    // Level pixels per content pixel.
    const double step = 100.0 / zoom / double(1 << k);

    xs0_.resize(std::size_t(width));
    xs1_.resize(std::size_t(width));
    fx_.resize(std::size_t(width));
    for (int i = 0; i < width; ++i) {
        // step is level pixels per output pixel, 100 / zoom / 2^k, so zoom 200 at level 0 gives
        // 0.5. The output pixel's centre maps onto level pixel centres, clamped to the level: with
        // step 0.5, pixel 1 lands at 0.25, so s0 is 0, s1 is 1 and fx is 64 of 256.
        const double s = std::clamp((x + i + 0.5) * step - 0.5, 0.0, double(lw - 1));
        const int s0 = int(s);
        xs0_[std::size_t(i)] = s0;
        xs1_[std::size_t(i)] = std::min(s0 + 1, lw - 1);
        fx_[std::size_t(i)] = int((s - s0) * 256.0 + 0.5);
    }
    // Sources rise with i, so the first s0 and the last s1 bound every column used; rows are
    // fetched only for that span, and the indices are made relative to xmin.
    const int xmin = xs0_.front();
    const int span = xs1_.back() - xmin + 1;
    for (int i = 0; i < width; ++i) {
        xs0_[std::size_t(i)] -= xmin;
        xs1_[std::size_t(i)] -= xmin;
    }
    blend_.resize(std::size_t(span));
    // Clearing the slots means no row fetched in an earlier call is reused.
    for (Slot& s : slots_)
        s.y = -1;

    for (int j = 0; j < height; ++j) {
        const double s = std::clamp((y + j + 0.5) * step - 0.5, 0.0, double(lh - 1));
        const int y0 = int(s), y1 = std::min(y0 + 1, lh - 1);
        const std::uint32_t fy = std::uint32_t((s - y0) * 256.0 + 0.5);
        const std::uint32_t *r0, *r1;
        if (lv) {
            r0 = lv->pixels.data() + std::size_t(y0) * lw + xmin;
            r1 = lv->pixels.data() + std::size_t(y1) * lw + xmin;
        } else {
            // Keep the slot holding y0 when fetching y1, so consecutive rows reuse both.
            const int slot0 = slots_[1].y == y0 ? 1 : 0;
            r0 = levelZeroRow(y0, xmin, span, slot0);
            // The second row is fetched only when it carries weight.
            r1 = fy ? levelZeroRow(y1, xmin, span, 1 - slot0) : r0;
        }
        const std::uint32_t* b = r0;
        // Rows are blended vertically once across the span, then each output pixel blends two
        // columns of the result.
        if (fy && r0 != r1) {
            for (int i = 0; i < span; ++i)
                blend_[std::size_t(i)] = lerp(r0[i], r1[i], fy);
            b = blend_.data();
        }
        // outStride counts pixels, not bytes.
        std::uint32_t* o = out + j * outStride;
        for (int i = 0; i < width; ++i) {
            const std::uint32_t t = std::uint32_t(fx_[std::size_t(i)]);
            const std::uint32_t a = b[xs0_[std::size_t(i)]];
            o[i] = t ? (lerp(a, b[xs1_[std::size_t(i)]], t) | kOpaque) : a;
        }
    }
}

} // namespace qm
