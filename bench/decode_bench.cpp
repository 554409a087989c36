// Decode time of an A4 page at 300 and 600 dpi, as JPEG, PNG, TIFF G4 (1-bit)
// and TIFF LZW (colour), against the codec library's own decoder, all in one run.
//
//   build-x/bench/decode_bench [--benchmark_repetitions=5] [--benchmark_filter=...]
//
// The pages are made once with ImageMagick (a typeset text page with a
// coloured heading and a picture) and cached in $TMPDIR/quillmoor-decode-bench.
// Peers:
//   JPEG  djpeg -outfile /dev/null page.jpg            (libjpeg-turbo's tool)
//   PNG   a plain libpng read loop in this process     (png_read_row into one buffer)
//   TIFF  tiffinfo -D page.tif > /dev/null             (libtiff's tool; -D decodes every strip)
// Times are CPU time (user + system), since the build machine is shared and
// wall time swings with its load: our side and the libpng loop are this
// thread's CPU time around the decode; a tool's is the child's CPU time from
// wait4(), minus the same tool's on an 8 x 8 file of the same kind, which
// costs process start, library loading and header parsing but no pixels. Our
// reader gets the file's bytes in memory (the tools read from the page cache).
// The table at the end gives ours / peer (the goal is at most 1.15) and, beside
// it, the same ratio without the cost of making the empty picture ("alloc",
// measured in the same run), which the tools never pay: they keep one strip at
// a time, while a reader hands over the whole page. The PNG peer keeps the
// whole image too, so its plain ratio is the like-for-like one.
#include "image/formats/Reader.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace qm;

namespace {

// CPU seconds used by this thread so far.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs a program without a shell, its output to /dev/null; true on exit 0.
// `cpuSeconds` receives the child's user + system time.
bool run(const std::vector<std::string>& args, double* cpuSeconds = nullptr) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
    }
    if (cpuSeconds)
        *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path cacheDir() {
    fs::path dir = fs::temp_directory_path() / "quillmoor-decode-bench";
    fs::create_directories(dir);
    return dir;
}

// Deterministic lines of common English words, about 95 characters each.
std::string textLines(int count) {
    static const char* words[] = {
        "the",    "of",      "and",     "to",      "in",      "is",      "that", "for",
        "it",     "as",      "with",    "was",     "on",      "be",      "by",   "at",
        "this",   "which",   "from",    "or",      "have",    "an",      "are",  "not",
        "but",    "had",     "his",     "they",    "you",     "were",    "her",  "there",
        "would",  "their",   "been",    "when",    "who",     "will",    "more", "time",
        "people", "because", "between", "through", "another", "against", "world"};
    std::uint32_t s = 2024;
    std::string out;
    for (int i = 0; i < count; ++i) {
        std::string line;
        while (line.size() < 95) {
            s = s * 1664525u + 1013904223u;
            line += words[(s >> 16) % std::size(words)];
            line += ' ';
        }
        out += line + "\n";
    }
    return out;
}

struct Page {
    std::string format; // jpeg, png, tiff-g4, tiff-lzw
    int dpi;
    FormatId id;
    fs::path file, tiny;
};

fs::path makeMaster(int dpi) {
    const fs::path master = cacheDir() / ("page-" + std::to_string(dpi) + ".png");
    if (fs::exists(master))
        return master;
    const int w = dpi * 827 / 100, h = dpi * 1169 / 100; // A4: 8.27 x 11.69 inches
    const int scale = dpi / 300;
    auto pos = [&](int x, int y) {
        return "+" + std::to_string(x * scale) + "+" + std::to_string(y * scale);
    };
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::string picture = std::to_string(600 * scale) + "x" + std::to_string(400 * scale);
    const fs::path tmp = master.string() + ".tmp.png";
    const bool ok = run({"convert",
                         "-size",
                         size,
                         "xc:white",
                         "-density",
                         std::to_string(dpi),
                         "-font",
                         "DejaVu-Serif",
                         "-pointsize",
                         "10",
                         "-fill",
                         "black",
                         "-interline-spacing",
                         std::to_string(6 * scale),
                         "-annotate",
                         pos(180, 300),
                         textLines(66),
                         "-fill",
                         "#1a4f9c",
                         "-pointsize",
                         "22",
                         "-annotate",
                         pos(180, 200),
                         "Quarterly report",
                         "(",
                         "-size",
                         picture,
                         "gradient:#f0c040-#2050a0",
                         "-swirl",
                         "120",
                         ")",
                         "-geometry",
                         pos(1700, 3000),
                         "-composite",
                         "-type",
                         "truecolor",
                         "-define",
                         "png:color-type=2",
                         "-depth",
                         "8",
                         tmp.string()});
    if (!ok) {
        std::fprintf(stderr, "ImageMagick could not make the %d dpi page\n", dpi);
        std::exit(1);
    }
    fs::rename(tmp, master);
    return master;
}

