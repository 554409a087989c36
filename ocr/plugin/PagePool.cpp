#include "ocr/plugin/PagePool.h"

#include "base/Cores.h"
#include "ocr/plugin/AbortGuard.h"
#include "ocr/plugin/ErrorInfo.h"
#include "ocr/plugin/NumberLocale.h"
#include "ocr/plugin/OpenMpLimit.h"
#include "ocr/plugin/PagePrep.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace iev::plugin {

namespace {

// Memory one more instance costs: Tesseract loads the model into each
// instance on its own (its public API cannot share a loaded model between
// instances), and the LSTM's working arrays and the page copies come on top.
// Measured with the English best_int model (5 MB file): 17 MB more peak memory
// for a second instance; the estimate below (31 MB) leaves room.
constexpr long long kInstanceOverhead = 16ll << 20;
constexpr int kModelFactor = 3;
// Extra instances only take this share of the memory the system says is free.
constexpr int kMemoryShareDivisor = 4;
// Fewer lines than this read faster on one instance than the cutting costs.
constexpr int kMinPooledLines = 6;
// Pieces per instance, so one slow piece does not leave the others idle.
constexpr int kPiecesPerInstance = 3;
// White border around each piece: Tesseract finds lines poorly at the very edge.
constexpr int kPieceBorder = 12;
// Page pixels taken around a band's lines.
constexpr int kPieceMargin = 4;

long long availableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    long long kb = 0;
    std::string unit;
    while (in >> key >> kb >> unit)
        if (key == "MemAvailable:")
            return kb * 1024;
    return -1;
}

struct PieceJob {
    PixPtr pix;
    int left = 0, top = 0;    // where the piece's pixel (0, 0) lies on the page
    int block = 0;            // the layout block it belongs to
    int lines = 0;            // its share of the work
    bool paragraphEnd = true; // it ends a paragraph (or its block)
};

PixPtr addWhite(Pix* p) {
    return PixPtr(pixAddBlackOrWhiteBorder(p, kPieceBorder, kPieceBorder, kPieceBorder,
                                           kPieceBorder, L_GET_WHITE_VAL));
}

struct LineBox {
    int left, top, bottom, right;
};

// A line that stops well short of its block's right edge ends a paragraph.
constexpr double kShortLine = 0.8;

