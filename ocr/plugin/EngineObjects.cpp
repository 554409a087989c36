/*
 * Implements the plug-in's engine objects on Tesseract. LibraryImpl lists the installed languages,
 * builds ImageImpl objects from pixel records and RecognizerImpl objects for one language each.
 * RecognizerImpl::Recognize crops the rectangle, cleans, scales, evens the light and straightens
 * it, then reads it through the engine pool or the main Tesseract instance; a weak reading is
 * tried again turned upright and then with forced light evening, and the best reading becomes a
 * TextImpl. An abort inside Tesseract is caught by runGuarded, after which markBroken sets the
 * recognizer aside and every later api() call throws. PrepareStepA clears the previous run's
 * picture, cancel and progress; PrepareStepB puts changed settings, layout and resolution back.
 */
#include "ocr/plugin/EngineObjects.h"

#include "ocr/plugin/AbortGuard.h"
#include "ocr/plugin/ModelLocation.h"
#include "ocr/plugin/NumberLocale.h"
#include "ocr/plugin/OpenMpLimit.h"
#include "ocr/plugin/PagePool.h"
#include "ocr/plugin/PagePrep.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cstring>

namespace iev::plugin {

namespace {

constexpr int kAutoLayout = tesseract::PSM_AUTO; // what the tesseract command uses

// Pool instances loaded with the recognizer; any further ones on first need,
// so a many-core machine does not hold them all before a page needs them.
constexpr int kInstancesLoadedAhead = 3;

// The hand-over carries no resolution. Assuming a 300 dpi scan reads the test
// pages at least as well as Tesseract's own guess, and much better on small
// pictures and on pages of several text sizes.
constexpr int kAssumedDpi = 300;

const char* const kBrokenText = "The recognition engine stopped after an internal failure; restart "
                                "Quillmoor to recognize again";

// b defaults to 0, so a call with one argument checks only that one.
void checkReserved(std::int32_t a, std::int32_t b = 0) {
    if (a != 0 || b != 0)
        throw EngineFailure{kInvalidArg, "A reserved argument of an engine call is not 0"};
}

// Below this mean word confidence a reading is taken for a page that is not
// upright or not clean, and the other readings are tried. Clean pages read
// well above it, so they take the one pass they took before.
constexpr int kWeakConfidence = 72;
// Tesseract's own scale: 15 is "reasonably confident".
constexpr float kMinOrientationConfidence = 1.5f;

} // namespace

// The result of one pass over a page; done stays false when the pass was cancelled or Tesseract
// did not finish, and such a reading never replaces another.
struct Reading {
    bool done = false;
    std::u16string text;
    int confidence = 0;
    std::vector<WordEntry> words;
    int letters = 0; // non-space characters