// ImageMagick options that turn the colour master into each kind of file.
std::vector<std::string> encodeOptions(const std::string& format) {
    if (format == "jpeg")
        return {"-quality", "90"};
    if (format == "png")
        return {"-type", "truecolor", "-depth", "8", "-define", "png:color-type=2"};
    if (format == "tiff-g4")
        return {"-colorspace", "gray",      "-threshold", "60%",    "-type",
                "bilevel",     "-compress", "Group4",     "-units", "PixelsPerInch"};
    return {"-type", "truecolor", "-depth", "8", "-compress", "LZW", "-units", "PixelsPerInch"};
}

std::string extension(const std::string& format) {
    return format == "jpeg" ? ".jpg" : format == "png" ? ".png" : ".tif";
}

fs::path encode(const fs::path& from, const fs::path& to, const std::string& format) {
    if (fs::exists(to))
        return to;
    std::vector<std::string> args = {"convert", from.string()};
    for (auto& o : encodeOptions(format))
        args.push_back(o);
    const fs::path tmp = to.string() + ".tmp" + extension(format);
    args.push_back(tmp.string());
    if (!run(args)) {
        std::fprintf(stderr, "ImageMagick could not write %s\n", to.c_str());
        std::exit(1);
    }
    fs::rename(tmp, to);
    return to;
}

std::vector<Page> makePages() {
    const fs::path dir = cacheDir();
    const fs::path tinyMaster = dir / "tiny.png";
    if (!fs::exists(tinyMaster))
        run({"convert", "-size", "8x8", "xc:white", "-type", "truecolor", tinyMaster.string()});
    std::vector<Page> pages;
    const std::pair<const char*, FormatId> formats[] = {{"jpeg", FormatId::Jpeg},
                                                        {"png", FormatId::Png},
                                                        {"tiff-g4", FormatId::Tiff},
                                                        {"tiff-lzw", FormatId::Tiff}};
    for (int dpi : {300, 600}) {
        const fs::path master = makeMaster(dpi);
        for (const auto& [format, id] : formats) {
            const std::string f = format;
            Page p{f, dpi, id, {}, {}};
            p.file =
                encode(master, dir / ("page-" + std::to_string(dpi) + "-" + f + extension(f)), f);
            p.tiny = encode(tinyMaster, dir / ("tiny-" + f + extension(f)), f);
            pages.push_back(p);
        }
    }
    return pages;
}

void oursDecode(benchmark::State& state, const Page& page) {
    const std::vector<std::uint8_t> bytes = readBytes(page.file);
    const ReaderEntry* reader = readerFor(page.id);
    const ReadSource source{std::span<const std::uint8_t>(bytes.data(), bytes.size()), {}};
    for (auto _ : state) {
        const double t0 = threadCpuSeconds();
        ReadResult r = reader->read(source, 0);
        state.SetIterationTime(threadCpuSeconds() - t0);
        if (r.aborted || r.picture.isEmpty())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(r.picture.bits());
    }
}

// Making and dropping an empty picture of the decoded size and kind: the part
// of our time that only exists because a reader hands over a whole picture
// (the tools keep one strip at a time). Mostly page faults of fresh memory.
void pictureAlloc(benchmark::State& state, const Page& page) {
    const std::vector<std::uint8_t> bytes = readBytes(page.file);
    const ReadResult r = readerFor(page.id)->read(
        ReadSource{std::span<const std::uint8_t>(bytes.data(), bytes.size()), {}}, 0);
    for (auto _ : state) {
        const double t0 = threadCpuSeconds();
        {
            Picture p(r.picture.width(), r.picture.height(), r.picture.kind());
            benchmark::DoNotOptimize(p.bits());
        }
        state.SetIterationTime(threadCpuSeconds() - t0);
    }
}