// The layout of the page cut into pieces in reading order; empty when one
// pass is better.
std::vector<PieceJob> cutPage(tesseract::TessBaseAPI& main, Pix* page, int size) {
    std::unique_ptr<tesseract::PageIterator> it(main.AnalyseLayout());
    if (!it)
        return {};
    struct Block {
        PixPtr ink; // its black-and-white form
        int left = 0, top = 0, right = 0, bottom = 0, inkTop = 0;
        std::vector<LineBox> lines;

        // The row (page coordinates) between lines i and i + 1 with the least
        // ink, so ascenders and descenders stay whole.
        int cutBelow(int i) const {
            const LineBox& a = lines[std::size_t(i)];
            const LineBox& c = lines[std::size_t(i) + 1];
            int from = (a.top + a.bottom) / 2, to = (c.top + c.bottom) / 2;
            const int h = pixGetHeight(ink.get());
            from = std::clamp(from - inkTop, 0, h - 1), to = std::clamp(to - inkTop, 0, h - 1);
            int best = (from + to) / 2;
            if (NUMA* rows = pixCountPixelsByRow(ink.get(), nullptr)) {
                float least = 1e30f;
                for (int y = from; y <= to; ++y) {
                    float v = 0;
                    numaGetFValue(rows, y, &v);
                    // Ties go to the middle of the gap.
                    const float score = v + 0.001f * float(std::abs(y - (from + to) / 2));
                    if (score < least)
                        least = score, best = y;
                }
                numaDestroy(&rows);
            }
            return best + inkTop;
        }
        bool endsParagraph(int i, int right) const {
            return lines[std::size_t(i)].right < left + kShortLine * (right - left);
        }
    };
    std::vector<Block> blocks;
    int totalLines = 0;
    bool more = true;
    while (more) {
        const tesseract::PolyBlockType type = it->BlockType();
        if (type == tesseract::PT_VERTICAL_TEXT)
            return {}; // read upright text only in pieces
        if (!PTIsTextType(type) || it->Empty(tesseract::RIL_BLOCK)) {
            more = it->Next(tesseract::RIL_BLOCK);
            continue;
        }
        Block b;
        // The block's own pixels: those of a neighbour inside its box are white.
        b.ink.reset(it->GetBinaryImage(tesseract::RIL_BLOCK));
        if (!b.ink)
            return {};
        it->BoundingBox(tesseract::RIL_BLOCK, &b.left, &b.top, &b.right, &b.bottom);
        b.inkTop = b.top;
        do {
            int l = 0, t = 0, r = 0, bt = 0;
            if (it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &bt))
                b.lines.push_back({l, t, bt, r});
        } while ((more = it->Next(tesseract::RIL_TEXTLINE)) &&
                 !it->IsAtBeginningOf(tesseract::RIL_BLOCK));
        totalLines += int(b.lines.size());
        blocks.push_back(std::move(b));
    }
    if (totalLines < kMinPooledLines)
        return {};
    // Each piece would be thresholded on its own, and a shaded row alone
    // thresholds otherwise than in the whole page: the ground the page's
    // threshold found is made white first.
    PixPtr cleaned;
    const int depth = pixGetDepth(page);
    if ((depth == 8 || depth == 32) && !pixGetColormap(page)) {
        PixPtr ink(main.GetThresholdedImage());
        if (ink && pixGetWidth(ink.get()) == pixGetWidth(page) &&
            pixGetHeight(ink.get()) == pixGetHeight(page)) {
            PixPtr ground(pixInvert(nullptr, ink.get()));
            cleaned.reset(pixCopy(nullptr, page));
            if (!ground || !cleaned)
                throw std::bad_alloc();
            pixSetMasked(cleaned.get(), ground.get(), depth == 8 ? 255u : 0xffffff00u);
            page = cleaned.get();
        }
    }

    std::vector<PieceJob> pieces;
    const int target = size * kPiecesPerInstance;
    for (std::size_t bi = 0; bi < blocks.size(); ++bi) {
        const Block& b = blocks[bi];
        const int n = int(b.lines.size());
        bool ordered = n > 0;
        for (int i = 1; i < n && ordered; ++i)
            ordered = b.lines[i].top >=
                      b.lines[i - 1].bottom - (b.lines[i - 1].bottom - b.lines[i - 1].top) / 2;
        const int bands =
            ordered ? std::clamp((n * target + totalLines - 1) / totalLines, 1, n) : 1;
        int rightEdge = b.left;
        for (const LineBox& l : b.lines)
            rightEdge = std::max(rightEdge, l.right);
        // Last line of each band: near an even share, at a paragraph's end
        // where one is close, since Tesseract finds paragraphs per piece.
        std::vector<int> lastLines;
        std::vector<bool> atParagraph;
        int from = 0;
        for (int j = 1; j < bands; ++j) {
            const int ideal = j * n / bands - 1;
            const int reach = std::max(1, n / bands / 2);
            int chosen = ideal;
            bool paragraph = false;
            for (int d = 0; d <= reach && !paragraph; ++d)
                for (int c : {ideal + d, ideal - d})
                    if (!paragraph && c >= from && c < n - 1 && b.endsParagraph(c, rightEdge))
                        chosen = c, paragraph = true;
            if (chosen < from)
                continue;
            lastLines.push_back(chosen);
            atParagraph.push_back(paragraph);
            from = chosen + 1;
        }
        lastLines.push_back(n - 1);
        atParagraph.push_back(true);
        const int pageW = pixGetWidth(page), pageH = pixGetHeight(page);
        int y0 = std::max(b.top - kPieceMargin, 0);
        for (std::size_t j = 0; j < lastLines.size(); ++j) {
            const int last = lastLines[j];
            const int firstLine = j == 0 ? 0 : lastLines[j - 1] + 1;
            const int y1 = j + 1 == lastLines.size() ? std::min(b.bottom + kPieceMargin, pageH)
                                                     : std::max(b.cutBelow(last), y0);
            // The band's own lines, a little wider: not a neighbour's column.
            int x0 = b.left, x1 = b.right;
            if (n > 0) {
                x0 = x1 = b.lines[std::size_t(firstLine)].left;
                for (int k = firstLine; k <= last; ++k)
                    x0 = std::min(x0, b.lines[std::size_t(k)].left),
                    x1 = std::max(x1, b.lines[std::size_t(k)].right);
            }
            x0 = std::max(x0 - kPieceMargin, 0), x1 = std::min(x1 + kPieceMargin, pageW);
            if (y1 - y0 < 2 || x1 - x0 < 2)
                continue;
            BOX* box = boxCreate(x0, y0, x1 - x0, y1 - y0);
            PixPtr band(pixClipRectangle(page, box, nullptr));
            boxDestroy(&box);
            if (!band)
                throw std::bad_alloc();
            PieceJob job;
            job.pix = addWhite(band.get());
            if (!job.pix)
                throw std::bad_alloc();
            job.left = x0 - kPieceBorder;
            job.top = y0 - kPieceBorder;
            job.block = int(bi);
            job.lines = std::max(last - firstLine + 1, 1);
            job.paragraphEnd = atParagraph[j];
            pieces.push_back(std::move(job));
            y0 = y1;
        }
    }
    if (pieces.size() < 2)
        return {};
    return pieces;
}