    // Example: done, 200 letters, confidence 65 is weak and gets the extra passes; a blank page (0
    // letters) is never weak, so it is read once.
    bool weak() const { return done && letters > 0 && confidence < kWeakConfidence; }
    // Word confidence weighted by the letters it covers: a reading that finds
    // the text scores above one that finds a few sure specks.
    double score() const {
        // Example: "the" at 90 and "cat" at 50 score 90·3 + 50·3 = 420.
        double sum = 0;
        for (const WordEntry& w : words)
            sum += w.word.confidence * double(w.text.size());
        return sum;
    }
};

IevStatus ImageImpl::GetSize(std::int32_t* width, std::int32_t* height) {
    return boundary([&] {
        require(width);
        require(height);
        *width = record_.width;
        *height = record_.height;
    });
}

IevStatus ImageImpl::SetResolution(double dpiX, double dpiY) {
    return boundary([&] {
        // The negated comparisons also reject NaN; 0 is allowed and leaves Recognize to use the
        // recognizer's own resolution.
        if (!(dpiX >= 0) || !(dpiY >= 0) || dpiX > 100000 || dpiY > 100000)
            throw EngineFailure{kInvalidArg, "The resolution is out of range"};
        dpiX_ = dpiX;
        dpiY_ = dpiY;
    });
}

// Each word's text pointer is set into words_ after the move, so the RecognizedWord copies GetWord
// hands out point into this object and stay valid while it lives.
TextImpl::TextImpl(std::u16string text, int confidence, std::vector<WordEntry> words)
    : text_(std::move(text)), confidence_(confidence), words_(std::move(words)) {
    for (WordEntry& w : words_)
        w.word.text = w.text.c_str();
}

IevStatus TextImpl::GetWordCount(std::int32_t* out) {
    return boundary([&] {
        require(out);
        *out = std::int32_t(words_.size());
    });
}

IevStatus TextImpl::GetWord(std::int32_t index, RecognizedWord* out) {
    return boundary([&] {
        require(out);
        if (index < 0 || std::size_t(index) >= words_.size())
            throw EngineFailure{kInvalidArg, "There is no word " + std::to_string(index)};
        *out = words_[std::size_t(index)].word;
    });
}

IevStatus TextImpl::GetText(std::int32_t reserved, const char16_t** out) {
    // Cleared before the boundary so a failing call leaves no stale pointer in the caller's
    // variable.
    if (out)
        *out = nullptr;
    return boundary([&] {
        require(out);
        checkReserved(reserved);
        *out = text_.c_str();
    });
}

IevStatus TextImpl::GetConfidence(std::int32_t* out) {
    return boundary([&] {
        require(out);
        *out = confidence_;
    });
}

// The pool is made before Init so its first instances load on other cores while the main instance
// loads.
RecognizerImpl::RecognizerImpl(const std::string& language, const std::string& modelFolder)
    : api_(std::make_unique<tesseract::TessBaseAPI>()), language_(language),
      modelFolder_(modelFolder),
      version_(utf8ToUtf16(std::string("Tesseract ") + tesseract::TessBaseAPI::Version())),
      layout_(kAutoLayout) {
    // The engine's own chatter (warnings about resolution and the like) has no
    // reader here; failures come back as statuses.
    api_->SetVariable("debug_file", "/dev/null");
    pool_ = std::make_unique<EnginePool>(modelFolder_, language_);
    int rc = -1;
    bool finished = false;
    // The pool's first instances load on the other cores meanwhile: the first
    // page then finds them ready, for the time of one load.
    const int ahead = std::min(pool_->sizeNow() - 1, kInstancesLoadedAhead);
    pool_->loadAlongside(ahead, [&] {
        finished = runGuarded([&] {
            CNumberFormat cNumbers;
            rc = api_->Init(modelFolder_.c_str(), language_.c_str(), tesseract::OEM_DEFAULT);
        });
    });
    // Checked before rc, which is meaningless after an abort.
    if (!finished) {
        markBroken();
        throw EngineFailure{kEngineBroken, kBrokenText};
    }
    if (rc != 0)
        throw EngineFailure{kLanguageMissing, "The recognition model \"" + language_ + "\" in \"" +
                                                  modelFolder_ + "\" could not be loaded"};
    api_->SetPageSegMode(tesseract::PageSegMode(layout_));
}

RecognizerImpl::~RecognizerImpl() {
    // api_ may already be null after markBroken, and End is then skipped.
    pool_.reset(); // its instances end before the main one
    if (api_)
        api_->End();
}

// release() gives up ownership without deleting, so no destructor ever runs on the state left by
// the abort.
void RecognizerImpl::markBroken() {
    broken_ = true;
    // Its state is unknown after an abort; leaving it alone is the only safe use.
    (void)api_.release();
    (void)osd_.release();
    if (pool_)
        pool_->abandon();
}

// The gate for every call that needs the engine: once broken, each such call fails with
// kEngineBroken.
tesseract::TessBaseAPI& RecognizerImpl::api() {
    if (broken_ || !api_)
        throw EngineFailure{kEngineBroken, kBrokenText};
    return *api_;
}

IevStatus RecognizerImpl::GetEngineVersion(const char16_t** out) {
    return boundary([&] {
        require(out);
        *out = version_.c_str();
    });
}

IevStatus RecognizerImpl::RequestCancel() {
    // The flag is heard between preparation steps, in read() before the layout analysis, by the
    // pool and by Tesseract's cancel callback.
    cancel_ = true; // may come from another thread: no error state touched
    return kOk;
}

IevStatus RecognizerImpl::GetProgress(std::int32_t* percent) {
    // Not wrapped in boundary: a null pointer gives kPointer directly.
    if (!percent)
        return kPointer;
    *percent = progress_;
    return kOk;
}

IevStatus RecognizerImpl::Recognize(EngineImage* image, const EngineRect& rect,
                                    std::int32_t reserved, RecognizedText** out) {
    if (out)
        *out = nullptr;
    return boundary([&] {
        require(out);
        checkReserved(reserved);
        api();
        preferOneThread(); // the host may call from a thread of its own
        if (!image)
            throw EngineFailure{kBadPicture, "There is no picture to recognize"};
        auto* own = dynamic_cast<ImageImpl*>(image);
        if (!own)
            throw EngineFailure{kInvalidArg, "The picture was not made by this engine"};
        const PixelRecord& r = own->record();
        // Sums in 64 bits so a large x plus width cannot overflow. Example: (10, 10, 100 x 50) on
        // a 100 x 60 picture gives right = 110 > 100, so kBadRectangle.
        const std::int64_t right = std::int64_t(rect.x) + rect.width;
        const std::int64_t bottom = std::int64_t(rect.y) + rect.height;
        if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 || right > r.width ||
            bottom > r.height)
            throw EngineFailure{
                kBadRectangle, "The rectangle (" + std::to_string(rect.x) + ", " +
                                   std::to_string(rect.y) + ", " + std::to_string(rect.width) +
                                   " x " + std::to_string(rect.height) +
                                   ") does not lie within the picture (" + std::to_string(r.width) +
                                   " x " + std::to_string(r.height) + " pixels)"};

        // Only the rectangle goes to Tesseract: its own SetRectangle reads
        // the wrong rows when the rectangle spans the full width (5.3.0).
        PixPtr region(pixFromRecord(r, Region{rect.x, rect.y, rect.width, rect.height}));
        if (!region)
            throw std::bad_alloc();

        // A cancel that came before the engine started counts: the caller may
        // ask as soon as it has handed the call to another thread.
        progress_ = 0;
        if (cancel_)
            throw EngineFailure{kAbort, "The recognition was cancelled"};
        PageGeometry base;
        base.regionX = rect.x, base.regionY = rect.y;
        base.regionWidth = rect.width, base.regionHeight = rect.height;
        // The image's own resolution wins; only when both of its values are 0 or less does a
        // resolution set on the recognizer apply.
        double dpiX = own->dpiX(), dpiY = own->dpiY();
        if (dpiX <= 0 && dpiY <= 0 && dpi_ > 0)
            dpiX = dpiY = dpi_;

        Reading best;
        PixPtr lit, scaled;
        LightReport light;
        // Starts at 300 and goes to scaleForReading together with the page's resolution.
        int dpi = kAssumedDpi;
        // An early return from the lambda on cancel still counts as finished; the cancel is
        // reported after it.
        const bool finished = runGuarded([&] {
            // Each step takes a while on a large page: a cancel is heard between them.
            if (PixPtr clean = removeSpecks(region.get()))
                region = std::move(clean);
            if (cancel_)
                return;
            scaled = scaleForReading(region.get(), dpiX, dpiY, base, dpi);
            if (cancel_)
                return;
            lit = evenLight(scaled.get(), light);
            if (cancel_)
                return;
            PageGeometry g = base;
            PixPtr page = straighten(lit.get(), g);
            raiseProgress(progress_, kPreparedPercent);
            best = read(page.get(), g, dpi);
            if (!best.weak() || cancel_)
                return;
            // Weak: perhaps turned; read it upright and keep the better.
            const int turns = uprightTurns(lit.get(), dpi);
            if (turns != 0 && !cancel_) {
                PageGeometry g2 = base;
                PixPtr turned = turnQuarters(lit.get(), turns, g2);
                PixPtr upright = straighten(turned.get(), g2);
                Reading other = read(upright.get(), g2, dpi);
                if (other.done && other.score() > best.score())
                    best = std::move(other);
            }
            // The forced pass is skipped when evenLight already normalized the light or the scaled
            // page has a depth of 1.
            if (!best.weak() || cancel_ || light.normalized || pixGetDepth(scaled.get()) == 1)
                return;
            // Still weak: even out the ground even though it looked even.
            LightReport forced;
            PixPtr even = evenLightForced(scaled.get(), forced);
            PageGeometry g3 = base;
            PixPtr turned = turnQuarters(even.get(), turns, g3);
            PixPtr straight = straighten(turned.get(), g3);
            Reading other = read(straight.get(), g3, dpi);
            if (other.done && other.score() > best.score())
                best = std::move(other);
        });
        if (!finished) {
            markBroken();
            throw EngineFailure{kEngineBroken, kBrokenText};
        }
        // Set to 100 even when the run was cancelled.
        progress_ = 100;
        if (cancel_)
            throw EngineFailure{kAbort, "The recognition was cancelled"};
        if (!best.done)
            throw EngineFailure{kFail, "The engine could not read the picture"};
        *out =
            new TextImpl(std::move(best.text), std::max(best.confidence, 0), std::move(best.words));
    });
}