std::vector<std::string> toolCommand(const Page& page, const fs::path& file) {
    if (page.format == "jpeg")
        return {"djpeg", "-outfile", "/dev/null", file.string()};
    return {"tiffinfo", "-D", file.string()};
}

void toolDecode(benchmark::State& state, const Page& page, const fs::path& file) {
    const auto cmd = toolCommand(page, file);
    for (auto _ : state) {
        double cpu = 0;
        if (!run(cmd, &cpu))
            state.SkipWithError("peer failed");
        state.SetIterationTime(cpu);
    }
}

// libpng's own read loop over the same bytes in memory.
void libpngDecode(benchmark::State& state, const Page& page) {
    const std::vector<std::uint8_t> bytes = readBytes(page.file);
    struct Cursor {
        const std::uint8_t* p;
        std::size_t left;
    };
    for (auto _ : state) {
        const double t0 = threadCpuSeconds();
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        Cursor cursor{bytes.data(), bytes.size()};
        png_set_read_fn(png, &cursor, [](png_structp p, png_bytep out, png_size_t n) {
            auto* c = static_cast<Cursor*>(png_get_io_ptr(p));
            if (n > c->left)
                png_error(p, "short");
            std::memcpy(out, c->p, n);
            c->p += n;
            c->left -= n;
        });
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            png_destroy_read_struct(&png, &info, nullptr);
            break;
        }
        png_read_info(png, info);
        const png_uint_32 h = png_get_image_height(png, info);
        std::vector<std::uint8_t> image(png_get_rowbytes(png, info) * h);
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(png, image.data() + y * png_get_rowbytes(png, info), nullptr);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        state.SetIterationTime(threadCpuSeconds() - t0);
        benchmark::DoNotOptimize(image.data());
    }
}

// Collects each benchmark's mean time (ms) while printing as usual.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            // With --benchmark_repetitions the median stands for the benchmark.
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median)
                continue;
            std::string name = r.run_name.str();
            name = name.substr(0, name.find("/manual_time"));
            if (median || !medians.count(name))
                ms[name] = r.GetAdjustedRealTime();
            if (median)
                medians.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::set<std::string> medians;
};

std::string key(const char* side, const Page& p) {
    return std::string(side) + "/" + p.format + "/" + std::to_string(p.dpi);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::vector<Page> pages = makePages();
    for (const Page& p : pages) {
        benchmark::RegisterBenchmark(key("alloc", p).c_str(),
                                     [p](benchmark::State& s) { pictureAlloc(s, p); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark(key("ours", p).c_str(),
                                     [p](benchmark::State& s) { oursDecode(s, p); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        if (p.format == "png") {
            benchmark::RegisterBenchmark(key("peer", p).c_str(),
                                         [p](benchmark::State& s) { libpngDecode(s, p); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
            continue;
        }
        benchmark::RegisterBenchmark(key("peer", p).c_str(),
                                     [p](benchmark::State& s) { toolDecode(s, p, p.file); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        if (p.dpi == 300) // one start-up baseline per tool and kind
            benchmark::RegisterBenchmark(key("start", p).c_str(),
                                         [p](benchmark::State& s) { toolDecode(s, p, p.tiny); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::printf("\n%-10s %5s %9s %9s %9s %9s %7s %12s\n", "format", "dpi", "ours ms", "peer ms",
                "start ms", "alloc ms", "ratio", "ratio-alloc");
    for (const Page& p : pages) {
        auto get = [&](const char* side, const Page& page) {
            const auto it = collector.ms.find(key(side, page));
            return it == collector.ms.end() ? -1.0 : it->second;
        };
        const double ours = get("ours", p), peer = get("peer", p), alloc = get("alloc", p);
        if (ours < 0 || peer < 0)
            continue;
        Page base = p;
        base.dpi = 300;
        const double start = std::max(0.0, get("start", base));
        const double net = peer - start;
        std::printf("%-10s %5d %9.2f %9.2f %9.2f %9.2f %7.2f %12.2f\n", p.format.c_str(), p.dpi,
                    ours, peer, start, alloc, net > 0 ? ours / net : 0.0,
                    net > 0 && alloc >= 0 ? (ours - alloc) / net : 0.0);
    }
    return 0;
}
