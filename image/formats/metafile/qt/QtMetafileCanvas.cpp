/*
 * Draws metafile records with a QPainter onto a premultiplied ARGB QImage, then hands the result
 * back as a 24-bit picture. A factory builds a QtCanvas whose image starts fully transparent.
 * Clip, polygon, polyline, text and bitmap calls then draw onto that image, and each call wraps
 * its painter changes in save/restore so no state carries into the next record. finish() must come
 * last: it ends the painter, flattens every pixel over white and adds an alpha plane only when
 * some pixel is not opaque. Text needs a QGuiApplication, so one factory first creates an
 * offscreen one, once per process.
 */
#include "image/formats/metafile/qt/QtMetafileCanvas.h"

#include "image/formats/metafile/Text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace qm::metafile {

namespace {

QColor toQColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

// Fonts are usable only when the running application object is a QGuiApplication. With a bare
// QCoreApplication, or with none, this returns false and text() draws nothing.
bool fontsAvailable() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

class QtCanvas final : public MetafileCanvas {
public:
    // Filling with transparent gives finish() a way to tell untouched pixels from drawn ones. If
    // the size is zero or the allocation fails, the image is null and valid() reports it.
    QtCanvas(int width, int height) : image_(width, height, QImage::Format_ARGB32_Premultiplied) {
        image_.fill(Qt::transparent);
        painter_.begin(&image_);
        painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                QPainter::SmoothPixmapTransform);
    }

    bool valid() const { return !image_.isNull(); }