Reading RecognizerImpl::read(Pix* page, const PageGeometry& geometry, int dpi) {
    // Uses api_ directly: every caller has already passed api().
    tesseract::TessBaseAPI& tess = *api_;
    Reading reading;
    if (cancel_)
        return reading; // before the layout analysis, which cannot be stopped
    PageText found;
    PoolReading pooled = PoolReading::NotTried;
    // The pool reads only in automatic layout and when it has more than one instance; any other
    // layout reads on the main instance.
    const int size = layout_ == tesseract::PSM_AUTO ? pool_->sizeNow() : 1;
    if (size > 1) {
        // Current values of every setting ever changed through setVariable are carried to the
        // pool's instances.
        std::vector<std::pair<std::string, std::string>> settings;
        for (const std::string& name : touched_) {
            std::string value;
            if (tess.GetVariableAsString(name.c_str(), &value))
                settings.emplace_back(name, value);
        }
        tess.SetPageSegMode(tesseract::PageSegMode(layout_));
        CNumberFormat cNumbers; // the pool's instances load their model now
        pooled = pool_->read(tess, page, dpi, size, settings, cancel_, progress_, found);
        if (pool_->broken())
            throw EngineFailure{kEngineBroken, kBrokenText};
    }
    // When the pool was tried but did not read, the main instance reads without setting the image
    // again; SetImage is called only when the pool was not tried.
    if (pooled != PoolReading::Read) {
        tesseract::ETEXT_DESC monitor;
        // Captureless lambdas, so they convert to plain function pointers; the recognizer comes
        // back through cancel_this.
        monitor.cancel = [](void* self, int) {
            return static_cast<RecognizerImpl*>(self)->cancel_.load();
        };
        monitor.cancel_this = this;
        monitor.progress_callback2 = [](tesseract::ETEXT_DESC* m, int, int, int, int) {
            raiseProgress(static_cast<RecognizerImpl*>(m->cancel_this)->progress_,
                          readingPercent(m->progress));
            return true;
        };
        if (pooled == PoolReading::NotTried) {
            tess.SetPageSegMode(tesseract::PageSegMode(layout_));
            tess.SetImage(page); // Tesseract keeps its own copy
            tess.SetSourceResolution(dpi);
        }
        // Results are taken only when Recognize returns 0 and no cancel came; Clear runs in every
        // case.
        if (tess.Recognize(&monitor) == 0 && !cancel_)
            found = takeResults(tess, 0, 0);
        tess.Clear();
    }
    if (!found.done || cancel_)
        return reading;
    reading.text = std::move(found.text);
    reading.confidence = found.confidence;
    reading.done = true;
    // Counts units above space, so "ab c\n" has 3 letters.
    for (char16_t c : reading.text)
        reading.letters += c > u' ';
    reading.words.reserve(found.words.size());
    for (PageWord& w : found.words) {
        WordEntry e;
        e.text = std::move(w.text);
        // Each box goes through mapBack with the geometry of the pass that read it, which started
        // from the rectangle's position in base.
        geometry.mapBack(w.left, w.top, w.right, w.bottom);
        e.word.left = w.left, e.word.top = w.top, e.word.right = w.right, e.word.bottom = w.bottom;
        e.word.line = w.line;
        e.word.block = w.block;
        e.word.confidence = w.confidence;
        e.word.textOffset = w.textOffset;
        reading.words.push_back(std::move(e));
    }
    return reading;
}

