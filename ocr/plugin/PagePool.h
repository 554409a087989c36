#pragma once

// Reading one page on several engine instances at once: the layout is found
// once, the text blocks (tall ones cut into bands of lines) go to a pool of
// instances, one per core, and the pieces are put back in reading order.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct Pix;
namespace tesseract {
class TessBaseAPI;
}

namespace iev::plugin {

// A word of an engine pass, its box in the read picture's pixels.
struct PageWord {
    std::u16string text;
    int left = 0, top = 0, right = 0, bottom = 0;
    int line = 0, block = 0;
    float confidence = 0;
    int textOffset = -1;
};

struct PageText {
    bool done = false;
    std::u16string text;
    int confidence = 0; // mean word confidence, as Tesseract's MeanTextConf
    std::vector<PageWord> words;
};

// The progress bar's share of each stage of a reading: the page prepared
// (cleaned, scaled, lit, straightened), its layout found, then its lines read.
// Large pages spend a noticeable time before the first line is read.
constexpr int kPreparedPercent = 4;
constexpr int kLaidOutPercent = 10;
// Where the lines' own progress (0..100) lies on the bar.
constexpr int readingPercent(int lines) {
    return kLaidOutPercent + lines * (100 - kLaidOutPercent) / 100;
}

// Moves `progress` up to `percent` (clamped to 0..100), never down: the pool's
// threads and the later passes over a page report into the same counter, and
// a bar that goes back looks broken.
void raiseProgress(std::atomic<int>& progress, int percent);

// What the last Recognize of `tess` found, boxes moved by (dx, dy).
PageText takeResults(tesseract::TessBaseAPI& tess, int dx, int dy);

// What became of a page offered to the pool.
enum class PoolReading {
    Read,     // read on the pool
    NotTried, // `main` untouched
    LaidOut,  // better read in one pass: `main` holds the page with its layout
              // found, for its Recognize to go on from
};

// The extra instances of one recognizer, made on first need or ahead.
class EnginePool {
public:
    EnginePool(std::string modelFolder, std::string language);
    ~EnginePool();
    EnginePool(const EnginePool&) = delete;
    EnginePool& operator=(const EnginePool&) = delete;

    // How many instances (the main one included) one page may use now: the
    // usable cores, fewer when memory is short (see kInstanceOverhead),
    // capped by QUILLMOOR_OCR_THREADS when set.
    int sizeNow() const;

    // Loads up to `count` instances on threads of their own while `mainLoad`
    // runs on this one; returns when all are done. An instance that fails to
    // load is made again on first need.
    void loadAlongside(int count, const std::function<void()>& mainLoad);

    // Reads `page` (already given to nothing) with `main` laying it out and
    // reading too, and up to `size` - 1 extra instances. A page better read in
    // one pass (small, one short block, vertical text) is left laid out on
    // `main`. `settings` are the variables to copy onto the extra instances.
    PoolReading read(tesseract::TessBaseAPI& main, Pix* page, int dpi, int size,
                     const std::vector<std::pair<std::string, std::string>>& settings,
                     const std::atomic<bool>& cancel, std::atomic<int>& progress, PageText& out);

    void clearAdaptation();
    // After an abort on a worker: the instances are left alone, never used.
    void abandon();
    bool broken() const { return broken_; }

private:
    tesseract::TessBaseAPI* helper(std::size_t i);
    std::unique_ptr<tesseract::TessBaseAPI> load() const;
    void makeRoomFor(std::size_t count);

    std::string folder_, language_;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> helpers_;
    std::vector<char> failed_; // written by the workers, one each
    bool broken_ = false;
};

} // namespace iev::plugin
