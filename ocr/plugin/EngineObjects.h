/*
 * Declares the plug-in's objects behind the engine contract: a pixel image, a recognized text with
 * its words, a recognizer built on Tesseract, and the library that lists languages and creates
 * images and recognizers. Each object gets its reference count from RefCounted. WithExtra adds one
 * optional interface that QueryInterface hands out, sharing the same count. boundary runs an
 * operation's work so that any exception becomes a returned status plus a per-thread error
 * description. require throws EngineFailure for a null result pointer, which boundary then reports
 * as kPointer.
 */
#pragma once

#include "ocr/EngineContract.h"
#include "ocr/plugin/ErrorInfo.h"
#include "ocr/plugin/PixFromRecord.h"

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace iev::plugin {

// A failure with the status and description the host is to see.
struct EngineFailure {
    IevStatus status;
    std::string description;
};

// Passed as the source of every description that boundary records.
inline constexpr const char* kErrorSource = "ievision (Tesseract)";

// Runs one operation at the boundary: clears the thread's error description,
// turns every exception into a status and a description, lets none escape.
template <typename F> IevStatus boundary(F&& body) noexcept {
    // Clearing first means a call that succeeds leaves no description from an earlier failure on
    // the same thread.
    clearThreadError();
    try {
        body();
        return kOk;
    } catch (const EngineFailure& f) {
        setThreadError(f.description, kErrorSource);
        return f.status;
    } catch (const std::bad_alloc&) {
        setThreadError("Not enough memory to recognize the picture", kErrorSource);
        return kOutOfMemory;
    } catch (const std::exception& e) {
        setThreadError(std::string("The recognition engine failed: ") + e.what(), kErrorSource);
        return kFail;
    } catch (...) {
        setThreadError("The recognition engine failed", kErrorSource);
        return kFail;
    }
}

// Inside a boundary body the throw becomes the returned kPointer status, with its description set
// for the thread.
template <typename T> void require(T* p) {
    if (!p)
        throw EngineFailure{kPointer, "An engine call was given no place for its result"};
}

// An object that offers one optional interface beside its main one.
template <typename Main, typename Extra, const IevGuid& kExtraIid>
class WithExtra : public RefCounted<Main>, public Extra {
public:
    // Replaces RefCounted's version, which answers no iid. Here only kExtraIid is answered: on a
    // match the caller gets a new reference, and any other iid gets a null result and
    // kNoInterface.
    IevStatus IEV_CALL QueryInterface(const IevGuid& iid, void** out) override {
        if (!out)
            return kPointer;
        if (iid == kExtraIid) {
            *out = static_cast<Extra*>(this);
            AddRef();
            return kOk;
        }
        *out = nullptr;
        return kNoInterface;
    }
    // Forwarding both calls to RefCounted<Main> keeps a single count for the object, whichever
    // base the host holds.
    std::uint32_t IEV_CALL AddRef() override { return RefCounted<Main>::AddRef(); }
    std::uint32_t IEV_CALL Release() override { return RefCounted<Main>::Release(); }
};

class ImageImpl final
    : public WithExtra<EngineImage, EngineImageResolution, kIidEngineImageResolution> {
public:
    // The record is kept by value in record_.
    explicit ImageImpl(const PixelRecord& record) : record_(record) {}
    const PixelRecord& record() const { return record_; }
    double dpiX() const { return dpiX_; }
    double dpiY() const { return dpiY_; }
    IevStatus IEV_CALL GetSize(std::int32_t* width, std::int32_t* height) override;
    IevStatus IEV_CALL SetResolution(double dpiX, double dpiY) override;

private:
    PixelRecord record_;
    // Both start at 0 until SetResolution is called.
    double dpiX_ = 0, dpiY_ = 0;
};

// A word as the plug-in keeps it; RecognizedWord points into it.
struct WordEntry {
    std::u16string text;
    // Value-initialized, so every field is zero until filled.
    RecognizedWord word{};
};

// Answers a query for kIidRecognizedWords with the RecognizedWords view over words_.
class TextImpl final : public WithExtra<RecognizedText, RecognizedWords, kIidRecognizedWords> {
public:
    TextImpl(std::u16string text, int confidence, std::vector<WordEntry> words);
    IevStatus IEV_CALL GetText(std::int32_t reserved, const char16_t** out) override;
    IevStatus IEV_CALL GetConfidence(std::int32_t* out) override;
    IevStatus IEV_CALL GetWordCount(std::int32_t* out) override;
    IevStatus IEV_CALL GetWord(std::int32_t index, RecognizedWord* out) override;

private:
    std::u16string text_;
    int confidence_;
    std::vector<WordEntry> words_;
};

struct PageGeometry;
struct Reading;
class EnginePool;

// Derives from RefCounted alone, so QueryInterface answers no iid with an interface.
class RecognizerImpl final : public RefCounted<TIEVisionOCR> {
public:
    // Loads the model; throws EngineFailure.
    RecognizerImpl(const std::string& language, const std::string& modelFolder);
    ~RecognizerImpl() override;

    IevStatus IEV_CALL GetEngineVersion(const char16_t** out) override;
    IevStatus IEV_CALL RequestCancel() override;
    IevStatus IEV_CALL GetProgress(std::int32_t* percent) override;

    IevStatus IEV_CALL Recognize(EngineImage* image, const EngineRect& rect, std::int32_t reserved,
                                 RecognizedText** out) override;
    IevStatus IEV_CALL SetPageLayout(std::int32_t mode) override;
    IevStatus IEV_CALL GetPageLayout(std::int32_t* mode) override;
    IevStatus IEV_CALL PrepareStepA(std::int32_t reserved1, std::int32_t reserved2) override;
    IevStatus IEV_CALL SetResolution(std::int32_t dpi) override;
    IevStatus IEV_CALL GetLanguage(const char** out) override;
    IevStatus IEV_CALL SetVariable(const char* name, const char* value) override;
    IevStatus IEV_CALL SetCharWhitelist(const char* characters) override;
    IevStatus IEV_CALL ClearAdaptation() override;
    IevStatus IEV_CALL PrepareStepB(std::int32_t reserved1, std::int32_t reserved2) override;
    IevStatus IEV_CALL GetModelFolder(const char** out) override;

private:
    tesseract::TessBaseAPI& api();
    void setVariable(const std::string& name, const std::string& value);
    void markBroken();
    // One pass of the engine over a prepared page.
    Reading read(Pix* page, const PageGeometry& geometry, int dpi);
    // Clockwise quarter turns that make the page upright (0 when unsure).
    int uprightTurns(Pix* page, int dpi);

    std::unique_ptr<tesseract::TessBaseAPI> api_;
    // Further instances reading pieces of a page alongside api_.
    std::unique_ptr<EnginePool> pool_;
    // Every variable ever changed, to copy onto the pool's instances.
    std::vector<std::string> touched_;
    // The orientation detector, loaded on first need.
    std::unique_ptr<tesseract::TessBaseAPI> osd_;
    bool osdTried_ = false;
    std::string language_, modelFolder_;
    std::u16string version_;
    int layout_;
    int dpi_ = 0;
    // Variables changed since the last reset, with their earlier values.
    std::vector<std::pair<std::string, std::string>> changed_;
    // Atomic so that one thread can write these while another reads them without a data race, for
    // example a cancel request during Recognize.
    std::atomic<bool> cancel_{false};
    std::atomic<int> progress_{0};
    bool broken_ = false;
};

// Answers a query for kIidEngineLanguages with its EngineLanguages side.
class LibraryImpl final : public WithExtra<EngineLibrary, EngineLanguages, kIidEngineLanguages> {
public:
    IevStatus IEV_CALL GetLanguageCount(std::int32_t* out) override;
    IevStatus IEV_CALL GetLanguageCode(std::int32_t index, const char** out) override;
    IevStatus IEV_CALL GetContractVersion(std::int32_t* out) override;
    IevStatus IEV_CALL CreateEngineImage(std::int32_t width, std::int32_t height,
                                         std::uint32_t sampleType, std::int32_t channels,
                                         std::int32_t rowStride, const void* pixels,
                                         std::uint32_t reserved, EngineImage** out) override;
    IevStatus IEV_CALL CreateRecognizer(const char* language, std::int32_t option,
                                        TIEVisionOCR** out) override;

private:
    const std::vector<std::string>& languages();
    std::vector<std::string> languages_;
    // languages_ alone cannot tell a list not yet made from one found empty; listed_ holds that
    // difference.
    bool listed_ = false;
};

} // namespace iev::plugin