int RecognizerImpl::uprightTurns(Pix* page, int dpi) {
    // The orientation model is loaded at most once; after a failed load osdTried_ keeps every
    // later call at 0 turns.
    if (!osdTried_) {
        osdTried_ = true;
        const std::string folder = findModelFolder("osd");
        if (!folder.empty()) {
            auto osd = std::make_unique<tesseract::TessBaseAPI>();
            osd->SetVariable("debug_file", "/dev/null");
            CNumberFormat cNumbers;
            if (osd->Init(folder.c_str(), "osd", tesseract::OEM_TESSERACT_ONLY) == 0)
                osd_ = std::move(osd);
        }
    }
    if (!osd_)
        return 0;
    osd_->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    osd_->SetImage(page);
    osd_->SetSourceResolution(dpi);
    int degrees = 0;
    float confidence = 0, scriptConfidence = 0;
    const char* script = nullptr;
    const bool ok =
        osd_->DetectOrientationScript(&degrees, &confidence, &script, &scriptConfidence);
    osd_->Clear();
    // Example: 90 degrees gives (4 − 1) % 4 = 3 turns, 270 gives 1, 180 gives 2, 0 gives 0; below
    // 1.5 confidence, or an angle that is not a multiple of 90, gives 0.
    if (!ok || confidence < kMinOrientationConfidence || degrees % 90 != 0)
        return 0;
    // The detector names the page's clockwise turn; undo it.
    return (4 - (degrees / 90) % 4) % 4;
}

