#include "ocr/plugin/PagePrep.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace iev::plugin {

namespace {

constexpr double kReadingDpi = 300;
// Letters (the median connected part) lower than this many pixels are
// enlarged to about kGoodGlyph.
constexpr double kSmallGlyph = 10;
constexpr double kGoodGlyph = 20;
constexpr double kMaxEnlarge = 4;
// Leptonica's own floor for a skew measure worth acting on, and the smallest
// turn worth the resampling.
constexpr float kMinSkewConfidence = 3.0f;
constexpr float kMinSkewDegrees = 0.3f;
constexpr float kMaxSkewDegrees = 15.0f;

PixPtr own(Pix* p) {
    if (!p)
        throw std::bad_alloc();
    return PixPtr(p);
}

// 8-bit gray of any depth Leptonica reads (colour by luminance).
PixPtr grayOf(Pix* pix) {
    const int d = pixGetDepth(pix);
    if (d == 8 && !pixGetColormap(pix))
        return clonePix(pix);
    if (d == 32)
        return own(pixConvertRGBToLuminance(pix));
    if (d == 1)
        return own(pixConvert1To8(nullptr, pix, 255, 0));
    return own(pixConvertTo8(pix, 0));
}

float rankOf(Pix* gray8, float rank, int factor) {
    float v = 0;
    pixGetRankValueMasked(gray8, nullptr, 0, 0, factor, rank, &v, nullptr);
    return v;
}

struct LightMeasure {
    float ground = 255;    // typical brightness of the page's ground
    float groundLow = 255; // its darker tenth
    float ink = 0;         // the dark end of the page
};

// Per 16 x 16 tile, the brightest pixel stands for the ground (text is thin
// and sparse).
LightMeasure measureLight(Pix* gray8) {
    LightMeasure m;
    PixPtr hi(pixScaleGrayMinMax(gray8, 16, 16, L_CHOOSE_MAX));
    if (!hi)
        return m;
    m.ground = rankOf(hi.get(), 0.5f, 1);
    m.groundLow = rankOf(hi.get(), 0.1f, 1);
    // The darkest pixels of the page: text covers more than this share of
    // any page, a gray rule or bar need not.
    m.ink = rankOf(gray8, 0.002f, 2);
    return m;
}

PixPtr normalize(Pix* gray8) {
    // The ground map is the page closed (max then min) over areas wider than
    // letters, on a reduced copy: it follows shadows however dark, where a
    // fixed threshold would take a shadowed ground for ink.
    PixPtr even(pixBackgroundNormMorph(gray8, nullptr, 4, 15, 230));
    if (!even)
        return clonePix(gray8);
    // Stretch: the ground to white, the ink to near black.
    const float ink = rankOf(even.get(), 0.01f, 2);
    const int black = std::clamp(int(ink) + 10, 0, 200);
    return own(pixGammaTRC(nullptr, even.get(), 1.0f, black, 225));
}

PixPtr light(Pix* pix, LightReport& report, bool force) {
    report = {};
    if (pixGetDepth(pix) == 1)
        return clonePix(pix);
    PixPtr gray = grayOf(pix);
    LightMeasure m = measureLight(gray.get());
    // Mostly dark: light text on a dark ground.
    if (rankOf(gray.get(), 0.5f, 4) < 110) {
        pixInvert(gray.get(), gray.get());
        report.inverted = true;
        m = measureLight(gray.get());
    }
    const bool uneven = m.ground - m.groundLow > 40;
    const bool weak = m.ground - m.ink < 120;
    if (force || uneven || weak) {
        report.normalized = true;
        return normalize(gray.get());
    }
    return report.inverted ? std::move(gray) : clonePix(pix);
}

} // namespace

void PixDeleter::operator()(Pix* p) const {
    pixDestroy(&p);
}

PixPtr clonePix(Pix* p) {
    return own(pixClone(p));
}

