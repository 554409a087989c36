#include "ocr/plugin/EngineObjects.h"

#include "ocr/plugin/AbortGuard.h"
#include "ocr/plugin/ModelLocation.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <clocale>

namespace iev::plugin {

namespace {

constexpr int kAutoLayout = tesseract::PSM_AUTO; // what the tesseract command uses

// The hand-over carries no resolution. Assuming a 300 dpi scan reads the test
// pages at least as well as Tesseract's own guess, and much better on small
// pictures and on pages of several text sizes.
constexpr int kAssumedDpi = 300;

const char* const kBrokenText = "The recognition engine stopped after an internal failure; restart "
                                "Quillmoor to recognize again";

void checkReserved(std::int32_t a, std::int32_t b = 0) {
    if (a != 0 || b != 0)
        throw EngineFailure{kInvalidArg, "A reserved argument of an engine call is not 0"};
}

// Tesseract reads its model with the "C" number format.
class CNumericLocale {
public:
    CNumericLocale() {
        if (const char* now = std::setlocale(LC_NUMERIC, nullptr))
            saved_ = now;
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumericLocale() {
        if (!saved_.empty())
            std::setlocale(LC_NUMERIC, saved_.c_str());
    }

private:
    std::string saved_;
};

struct PixOwner {
    Pix* pix = nullptr;
    ~PixOwner() { pixDestroy(&pix); }
};

} // namespace

IevStatus ImageImpl::GetSize(std::int32_t* width, std::int32_t* height) {
    return boundary([&] {
        require(width);
        require(height);
        *width = record_.width;
        *height = record_.height;
    });
}

IevStatus TextImpl::GetText(std::int32_t reserved, const char16_t** out) {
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

RecognizerImpl::RecognizerImpl(const std::string& language, const std::string& modelFolder)
    : api_(std::make_unique<tesseract::TessBaseAPI>()), language_(language),
      modelFolder_(modelFolder),
      version_(utf8ToUtf16(std::string("Tesseract ") + tesseract::TessBaseAPI::Version())),
      layout_(kAutoLayout) {
    // The engine's own chatter (warnings about resolution and the like) has no
    // reader here; failures come back as statuses.
    api_->SetVariable("debug_file", "/dev/null");
    int rc = -1;
    const bool finished = runGuarded([&] {
        CNumericLocale cLocale;
        rc = api_->Init(modelFolder_.c_str(), language_.c_str(), tesseract::OEM_DEFAULT);
    });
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
    if (api_)
        api_->End();
}

void RecognizerImpl::markBroken() {
    broken_ = true;
    // Its state is unknown after an abort; leaving it alone is the only safe use.
    (void)api_.release();
}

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
    cancel_ = true; // may come from another thread: no error state touched
    return kOk;
}

IevStatus RecognizerImpl::GetProgress(std::int32_t* percent) {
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
        tesseract::TessBaseAPI& tess = api();
        if (!image)
            throw EngineFailure{kBadPicture, "There is no picture to recognize"};
        auto* own = dynamic_cast<ImageImpl*>(image);
        if (!own)
            throw EngineFailure{kInvalidArg, "The picture was not made by this engine"};
        const PixelRecord& r = own->record();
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
        PixOwner pix;
        pix.pix = pixFromRecord(r, Region{rect.x, rect.y, rect.width, rect.height});
        if (!pix.pix)
            throw std::bad_alloc();

        cancel_ = false;
        progress_ = 0;
        tesseract::ETEXT_DESC monitor;
        monitor.cancel = [](void* self, int) {
            return static_cast<RecognizerImpl*>(self)->cancel_.load();
        };
        monitor.cancel_this = this;
        monitor.progress_callback2 = [](tesseract::ETEXT_DESC* m, int, int, int, int) {
            static_cast<RecognizerImpl*>(m->cancel_this)->progress_ = m->progress;
            return true;
        };

        int rc = -1;
        char* utf8 = nullptr;
        int confidence = 0;
        const bool finished = runGuarded([&] {
            tess.SetPageSegMode(tesseract::PageSegMode(layout_));
            tess.SetImage(pix.pix); // Tesseract keeps its own copy
            tess.SetSourceResolution(dpi_ > 0 ? dpi_ : kAssumedDpi);
            rc = tess.Recognize(&monitor);
            if (rc == 0 && !cancel_) {
                utf8 = tess.GetUTF8Text();
                confidence = tess.MeanTextConf();
            }
            tess.Clear();
        });
        if (!finished) {
            markBroken();
            throw EngineFailure{kEngineBroken, kBrokenText};
        }
        std::unique_ptr<char[]> text(utf8);
        progress_ = 100;
        if (cancel_)
            throw EngineFailure{kAbort, "The recognition was cancelled"};
        if (rc != 0)
            throw EngineFailure{kFail, "The engine could not read the picture"};
        *out = new TextImpl(utf8ToUtf16(text ? std::string(text.get()) : std::string()),
                            std::max(confidence, 0));
    });
}

IevStatus RecognizerImpl::SetPageLayout(std::int32_t mode) {
    return boundary([&] {
        api();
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
        tess.Clear(); // the previous page's picture and results
        cancel_ = false;
        progress_ = 0;
    });
}

IevStatus RecognizerImpl::SetResolution(std::int32_t dpi) {
    return boundary([&] {
        api();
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
    if (!tess.GetVariableAsString(name.c_str(), &before))
        throw EngineFailure{kInvalidArg, "The engine has no setting \"" + name + "\""};
    bool known = false;
    for (const auto& c : changed_)
        known = known || c.first == name;
    if (!tess.SetVariable(name.c_str(), value.c_str()))
        throw EngineFailure{kInvalidArg,
                            "The engine setting \"" + name + "\" cannot be changed now"};
    if (!known)
        changed_.emplace_back(name, before);
}

IevStatus RecognizerImpl::SetVariable(const char* name, const char* value) {
    return boundary([&] {
        if (!name || !value)
            throw EngineFailure{kPointer, "An engine setting needs a name and a value"};
        if (std::string(name) == "debug_file")
            throw EngineFailure{kInvalidArg, "The engine setting \"debug_file\" cannot be changed"};
        setVariable(name, value);
    });
}

IevStatus RecognizerImpl::SetCharWhitelist(const char* characters) {
    return boundary([&] { setVariable("tessedit_char_whitelist", characters ? characters : ""); });
}

IevStatus RecognizerImpl::ClearAdaptation() {
    return boundary([&] { api().ClearAdaptiveClassifier(); });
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
        const std::string code = languageCode(language);
        if (code.empty())
            throw EngineFailure{kInvalidArg, std::string("\"") + (language ? language : "") +
                                                 "\" is not a recognition language"};
        const std::string folder = findModelFolder(code);
        if (folder.empty()) {
            std::string where;
            for (const std::string& f : modelFolders())
                where += (where.empty() ? "" : ", ") + f;
            throw EngineFailure{kLanguageMissing, "The recognition language \"" + code +
                                                      "\" is not installed (looked for " + code +
                                                      ".traineddata in " + where + ")"};
        }
        *out = new RecognizerImpl(code, folder);
    });
}

} // namespace iev::plugin