IevStatus RecognizerImpl::SetPageLayout(std::int32_t mode) {
    return boundary([&] {
        api();
        // OSD-only mode is refused; any mode other than automatic also keeps read() off the pool.
        if (mode < 0 || mode >= tesseract::PSM_COUNT || mode == tesseract::PSM_OSD_ONLY)
            throw EngineFailure{kInvalidArg, "Unknown page layout mode " + std::to_string(mode)};
        layout_ = mode;
    });
}

IevStatus RecognizerImpl::GetPageLayout(std::int32_t* mode) {
    return boundary([&] {
        require(mode);
        *mode = layout_;
    });
}

IevStatus RecognizerImpl::PrepareStepA(std::int32_t reserved1, std::int32_t reserved2) {
    return boundary([&] {
        checkReserved(reserved1, reserved2);
        tesseract::TessBaseAPI& tess = api();
        tess.Clear();    // the previous page's picture and results
        // Cleared here so a cancel that came after the previous run does not stop this one.
        cancel_ = false; // a late cancel of the previous run
        progress_ = 0;
    });
}

IevStatus RecognizerImpl::SetResolution(std::int32_t dpi) {
    return boundary([&] {
        api();
        // 0 is allowed and means no resolution given.
        if (dpi < 0 || dpi > 2400)
            throw EngineFailure{kInvalidArg,
                                "The resolution " + std::to_string(dpi) + " dpi is out of range"};
        dpi_ = dpi;
    });
}

IevStatus RecognizerImpl::GetLanguage(const char** out) {
    return boundary([&] {
        require(out);
        *out = language_.c_str();
    });
}

void RecognizerImpl::setVariable(const std::string& name, const std::string& value) {
    tesseract::TessBaseAPI& tess = api();
    std::string before;
    // Reading the setting first rejects unknown names before anything is changed.
    if (!tess.GetVariableAsString(name.c_str(), &before))
        throw EngineFailure{kInvalidArg, "The engine has no setting \"" + name + "\""};
    bool known = false;
    for (const auto& c : changed_)
        known = known || c.first == name;
    if (!tess.SetVariable(name.c_str(), value.c_str()))
        throw EngineFailure{kInvalidArg,
                            "The engine setting \"" + name + "\" cannot be changed now"};
    // Only the value before the first change is kept, so setting x to 1 and then 2 still restores
    // x's original value.
    if (!known)
        changed_.emplace_back(name, before);
    // touched_ is never cleared, so the pool always gets the current value of every setting once
    // changed.
    if (std::find(touched_.begin(), touched_.end(), name) == touched_.end())
        touched_.push_back(name);
}

IevStatus RecognizerImpl::SetVariable(const char* name, const char* value) {
    return boundary([&] {
        if (!name || !value)
            throw EngineFailure{kPointer, "An engine setting needs a name and a value"};
        // The constructor points debug_file at /dev/null, and callers may not change that.
        if (std::string(name) == "debug_file")
            throw EngineFailure{kInvalidArg, "The engine setting \"debug_file\" cannot be changed"};
        setVariable(name, value);
    });
}