void PageGeometry::mapBack(int& left, int& top, int& right, int& bottom) const {
    const double xs[4] = {double(left), double(right), double(right), double(left)};
    const double ys[4] = {double(top), double(top), double(bottom), double(bottom)};
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    const double c = std::cos(skewRadians), s = std::sin(skewRadians);
    for (int i = 0; i < 4; ++i) {
        double x = xs[i], y = ys[i];
        // Undo the deskew: turn back about the padded centre, drop the border.
        const double cx = paddedWidth / 2.0, cy = paddedHeight / 2.0;
        const double dx = x - cx, dy = y - cy;
        x = dx * c + dy * s + cx - padX;
        y = -dx * s + dy * c + cy - padY;
        // Undo the quarter turns (sizes of the scaled, upright-as-handed page).
        const double w = scaledWidth, h = scaledHeight;
        double ux = x, uy = y;
        switch (quarterTurns & 3) {
        case 1:
            ux = y, uy = h - x;
            break;
        case 2:
            ux = w - x, uy = h - y;
            break;
        case 3:
            ux = w - y, uy = x;
            break;
        default:
            break;
        }
        ux /= scaleX, uy /= scaleY;
        minX = std::min(minX, ux), maxX = std::max(maxX, ux);
        minY = std::min(minY, uy), maxY = std::max(maxY, uy);
    }
    left = regionX + std::clamp(int(std::floor(minX)), 0, regionWidth);
    top = regionY + std::clamp(int(std::floor(minY)), 0, regionHeight);
    right = regionX + std::clamp(int(std::ceil(maxX)), 0, regionWidth);
    bottom = regionY + std::clamp(int(std::ceil(maxY)), 0, regionHeight);
}

PixPtr removeSpecks(Pix* pix) {
    if (pixGetDepth(pix) != 1)
        return nullptr;
    l_int32 changed = 0;
    PixPtr kept(pixSelectByArea(pix, 2.5f, 8, L_SELECT_IF_GTE, &changed));
    if (!kept || !changed)
        return nullptr;
    // Only when specks are many: a clean page keeps its few dots as they are.
    l_int32 before = 0, after = 0;
    pixCountConnComp(pix, 8, &before);
    pixCountConnComp(kept.get(), 8, &after);
    if (before - after < std::max(20, before / 5))
        return nullptr;
    return kept;
}