    // A null rectangle switches clipping off. Otherwise the clip is the rectangle given by its
    // edges, with width right - left and height bottom - top.
    void setClip(const RectD* rect) override {
        if (!rect) {
            painter_.setClipping(false);
            return;
        }
        painter_.setClipRect(
            QRectF(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
    }

    // All subpaths go into one path, so the fill rule decides how overlapping or nested polygons
    // combine. Empty polygons are skipped, and each other polygon is closed back to its first
    // point.
    void polygons(std::span<const std::vector<PointD>> shape, bool winding, const BrushDef& brush,
                  const PenDef& pen) override {
        QPainterPath path;
        path.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
        for (const auto& poly : shape) {
            if (poly.empty())
                continue;
            path.moveTo(poly[0].x, poly[0].y);
            for (std::size_t i = 1; i < poly.size(); ++i)
                path.lineTo(poly[i].x, poly[i].y);
            path.closeSubpath();
        }
        // The fill comes before the stroke, so the outline is drawn on top of the fill.
        if (brush.visible)
            painter_.fillPath(path, toQColor(brush.color));
        if (pen.visible) {
            painter_.save();
            // This shift comes from penOffset(); translating inside save/restore keeps it from
            // moving later records.
            painter_.translate(penOffset(pen), penOffset(pen));
            painter_.strokePath(path, qpen(pen));
            painter_.restore();
        }
    }

    // Nothing is drawn for fewer than two points or for a hidden pen. The brush is cleared so
    // drawPolyline strokes only and never fills the shape.
    void polyline(std::span<const PointD> points, const PenDef& pen) override {
        if (!pen.visible || points.size() < 2)
            return;
        QPolygonF poly;
        poly.reserve(qsizetype(points.size()));
        for (const PointD& p : points)
            poly << QPointF(p.x, p.y);
        painter_.save();
        painter_.translate(penOffset(pen), penOffset(pen));
        painter_.setPen(qpen(pen));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawPolyline(poly);
        painter_.restore();
    }

    // Lays out one text record at its reference point. The font's pixel height is turned into a
    // point size for the image's DPI, and the font is rescaled when that height is a cell height.
    // The run width comes either from the given per-character advances or from the font metrics;
    // the alignment bits then set the offset from the reference point before any rotation is
    // applied.
    void text(const TextDef& t) override {
        if (!fontsAvailable() || t.text.empty())
            return;
        QFont font(t.font.face.empty() ? QStringLiteral("Sans Serif")
                                       : QString::fromStdString(t.font.face));
        font.setStyleHint(QFont::SansSerif);
        // A DPI of zero or less falls back to 96. For example, a height of 32 pixels at 96 DPI
        // gives 32 * 72 / 96 = 24 points.
        const double dpi = image_.logicalDpiY() > 0 ? image_.logicalDpiY() : 96;
        double points = t.font.height * 72 / dpi;
        font.setPointSizeF(std::max(points, 0.5));
        if (t.font.cellHeight) { // the height includes the leading: find the em that gives it
            const QFontMetricsF fm(font, &image_);
            // Example: if the 24-point font measures 40 pixels tall while the cell height asked
            // for is 32, the size becomes 24 * 32 / 40 = 19.2 points. The 0.5-point floor keeps
            // the size positive.
            if (fm.height() > 0)
                font.setPointSizeF(std::max(points * t.font.height / fm.height(), 0.5));
        }
        // A weight of 0 means the default of 400. Any other weight is clamped to 1..1000 before it
        // is cast to QFont::Weight.
        font.setWeight(
            QFont::Weight(std::clamp(t.font.weight == 0 ? 400 : t.font.weight, 1, 1000)));
        font.setItalic(t.font.italic);
        font.setUnderline(t.font.underline);
        font.setStrikeOut(t.font.strikeOut);
        const QFontMetricsF fm(font, &image_);
        const QString s = QString::fromUtf16(t.text.data(), qsizetype(t.text.size()));
        // Advances are used only when there is at least one per UTF-16 unit. Otherwise the width
        // and the placement come from the font's own advance.
        const bool spaced = t.advances.size() >= t.text.size();
        double width = 0;
        if (spaced)
            for (std::size_t i = 0; i < t.text.size(); ++i)
                width += t.advances[i];
        else
            width = fm.horizontalAdvance(s);

        // The bits under mask 6 choose the horizontal alignment: centred text starts half its
        // width to the left of the reference, and right-aligned text starts its full width to the
        // left.
        double x = 0, y = 0;
        if ((t.align & 6) == kAlignCenter)
            x = -width / 2;
        else if ((t.align & 6) == kAlignRight)
            x = -width;
        // The bits under mask 24 choose the vertical alignment. For a baseline, the reference is
        // the baseline. For the bottom, the baseline moves up by the descent so that the descent
        // ends at the reference. Any other value puts the top of the ascent at the reference.
        if ((t.align & 24) == kAlignBaseline)
            y = 0;
        else if ((t.align & 24) == kAlignBottom)
            y = -fm.descent();
        else
            y = fm.ascent();

        painter_.save();
        painter_.translate(t.reference.x, t.reference.y);
        // QPainter::rotate turns clockwise in this y-down image, so the angle is negated and a
        // positive angle turns the text counterclockwise about the reference point.
        if (t.font.angle != 0)
            painter_.rotate(-t.font.angle);
        // The background box runs from ascent above the baseline to descent below it and spans the
        // run's width, in the same rotated frame as the glyphs.
        if (t.opaque)
            painter_.fillRect(QRectF(x, y - fm.ascent(), width, fm.ascent() + fm.descent()),
                              toQColor(t.background));
        painter_.setFont(font);
        painter_.setPen(toQColor(t.color));
        if (!spaced) {
            painter_.drawText(QPointF(x, y), s);
        } else {
            // Each UTF-16 unit is drawn at its own advance. A high surrogate followed by another
            // unit is drawn as one pair, and both units' advances are added.
            for (qsizetype i = 0; i < s.size(); ++i) {
                const bool pair = s[i].isHighSurrogate() && i + 1 < s.size();
                painter_.drawText(QPointF(x, y), s.mid(i, pair ? 2 : 1));
                x += t.advances[std::size_t(i)];
                if (pair)
                    x += t.advances[std::size_t(++i)];
            }
        }
        painter_.restore();
    }

    // Only Rgb24 bitmaps are drawn; other kinds and empty bitmaps are skipped. Each row is copied
    // into an ARGB32 or RGB32 QImage, taking alpha from the alpha row when there is one and 255
    // otherwise.
    void image(const RectD& dest, const Picture& bitmap, BlitMode mode) override {
        if (bitmap.isEmpty() || bitmap.kind() != PixelKind::Rgb24)
            return;
        QImage src(bitmap.width(), bitmap.height(),
                   bitmap.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < bitmap.height(); ++y) {
            const std::uint8_t* s = bitmap.row(y);
            auto* d = reinterpret_cast<QRgb*>(src.scanLine(y));
            for (int x = 0; x < bitmap.width(); ++x)
                d[x] = qRgba(s[x * 3], s[x * 3 + 1], s[x * 3 + 2],
                             bitmap.hasAlpha() ? bitmap.alphaRow(y)[x] : 255);
        }
        painter_.save();
        // Copy keeps the painter's default composition. And, Or and Xor switch to the matching
        // raster operation, which restore() undoes after the draw.
        switch (mode) {
        case BlitMode::Copy:
            break;
        case BlitMode::And:
            painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            break;
        case BlitMode::Or:
            painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            break;
        case BlitMode::Xor:
            painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        }
        // Enlarged bitmaps keep sharp pixels, as the system's stretch does;
        // reduced ones (a scanned page on a small frame) are smoothed.
        const bool enlarged =
            dest.right - dest.left > src.width() || dest.bottom - dest.top > src.height();
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, !enlarged);
        painter_.drawImage(
            QRectF(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top), src);
        painter_.restore();
    }

    // Must be the last call on the canvas: ending the painter flushes all drawing to the image,
    // and the painter cannot draw after it.
    Picture finish() override {
        painter_.end();
        Picture out(image_.width(), image_.height(), PixelKind::Rgb24);
        // The first pass stops at the first pixel that is not fully opaque. Only then does the
        // output get an alpha plane holding each pixel's alpha.
        bool blank = false;
        for (int y = 0; y < image_.height() && !blank; ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
            for (int x = 0; x < image_.width(); ++x)
                if (qAlpha(s[x]) != 255) {
                    blank = true;
                    break;
                }
        }
        if (blank)
            out.addAlpha();
        for (int y = 0; y < image_.height(); ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
            std::uint8_t* d = out.mutableRow(y);
            std::uint8_t* a = blank ? out.mutableAlphaRow(y) : nullptr;
            for (int x = 0; x < image_.width(); ++x) {
                // Premultiplied colour over white.
                const int alpha = qAlpha(s[x]);
                // Adding 255 - alpha to a premultiplied channel composites it over white. For
                // example, half-covered red (128, 0, 0) with alpha 128 becomes (255, 127, 127).
                d[x * 3] = std::uint8_t(std::min(255, qRed(s[x]) + 255 - alpha));
                d[x * 3 + 1] = std::uint8_t(std::min(255, qGreen(s[x]) + 255 - alpha));
                d[x * 3 + 2] = std::uint8_t(std::min(255, qBlue(s[x]) + 255 - alpha));
                if (a)
                    a[x] = std::uint8_t(alpha);
            }
        }
        return out;
    }

private:
    // Metafile coordinates name pixels; a line of odd width is centred on
    // the pixel, as the system's own drawing does, rather than on its corner.
    static double penOffset(const PenDef& pen) {
        // Example: width 1 or 1.4 rounds to 1, so the shift is 0.5. Width 2 rounds to 2, so there
        // is no shift.
        return (int(std::lround(pen.width)) % 2) ? 0.5 : 0.0;
    }

    // The style index is the pen's dash value in the order solid, dash, dot, dash-dot,
    // dash-dot-dot. Round caps and joins are used for every visible pen.
    static QPen qpen(const PenDef& pen) {
        if (!pen.visible)
            return QPen(Qt::NoPen);
        QPen p(toQColor(pen.color), pen.width);
        static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                              Qt::DashDotLine, Qt::DashDotDotLine};
        p.setStyle(styles[int(pen.dash)]);
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
        return p;
    }