// One instance's share: it takes the next piece until none is left.
struct SharedRun {
    std::vector<PieceJob>& pieces;
    std::vector<PageText>& results;
    std::atomic<std::size_t> next{0};
    std::unique_ptr<std::atomic<int>[]> piecePercent;
    int totalLines = 0;
    int dpi = 0;
    const std::atomic<bool>& cancel;
    std::atomic<int>& progress;

    void report() {
        long long sum = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            sum += (long long)piecePercent[i].load() * pieces[i].lines;
        raiseProgress(progress, readingPercent(int(sum / std::max(totalLines, 1))));
    }

    void work(tesseract::TessBaseAPI& tess) {
        tess.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
        struct Watch {
            SharedRun* run;
            std::size_t piece;
        } watch{this, 0};
        tesseract::ETEXT_DESC monitor;
        monitor.cancel = [](void* self, int) {
            return static_cast<Watch*>(self)->run->cancel.load();
        };
        monitor.cancel_this = &watch;
        monitor.progress_callback2 = [](tesseract::ETEXT_DESC* m, int, int, int, int) {
            auto* w = static_cast<Watch*>(m->cancel_this);
            w->run->piecePercent[w->piece] = m->progress;
            w->run->report();
            return true;
        };
        while (!cancel) {
            const std::size_t i = next++;
            if (i >= pieces.size())
                break;
            watch.piece = i;
            tess.SetImage(pieces[i].pix.get());
            tess.SetSourceResolution(dpi);
            if (tess.Recognize(&monitor) == 0 && !cancel)
                results[i] = takeResults(tess, pieces[i].left, pieces[i].top);
            tess.Clear();
            piecePercent[i] = 100;
            report();
        }
    }
};