IevStatus RecognizerImpl::SetCharWhitelist(const char* characters) {
    // A null list is passed as an empty string.
    return boundary([&] { setVariable("tessedit_char_whitelist", characters ? characters : ""); });
}

IevStatus RecognizerImpl::ClearAdaptation() {
    return boundary([&] {
        api().ClearAdaptiveClassifier();
        // Both the main instance and the pool's instances lose what they adapted.
        pool_->clearAdaptation();
    });
}

IevStatus RecognizerImpl::PrepareStepB(std::int32_t reserved1, std::int32_t reserved2) {
    return boundary([&] {
        checkReserved(reserved1, reserved2);
        tesseract::TessBaseAPI& tess = api();
        // Page settings back to their defaults.
        for (auto it = changed_.rbegin(); it != changed_.rend(); ++it)
            tess.SetVariable(it->first.c_str(), it->second.c_str());
        changed_.clear();
        layout_ = kAutoLayout;
        dpi_ = 0;
    });
}

IevStatus RecognizerImpl::GetModelFolder(const char** out) {
    return boundary([&] {
        require(out);
        *out = modelFolder_.c_str();
    });
}

IevStatus LibraryImpl::GetContractVersion(std::int32_t* out) {
    return boundary([&] {
        require(out);
        *out = kContractVersion;
    });
}

const std::vector<std::string>& LibraryImpl::languages() {
    // Listed on first use and kept, so the pointers GetLanguageCode hands out stay valid while the
    // library lives.
    if (!listed_) {
        languages_ = installedLanguages();
        listed_ = true;
    }
    return languages_;
}

IevStatus LibraryImpl::GetLanguageCount(std::int32_t* out) {
    return boundary([&] {
        require(out);
        *out = std::int32_t(languages().size());
    });
}

IevStatus LibraryImpl::GetLanguageCode(std::int32_t index, const char** out) {
    if (out)
        *out = nullptr;
    return boundary([&] {
        require(out);
        if (index < 0 || std::size_t(index) >= languages().size())
            throw EngineFailure{kInvalidArg, "There is no language " + std::to_string(index)};
        *out = languages()[std::size_t(index)].c_str();
    });
}

IevStatus LibraryImpl::CreateEngineImage(std::int32_t width, std::int32_t height,
                                         std::uint32_t sampleType, std::int32_t channels,
                                         std::int32_t rowStride, const void* pixels,
                                         std::uint32_t reserved, EngineImage** out) {
    if (out)
        *out = nullptr;
    return boundary([&] {
        require(out);
        if (reserved != 0)
            throw EngineFailure{kInvalidArg, "A reserved argument of an engine call is not 0"};
        const PixelRecord record{width,    height,    sampleType,
                                 channels, rowStride, static_cast<const std::uint8_t*>(pixels)};
        // checkRecord gives the reason a record is refused, or null when it is accepted.
        if (const char* why = checkRecord(record))
            throw EngineFailure{kBadPicture, why};
        *out = new ImageImpl(record);
    });
}

IevStatus LibraryImpl::CreateRecognizer(const char* language, std::int32_t option,
                                        TIEVisionOCR** out) {
    if (out)
        *out = nullptr;
    return boundary([&] {
        require(out);
        if (option != 0)
            throw EngineFailure{kInvalidArg, "Unknown recognizer option " + std::to_string(option)};
        // An empty code means the argument named no recognition language; a null language is
        // reported as "".
        const std::string code = languageCode(language);
        if (code.empty())
            throw EngineFailure{kInvalidArg, std::string("\"") + (language ? language : "") +
                                                 "\" is not a recognition language"};
        const std::string folder = findModelFolder(code);
        if (folder.empty()) {
            std::string where;
            // The message lists every folder searched, separated by commas.
            for (const std::string& f : modelFolders())
                where += (where.empty() ? "" : ", ") + f;
            throw EngineFailure{kLanguageMissing, "The recognition language \"" + code +
                                                      "\" is not installed (looked for " + code +
                                                      ".traineddata in one of " + where + ")"};
        }
        *out = new RecognizerImpl(code, folder);
    });
}

} // namespace iev::plugin
