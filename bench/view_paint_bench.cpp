// Painting the picture view against Qt's own QImage + QPainter::drawImage
// (SmoothPixmapTransform) of the same region, and opening a page from JPEG and
// PNG against QImage's loader. Run: build-*/bench/view_paint_bench
#include "image/formats/LoadOperation.h"
#include "image/widgets/PictureView.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

using namespace qm;

namespace {

// Holds the ratio table's arguments: a page larger than the view, so each zoom shows only part of
// it.
constexpr int kPageW = 5000, kPageH = 7000; // A4 at 600 dpi
// Size of the viewport and of every render target below, so ours and each Qt peer fill the same
// number of pixels.
constexpr int kViewW = 1097, kViewH = 562;

// A page-like picture: white paper, lines of dark "words", a colour photo block.
Picture makePage() {
    // Built with a fixed seed, so every run sees the same page; rng() is drawn only for pixels
    // inside text lines, because the && chain stops before it elsewhere.
    Picture p(kPageW, kPageH, PixelKind::Rgb24);
    std::mt19937 rng(1);
    for (int y = 0; y < kPageH; ++y) {
        std::uint8_t* row = p.mutableRow(y);
        // Two of every three 40-row bands between rows 401 and 6599 carry text; e.g. rows 440 to
        // 479 (band 11) are text and rows 480 to 519 (band 12) are blank.
        const bool textLine = (y / 40) % 3 != 0 && y > 400 && y < 6600;
        for (int x = 0; x < kPageW; ++x) {
            std::uint8_t* px = row + 3 * x;
            std::uint8_t v = 250;
            // The photo block wins over text: its channels are gradients of x and y that wrap
            // modulo 256 in the uint8_t cast, and continue skips the grey write below.
            if (y > 1200 && y < 2800 && x > 600 && x < 2800) {
                px[0] = std::uint8_t(x / 9);
                px[1] = std::uint8_t(y / 11);
                px[2] = std::uint8_t((x + y) / 13);
                continue;
            }
            // In a text line, every seventh 23-pixel column band stays white, and about one pixel
            // in four of the rest turns dark, since rng() & 3 is zero a quarter of the time.
            if (textLine && x > 400 && x < 4600 && ((x / 23) % 7) != 0 && (rng() & 3) == 0)
                v = 20;
            px[0] = px[1] = px[2] = v;
        }
    }
    return p;
}

// Made once on first use and shared by every benchmark; each benchmark first reaches it in setup,
// before its timed loop.
const Picture& page() {
    static const Picture p = makePage();
    return p;
}

QImage qtPage() {
    // Same pixels as page() in Qt's 32-bit RGB format, converted once; returning by value shares
    // the data through QImage's implicit sharing.
    static const QImage img = [] {
        QImage q(kPageW, kPageH, QImage::Format_RGB32);
        for (int y = 0; y < kPageH; ++y) {
            const std::uint8_t* s = page().row(y);
            auto* d = reinterpret_cast<QRgb*>(q.scanLine(y));
            for (int x = 0; x < kPageW; ++x)
                d[x] = qRgb(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
        }
        return q;
    }();
    return img;
}

// Saves one file per extension in the temp directory, at quality 90 with the format taken from the
// suffix; a file left by an earlier run is reused, and the path is cached.
QString fixture(const char* ext) {
    static std::map<std::string, QString> made;
    auto& path = made[ext];
    if (path.isEmpty()) {
        path = QDir::temp().filePath(QStringLiteral("qm-bench-page.%1").arg(ext));
        if (!QFile::exists(path))
            qtPage().save(path, nullptr, 90);
    }
    return path;
}

// The view as the main window has it, scrolled to the page's middle.
struct ViewAtZoom {
    PictureView view;
    QImage target{kViewW, kViewH, QImage::Format_ARGB32_Premultiplied};
    // Set up outside any timed loop, so the benchmarks that build one time only the renders that
    // follow.
    explicit ViewAtZoom(double zoom) {
        view.resize(kViewW, kViewH);
        view.setPicture(page());
        view.setZoom(zoom);
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
        view.render(&target); // first paint builds the reduced levels
    }
};

void BM_PaintView(benchmark::State& state) {
    // The argument is the zoom in percent: 10, 33, 100 or 400, as registered below.
    const double zoom = double(state.range(0));
    ViewAtZoom v(zoom);
    for (auto _ : state) {
        v.view.render(&v.target);
        benchmark::DoNotOptimize(v.target.constBits());
    }
}

// A zoom change and the paint that follows (nothing cached at the new zoom).
void BM_ZoomAndPaintView(benchmark::State& state) {
    const double zoom = double(state.range(0));
    ViewAtZoom v(zoom);
    bool flip = false;
    for (auto _ : state) {
        // Alternates each iteration, e.g. at 100 between 101 and 100, so every paint is at a zoom
        // other than the previous one.
        v.view.setZoom(flip ? zoom : zoom * 1.01);
        flip = !flip;
        v.view.render(&v.target);
        benchmark::DoNotOptimize(v.target.constBits());
    }
}

// Qt draws the same visible part of the same page at the same zoom.
void BM_PaintQt(benchmark::State& state) {
    const double zoom = double(state.range(0));
    ViewAtZoom v(zoom); // for the same geometry
    const QImage src = qtPage();
    const QRect pic = v.view.pictureRectInViewport();
    const QRect visible = pic & v.view.viewport()->rect();
    const double s = zoom / 100.0;
    // Maps the visible part back to page pixels: at zoom 33 (s = 0.33), 1097 visible columns cover
    // about 3324 page columns.
    const QRectF source((visible.x() - pic.x()) / s, (visible.y() - pic.y()) / s,
                        visible.width() / s, visible.height() / s);
    QImage target(kViewW, kViewH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        p.fillRect(target.rect(), Qt::white);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(visible), src, source);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_OpenShow(benchmark::State& state, const char* ext) {
    // The fixture is written before the loop, so encoding is not timed; each iteration builds a
    // fresh view and decodes the file again.
    const std::string name = fixture(ext).toStdString();
    QImage target(kViewW, kViewH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        PictureView view;
        view.resize(kViewW, kViewH);
        LoadOutcome out = loadPictureFile(name, 0);
        view.setPicture(std::move(*out.picture));
        view.fitWhole();
        view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_OpenShowQt(benchmark::State& state, const char* ext) {
    const QString name = fixture(ext);
    QImage target(kViewW, kViewH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const QImage img(name);
        // Fits the whole page two pixels inside the target and centres it: for 5000 x 7000, z =
        // min(1095/5000, 560/7000) = 0.08, drawing 400 x 560 at (348.5, 1).
        const double z =
            std::min(double(kViewW - 2) / img.width(), double(kViewH - 2) / img.height());
        const QSizeF size(img.width() * z, img.height() * z);
        QPainter p(&target);
        p.fillRect(target.rect(), Qt::white);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(
            QRectF(QPointF((kViewW - size.width()) / 2, (kViewH - size.height()) / 2), size), img);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

// Prints each of ours against its Qt peer once everything has run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            const double toMs = r.time_unit == benchmark::kMillisecond ? 1.0 : 1e-6;
            // Millisecond runs are kept as they are; any other unit is scaled by 1e-6, the factor
            // from nanoseconds.
            ms_[r.benchmark_name()] = {r.GetAdjustedRealTime() * toMs,
                                       r.GetAdjustedCPUTime() * toMs};
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %9s %9s %7s   %9s %9s %7s\n", "ours vs Qt (ms)", "wall", "Qt wall",
                    "ratio", "cpu", "Qt cpu", "ratio");
        // Each of ours finds its peer by swapping the name before the first '/' and keeping the
        // rest, e.g. "BM_PaintView/33" against "BM_PaintQt/33", so both must carry the same
        // arguments and options; names without a peer, or whose peer did not run, print no row.
        for (const auto& [name, ours] : ms_) {
            const auto at = name.find('/');
            const std::string base = name.substr(0, at);
            const std::string rest = at == std::string::npos ? "" : name.substr(at);
            std::string peer;
            if (base == "BM_PaintView" || base == "BM_ZoomAndPaintView")
                peer = "BM_PaintQt" + rest;
            else if (base == "BM_OpenShow")
                peer = "BM_OpenShowQt" + rest;
            else
                continue;
            auto it = ms_.find(peer);
            if (it == ms_.end())
                continue;
            const Times& qt = it->second;
            std::printf("%-34s %9.2f %9.2f %7.2f   %9.2f %9.2f %7.2f\n", name.c_str(), ours.wall,
                        qt.wall, ours.wall / qt.wall, ours.cpu, qt.cpu, ours.cpu / qt.cpu);
        }
    }

private:
    struct Times {
        double wall = 0, cpu = 0;
    };
    std::map<std::string, Times> ms_;
};

} // namespace

BENCHMARK(BM_PaintView)->Arg(10)->Arg(33)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomAndPaintView)->Arg(10)->Arg(33)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintQt)->Arg(10)->Arg(33)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
// Three iterations each, with CPU time counted for the whole process, so work on any of its
// threads is included.
BENCHMARK_CAPTURE(BM_OpenShow, jpeg, "jpg")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_OpenShowQt, jpeg, "jpg")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_OpenShow, png, "png")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_OpenShowQt, png, "png")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    // Uses Qt's offscreen platform so the widgets render without a display; a value already set is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QImageReader::setAllocationLimit(0); // the peer must read the whole page too
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