// The pieces' readings as one page: text in piece order, lines and blocks
// numbered across the page, offsets into the whole text.
PageText join(const std::vector<PieceJob>& pieces, std::vector<PageText>& results) {
    PageText page;
    int lineBase = 0, block = -1, lastLayoutBlock = -1;
    long long confidenceSum = 0, counted = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        PageText& r = results[i];
        if (!r.done)
            return {};
        // Tesseract ends each paragraph with a blank line; a piece that stops
        // inside one joins the next with a line break alone.
        if (!page.text.empty()) {
            while (!page.text.empty() && page.text.back() == u'\n')
                page.text.pop_back();
            page.text += pieces[i - 1].paragraphEnd ? u"\n\n" : u"\n";
        }
        const int offset = int(page.text.size());
        page.text += r.text;
        int lines = 0;
        if (!r.words.empty() && pieces[i].block != lastLayoutBlock) {
            ++block;
            lastLayoutBlock = pieces[i].block;
        }
        for (PageWord& w : r.words) {
            lines = std::max(lines, w.line + 1);
            w.line += lineBase;
            w.block = block;
            if (w.textOffset >= 0)
                w.textOffset += offset;
            page.words.push_back(std::move(w));
        }
        lineBase += lines;
        confidenceSum += (long long)r.confidence * (long long)r.words.size();
        counted += (long long)r.words.size();
    }
    page.confidence = counted ? int(confidenceSum / counted) : 0;
    page.done = true;
    return page;
}

} // namespace

void raiseProgress(std::atomic<int>& progress, int percent) {
    percent = std::clamp(percent, 0, 100);
    int now = progress.load();
    while (now < percent && !progress.compare_exchange_weak(now, percent)) {
    }
}

PageText takeResults(tesseract::TessBaseAPI& tess, int dx, int dy) {
    PageText page;
    std::unique_ptr<char[]> utf8(tess.GetUTF8Text());
    page.text = utf8ToUtf16(utf8 ? std::string(utf8.get()) : std::string());
    page.confidence = tess.MeanTextConf();
    page.done = true;
    std::unique_ptr<tesseract::ResultIterator> it(tess.GetIterator());
    int line = -1, block = -1;
    std::size_t searchFrom = 0;
    if (!it)
        return page;
    do {
        if (it->Empty(tesseract::RIL_WORD))
            continue;
        if (it->IsAtBeginningOf(tesseract::RIL_BLOCK))
            ++block;
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
            ++line;
        std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
        if (!word)
            continue;
        PageWord w;
        w.text = utf8ToUtf16(word.get());
        it->BoundingBox(tesseract::RIL_WORD, &w.left, &w.top, &w.right, &w.bottom);
        w.left += dx, w.right += dx, w.top += dy, w.bottom += dy;
        w.line = std::max(line, 0);
        w.block = std::max(block, 0);
        w.confidence = std::clamp(it->Confidence(tesseract::RIL_WORD), 0.0f, 100.0f);
        const std::size_t at = page.text.find(w.text, searchFrom);
        w.textOffset = at == std::u16string::npos ? -1 : int(at);
        if (at != std::u16string::npos)
            searchFrom = at + w.text.size();
        page.words.push_back(std::move(w));
    } while (it->Next(tesseract::RIL_WORD));
    return page;
}

int EnginePool::sizeNow() const {
    const std::string modelFile = folder_ + "/" + language_ + ".traineddata";
    int size = qm::usableCores();
    if (const char* cap = std::getenv("QUILLMOOR_OCR_THREADS")) {
        const int n = std::atoi(cap);
        if (n >= 1)
            size = std::min(size, n);
    }
    struct stat st {};
    const long long model = stat(modelFile.c_str(), &st) == 0 ? (long long)st.st_size : 0;
    const long long cost = model * kModelFactor + kInstanceOverhead;
    const long long free = availableMemory();
    if (free >= 0)
        size = int(std::min<long long>(size, 1 + free / kMemoryShareDivisor / cost));
    return std::max(size, 1);
}

EnginePool::EnginePool(std::string modelFolder, std::string language)
    : folder_(std::move(modelFolder)), language_(std::move(language)) {}

EnginePool::~EnginePool() {
    if (broken_)
        return;
    for (auto& h : helpers_)
        if (h)
            h->End();
}

void EnginePool::abandon() {
    broken_ = true;
    for (auto& h : helpers_)
        (void)h.release();
}

void EnginePool::clearAdaptation() {
    for (auto& h : helpers_)
        if (h)
            h->ClearAdaptiveClassifier();
}