    QImage image_;
    QPainter painter_;
};

std::unique_ptr<MetafileCanvas> makeCanvasWithOwnGui(int width, int height) {
    // call_once makes sure at most one application is created, even when several threads draw
    // their first metafile at once. If an application object already exists, nothing is created.
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance())
            return;
        // These are static because QGuiApplication keeps argc and argv by reference for its whole
        // life. The extra arguments select the offscreen platform.
        static int argc = 3;
        static char arg0[] = "quillmoor", arg1[] = "-platform", arg2[] = "offscreen";
        static char* argv[] = {arg0, arg1, arg2, nullptr};
        new QGuiApplication(argc, argv); // lives for the rest of the process
    });
    return makeQtCanvas(width, height);
}

} // namespace

// Returns null when the image could not be allocated, which includes a zero width or height.
std::unique_ptr<MetafileCanvas> makeQtCanvas(int width, int height) {
    auto canvas = std::make_unique<QtCanvas>(width, height);
    if (!canvas->valid())
        return nullptr; // no memory for it: the metafile is left undrawn
    return canvas;
}

// Use this when the program already runs a QGuiApplication. Without one, text records draw
// nothing.
void registerQtMetafileCanvas() {
    setCanvasFactory(&makeQtCanvas);
}

// The first canvas made through this factory creates the offscreen application.
void registerQtMetafileCanvasWithOwnGui() {
    setCanvasFactory(&makeCanvasWithOwnGui);
}

} // namespace qm::metafile
