// Quarter turns, undo and redo of a 5000 x 7000 page, against memcpy of the
// same bytes and against ImageMagick's exact -rotate 90, all in one run.
//
//   build-x/bench/rotate_bench [--benchmark_filter=...]
//
// ImageMagick is timed as the CPU time of (convert page.mpc -rotate 90 null:)
// minus that of (convert page.mpc null:), median of five runs each, one
// thread, so start-up, reading and the pixel cache's creation cancel out.
// Ratios are of CPU time (the build machine is shared); the table shows both. Debian's ImageMagick
// policy caps its pixel memory at 256 MiB, which a 5000 x 7000 picture passes
// (it would go to the disk cache), so that peer is measured on a
// 2500 x 3500 page, against our turn of the same page.
#include "image/Picture.h"
#include "image/PictureEdits.h"
#include "image/Rotate.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace qm;

namespace {

constexpr int kW = 5000, kH = 7000;
constexpr int kSmallW = 2500, kSmallH = 3500;

// A printed page: off-white paper with a little scanner noise and lines of
// dark glyph-sized blocks.
Picture makePage(int w, int h, PixelKind kind) {
    Picture p(w, h, kind);
    std::uint32_t s = 12345;
    auto rnd = [&s] { return (s = s * 1664525u + 1013904223u) >> 24; };
    const int line = h / 80, glyph = std::max(2, w / 120);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = p.mutableRow(y);
        const bool textRow = (y % line) > line / 3 && y > h / 20 && y < h - h / 20;
        for (int x = 0; x < w; ++x) {
            const bool ink = textRow && x > w / 12 && x < w - w / 12 &&
                             ((x / glyph) * 7 + y / line) % 5 != 0 && (x % glyph) < glyph * 3 / 4;
            if (kind == PixelKind::Bw1) {
                if (!ink)
                    row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
            } else {
                const int base = ink ? 30 : 245;
                const int n = int(rnd() % 9) - 4;
                row[3 * x] = std::uint8_t(base + n);
                row[3 * x + 1] = std::uint8_t(base + n - 2);
                row[3 * x + 2] = std::uint8_t(base + n - 5);
            }
        }
    }
    p.dpiX = p.dpiY = 600;
    return p;
}

const Picture& page24() {
    static const Picture p = makePage(kW, kH, PixelKind::Rgb24);
    return p;
}
const Picture& page1() {
    static const Picture p = makePage(kW, kH, PixelKind::Bw1);
    return p;
}
const Picture& smallPage24() {
    static const Picture p = makePage(kSmallW, kSmallH, PixelKind::Rgb24);
    return p;
}

void memcpyPage(benchmark::State& state, const Picture& p) {
    std::vector<std::uint8_t> dst(p.byteCount());
    std::memset(dst.data(), 1, dst.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), p.bits(), p.byteCount());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(p.byteCount()));
}

// The turn alone, into a buffer that already exists.
void rotateKernel(benchmark::State& state, const Picture& p) {
    const std::int64_t dstStride = rowStride(p.height(), p.kind());
    std::vector<std::uint8_t> dst(std::size_t(dstStride) * std::size_t(p.width()));
    std::memset(dst.data(), 1, dst.size());
    for (auto _ : state) {
        rotate90Pixels(p.bits(), p.stride(), p.width(), p.height(), bitsPerPixel(p.kind()),
                       dst.data(), dstStride, Direction::Anticlockwise);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(p.byteCount()));
}

// A snapshot copy done the plain way: a new picture, then memcpy.
void copyToNewPicture(benchmark::State& state, const Picture& p) {
    for (auto _ : state) {
        Picture out(p.width(), p.height(), p.kind());
        std::memcpy(out.mutableBits(), p.bits(), p.byteCount());
        benchmark::DoNotOptimize(out.bits());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(p.byteCount()));
}

// What the command does: a new picture, then the turn.
void rotatePicture(benchmark::State& state, const Picture& p) {
    for (auto _ : state) {
        Picture out = rotate90(p, Direction::Anticlockwise);
        benchmark::DoNotOptimize(out.bits());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(p.byteCount()));
}

void BM_Memcpy_Rgb24(benchmark::State& s) {
    memcpyPage(s, page24());
}
void BM_RotateKernel_Rgb24(benchmark::State& s) {
    rotateKernel(s, page24());
}
void BM_Rotate_Rgb24(benchmark::State& s) {
    rotatePicture(s, page24());
}
void BM_CopyToNewPicture_Rgb24(benchmark::State& s) {
    copyToNewPicture(s, page24());
}
void BM_Memcpy_Bw1(benchmark::State& s) {
    memcpyPage(s, page1());
}
void BM_RotateKernel_Bw1(benchmark::State& s) {
    rotateKernel(s, page1());
}
void BM_Rotate_Bw1(benchmark::State& s) {
    rotatePicture(s, page1());
}
void BM_Memcpy_Rgb24_2500x3500(benchmark::State& s) {
    memcpyPage(s, smallPage24());
}
void BM_Rotate_Rgb24_2500x3500(benchmark::State& s) {
    rotatePicture(s, smallPage24());
}

BENCHMARK(BM_Memcpy_Rgb24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateKernel_Rgb24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate_Rgb24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyToNewPicture_Rgb24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy_Bw1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateKernel_Bw1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate_Bw1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy_Rgb24_2500x3500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate_Rgb24_2500x3500)->Unit(benchmark::kMillisecond)->UseRealTime();