std::unique_ptr<tesseract::TessBaseAPI> EnginePool::load() const {
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    api->SetVariable("debug_file", "/dev/null");
    if (api->Init(folder_.c_str(), language_.c_str(), tesseract::OEM_DEFAULT) != 0)
        return nullptr;
    return api;
}

void EnginePool::makeRoomFor(std::size_t count) {
    if (helpers_.size() < count) {
        helpers_.resize(count);
        failed_.resize(count, 0);
    }
}

tesseract::TessBaseAPI* EnginePool::helper(std::size_t i) {
    if (!helpers_[i] && !failed_[i]) {
        helpers_[i] = load();
        failed_[i] = helpers_[i] ? 0 : 1;
    }
    return helpers_[i].get();
}

void EnginePool::loadAlongside(int count, const std::function<void()>& mainLoad) {
    const std::size_t n = broken_ ? 0 : std::size_t(std::max(count, 0));
    makeRoomFor(n);
    // Each thread fills its own slot; the vectors keep their size meanwhile.
    std::vector<std::thread> loaders;
    loaders.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (helpers_[i])
            continue;
        try {
            loaders.emplace_back([this, i] {
                std::unique_ptr<tesseract::TessBaseAPI> made;
                try {
                    CNumberFormat cNumbers;
                    if (!runGuarded([&] { made = load(); }))
                        (void)made.release(); // its state is unknown: never used
                } catch (...) {
                    made.reset();
                }
                helpers_[i] = std::move(made);
            });
        } catch (const std::system_error&) {
            break; // no thread to be had: loaded on first need instead
        }
    }
    std::exception_ptr failure;
    try {
        mainLoad();
    } catch (...) {
        failure = std::current_exception();
    }
    for (std::thread& t : loaders)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

PoolReading EnginePool::read(tesseract::TessBaseAPI& main, Pix* page, int dpi, int size,
                             const std::vector<std::pair<std::string, std::string>>& settings,
                             const std::atomic<bool>& cancel, std::atomic<int>& progress,
                             PageText& out) {
    if (size < 2 || broken_)
        return PoolReading::NotTried;
    main.SetImage(page);
    main.SetSourceResolution(dpi);
    std::vector<PieceJob> pieces = cutPage(main, page, size);
    // Declined: the layout just found is what one pass would find first.
    if (pieces.empty())
        return PoolReading::LaidOut;
    main.Clear();
    raiseProgress(progress, kLaidOutPercent);

    std::vector<PageText> results(pieces.size());
    SharedRun run{pieces, results, {},     std::make_unique<std::atomic<int>[]>(pieces.size()),
                  0,      dpi,     cancel, progress};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        run.piecePercent[i] = 0;
        run.totalLines += pieces[i].lines;
    }
    const std::size_t extra = std::min<std::size_t>(std::size_t(size - 1), pieces.size() - 1);
    makeRoomFor(extra);
    std::atomic<bool> aborted{false};
    std::vector<std::thread> threads;
    threads.reserve(extra);
    for (std::size_t i = 0; i < extra; ++i) {
        try {
            threads.emplace_back([&, i] {
                try {
                    preferOneThread();
                    const bool finished = runGuardedInside([&] {
                        tesseract::TessBaseAPI* h = helper(i);
                        if (!h)
                            return;
                        for (const auto& [name, value] : settings)
                            h->SetVariable(name.c_str(), value.c_str());
                        run.work(*h);
                    });
                    if (!finished)
                        aborted = true;
                } catch (...) {
                    // Its pieces stay unread: the page is reported unread.
                    run.next = run.pieces.size();
                }
            });
        } catch (const std::system_error&) {
            break; // no thread to be had: fewer workers
        }
    }
    std::exception_ptr failure;
    try {
        run.work(main);
    } catch (...) {
        failure = std::current_exception();
        // The helpers stop at their next piece.
        run.next = pieces.size();
    }
    for (std::thread& t : threads)
        t.join();
    if (aborted)
        abandon();
    if (failure)
        std::rethrow_exception(failure);
    out = join(pieces, results);
    return PoolReading::Read;
}

} // namespace iev::plugin