int typicalGlyphHeight(Pix* pix) {
    PixPtr binary(pixGetDepth(pix) == 1 ? pixClone(pix) : pixConvertTo1(pix, 128));
    if (!binary)
        return 0;
    Boxa* boxes = pixConnCompBB(binary.get(), 8);
    if (!boxes)
        return 0;
    const int w = pixGetWidth(pix), h = pixGetHeight(pix);
    std::vector<int> heights;
    const int n = boxaGetCount(boxes);
    for (int i = 0; i < n; ++i) {
        l_int32 bx = 0, by = 0, bw = 0, bh = 0;
        boxaGetBoxGeometry(boxes, i, &bx, &by, &bw, &bh);
        // Specks, rules and pictures say nothing of the type's size.
        if (bh >= 3 && bh < h / 4 && bw < w / 4)
            heights.push_back(bh);
    }
    boxaDestroy(&boxes);
    if (heights.size() < 10)
        return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

PixPtr scaleForReading(Pix* pix, double dpiX, double dpiY, PageGeometry& geometry, int& dpi) {
    if (!(dpiX > 0) || dpiX > 10000)
        dpiX = 0;
    if (!(dpiY > 0) || dpiY > 10000)
        dpiY = 0;
    if (dpiX == 0)
        dpiX = dpiY;
    if (dpiY == 0)
        dpiY = dpiX;
    const double top = std::max(dpiX, dpiY);
    // Square pixels at the finer of the two resolutions.
    double sx = top > 0 ? top / dpiX : 1, sy = top > 0 ? top / dpiY : 1;
    // Files often claim 72 or 96 dpi for any picture, so the size of the type
    // itself decides whether to enlarge: Tesseract misses letters only a few
    // pixels high.
    const int glyph = typicalGlyphHeight(pix);
    if (glyph > 0 && glyph * sy < kSmallGlyph) {
        const double more = std::clamp(kGoodGlyph / (glyph * sy), 1.0, kMaxEnlarge);
        sx *= more, sy *= more;
    }
    // Assuming a 300 dpi scan reads pages as well as or better than
    // Tesseract's own estimate; finer scans keep their own figure.
    dpi = int(std::lround(std::max(kReadingDpi, top)));
    const int w = pixGetWidth(pix), h = pixGetHeight(pix);
    // Tesseract keeps coordinates in 16 bits.
    const double room = std::min(32000.0 / (w * sx), 32000.0 / (h * sy));
    if (room < 1)
        sx *= room, sy *= room;
    PixPtr out;
    if (std::abs(sx - 1) < 1e-6 && std::abs(sy - 1) < 1e-6) {
        out = clonePix(pix);
        sx = sy = 1;
    } else if (pixGetDepth(pix) == 1) {
        // Gray first, so the enlarged strokes come out smooth.
        PixPtr gray = grayOf(pix);
        out = own(pixScale(gray.get(), float(sx), float(sy)));
    } else {
        out = own(pixScale(pix, float(sx), float(sy)));
    }
    geometry.scaleX = double(pixGetWidth(out.get())) / w;
    geometry.scaleY = double(pixGetHeight(out.get())) / h;
    geometry.scaledWidth = pixGetWidth(out.get());
    geometry.scaledHeight = pixGetHeight(out.get());
    geometry.paddedWidth = geometry.scaledWidth;
    geometry.paddedHeight = geometry.scaledHeight;
    return out;
}

PixPtr turnQuarters(Pix* pix, int quarters, PageGeometry& geometry) {
    quarters &= 3;
    geometry.quarterTurns = quarters;
    PixPtr out = quarters ? own(pixRotateOrth(pix, quarters)) : clonePix(pix);
    geometry.paddedWidth = pixGetWidth(out.get());
    geometry.paddedHeight = pixGetHeight(out.get());
    geometry.padX = geometry.padY = 0;
    geometry.skewRadians = 0;
    return out;
}

PixPtr straighten(Pix* pix, PageGeometry& geometry) {
    PixPtr binary(pixGetDepth(pix) == 1 ? pixClone(pix) : pixConvertTo1(pix, 128));
    if (!binary)
        return clonePix(pix);
    float degrees = 0, confidence = 0;
    if (pixFindSkewSweepAndSearch(binary.get(), &degrees, &confidence, 4, 2, kMaxSkewDegrees, 1.0f,
                                  0.01f) != 0 ||
        confidence < kMinSkewConfidence || std::abs(degrees) < kMinSkewDegrees ||
        std::abs(degrees) > kMaxSkewDegrees)
        return clonePix(pix);
    const double a = degrees * M_PI / 180.0;
    const int w = pixGetWidth(pix), h = pixGetHeight(pix);
    // A border wide enough that the turned page loses no corner.
    const int padX = int(std::ceil((w * std::cos(a) + h * std::abs(std::sin(a)) - w) / 2)) + 2;
    const int padY = int(std::ceil((w * std::abs(std::sin(a)) + h * std::cos(a) - h) / 2)) + 2;
    PixPtr source = pixGetDepth(pix) == 1 ? grayOf(pix) : clonePix(pix);
    const l_uint32 white = pixGetDepth(source.get()) == 32 ? 0xffffff00u : 255u;
    PixPtr padded = own(pixAddBorderGeneral(source.get(), padX, padX, padY, padY, white));
    PixPtr turned(pixRotate(padded.get(), float(a), L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
    if (!turned)
        return clonePix(pix);
    geometry.padX = padX;
    geometry.padY = padY;
    geometry.paddedWidth = pixGetWidth(padded.get());
    geometry.paddedHeight = pixGetHeight(padded.get());
    geometry.skewRadians = a;
    return turned;
}

PixPtr evenLight(Pix* pix, LightReport& report) {
    return light(pix, report, false);
}

PixPtr evenLightForced(Pix* pix, LightReport& report) {
    return light(pix, report, true);
}

} // namespace iev::plugin