// ImageMagick, in-process time of its rotation only (see the top comment).
const char* kMagick = "/usr/bin/convert-im6.q16";

// CPU time (user + system) the command's process took: the shared build
// machine is busy, and wall time would mostly measure the other users.
double runSeconds(const std::string& cmd) {
    auto childCpu = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    };
    const double t0 = childCpu();
    if (std::system(cmd.c_str()) != 0)
        return -1;
    return childCpu() - t0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_ImageMagick_Rotate_Rgb24_2500x3500(benchmark::State& state) {
    if (!std::filesystem::exists(kMagick)) {
        state.SkipWithError("ImageMagick (convert-im6.q16) is not installed");
        return;
    }
    const auto dir = std::filesystem::temp_directory_path() / "qm-rotate-bench";
    std::filesystem::create_directories(dir);
    const Picture& p = smallPage24();
    {
        std::ofstream f(dir / "page.ppm", std::ios::binary);
        f << "P6\n" << p.width() << " " << p.height() << "\n255\n";
        for (int y = 0; y < p.height(); ++y)
            f.write(reinterpret_cast<const char*>(p.row(y)), std::streamsize(p.width()) * 3);
    }
    const std::string env = "MAGICK_THREAD_LIMIT=1 ";
    const std::string in = (dir / "page.mpc").string();
    if (runSeconds(env + kMagick + " " + (dir / "page.ppm").string() + " " + in) < 0) {
        state.SkipWithError("ImageMagick could not convert the page");
        return;
    }
    for (auto _ : state) {
        std::vector<double> rot, noop;
        for (int i = 0; i < 5; ++i) {
            noop.push_back(runSeconds(env + kMagick + " " + in + " null:"));
            rot.push_back(runSeconds(env + kMagick + " " + in + " -rotate 90 null:"));
        }
        state.SetIterationTime(std::max(0.0, median(rot) - median(noop)));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ImageMagick_Rotate_Rgb24_2500x3500)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

// The history of the main window, on a plain document.
class Document : public PictureDoc {
public:
    Document() { historyForEdit().setLimit(5); }
};

// Bytes of distinct pixel memory held by the history and the picture.
std::int64_t heldBytes(Document& d, std::int64_t* historyOnly) {
    std::vector<Picture> seen;
    auto add = [&seen](const Picture& p) {
        for (const Picture& s : seen)
            if (s.sharesPixelsWith(p))
                return std::int64_t(0);
        seen.push_back(p);
        return std::int64_t(p.byteCount());
    };
    std::int64_t total = add(d.picture());
    std::int64_t hist = 0;
    const PictureHistory& h = d.history();
    // Walk the lists by undoing and redoing; entries are visited once each.
    const int undos = h.undoCount();
    for (int i = 0; i < undos; ++i) {
        hist += add(*h.newestUndo());
        undoPicture(d);
    }
    for (int i = 0; i < undos; ++i)
        redoPicture(d);
    *historyOnly = hist;
    return total + hist;
}

void BM_History_SixRotations_Rgb24(benchmark::State& state) {
    std::int64_t history = 0, total = 0;
    for (auto _ : state) {
        Document d;
        d.setPicture(page24());
        for (int i = 0; i < 6; ++i)
            rotatePicture(d, Direction::Anticlockwise, ".");
        state.PauseTiming();
        total = heldBytes(d, &history);
        state.ResumeTiming();
    }
    state.counters["history_MB"] = double(history) / 1e6;
    state.counters["with_picture_MB"] = double(total) / 1e6;
}
BENCHMARK(BM_History_SixRotations_Rgb24)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

void BM_UndoThenRedo_Rgb24(benchmark::State& state) {
    Document d;
    d.setPicture(page24());
    for (int i = 0; i < 6; ++i)
        rotatePicture(d, Direction::Anticlockwise, ".");
    for (auto _ : state) {
        undoPicture(d);
        redoPicture(d);
        benchmark::DoNotOptimize(d.picture().bits());
    }
}
BENCHMARK(BM_UndoThenRedo_Rgb24)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Ratios against the peers measured above.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                // The peer's manual time already is its child's CPU time.
                times_[r.run_name.function_name] = r.run_name.time_type == "manual_time"
                                                       ? r.GetAdjustedRealTime()
                                                       : r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios of CPU time (lower is better):\n");
        ratio("BM_RotateKernel_Rgb24", "BM_Memcpy_Rgb24");
        ratio("BM_Rotate_Rgb24", "BM_Memcpy_Rgb24");
        ratio("BM_Rotate_Rgb24", "BM_CopyToNewPicture_Rgb24");
        ratio("BM_RotateKernel_Bw1", "BM_Memcpy_Bw1");
        ratio("BM_Rotate_Bw1", "BM_Memcpy_Bw1");
        ratio("BM_Rotate_Rgb24_2500x3500", "BM_Memcpy_Rgb24_2500x3500");
        ratio("BM_Rotate_Rgb24_2500x3500", "BM_ImageMagick_Rotate_Rgb24_2500x3500");
    }

private:
    void ratio(const std::string& a, const std::string& b) {
        if (times_.count(a) && times_.count(b) && times_[b] > 0)
            std::printf("  %-28s / %-40s = %.2f\n", a.c_str(), b.c_str(), times_[a] / times_[b]);
    }
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
