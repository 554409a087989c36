// A stand-in engine plug-in for tests: records every call with its arguments,
// returns the text the test gives, fails the call the test names.
#include "tests/ocr/fakeplugin/FakeState.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using namespace iev;

namespace {

// Process-wide state shared with tests through iev_fake_state: the call log, the chosen failure,
// the texts, the recognition gate and the live object count.
fake::State g_state;
// Guards only the call log, which record may append to from another thread, such as RequestCancel
// during Recognize. The other fields of g_state are not locked.
std::mutex g_calls;
// The pending error of each thread, holding one reference; iev_GetErrorInfo hands it over and
// clearError drops it.
thread_local EngineErrorInfo* t_error = nullptr;

void record(std::string name, std::vector<std::int64_t> args = {}, std::string text = {}) {
    const std::lock_guard<std::mutex> lock(g_calls);
    g_state.calls.push_back({std::move(name), std::move(args), std::move(text)});
}

// Turns a pointer into an integer so it can sit among recorded arguments and be compared by
// identity, for example the image passed to Recognize.
std::int64_t ptr(const void* p) {
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(p));
}

// Base for every object the plug-in hands out. Each object adds one to liveObjects while alive, so
// a test can spot leaks. The count starts at 1, giving the creator the first reference. The base
// QueryInterface offers nothing.
template <typename T> class Counted : public T {
public:
    explicit Counted(std::string kind) : kind_(std::move(kind)) { ++g_state.liveObjects; }
    virtual ~Counted() { --g_state.liveObjects; }
    IevStatus IEV_CALL QueryInterface(const IevGuid&, void** out) override {
        *out = nullptr;
        return kNoInterface;
    }
    std::uint32_t IEV_CALL AddRef() override { return ++refs_; }
    std::uint32_t IEV_CALL Release() override {
        const std::uint32_t left = --refs_;
        // For example, with two references the first Release returns 1; the second records
        // "Release <kind>" (except for error info) and deletes. left is a local copy, so it is
        // still returned after the object is gone.
        if (left == 0) {
            if (kind_ != "ErrorInfo")
                record("Release " + kind_);
            delete this;
        }
        return left;
    }

private:
    std::string kind_;
    std::uint32_t refs_ = 1;
};

// Only the description comes from the test; source, help file and help context are fixed values.
class ErrorInfoImpl final : public Counted<EngineErrorInfo> {
public:
    explicit ErrorInfoImpl(std::u16string d) : Counted("ErrorInfo"), d_(std::move(d)) {}
    IevStatus IEV_CALL GetDescription(const char16_t** out) override {
        return (*out = d_.c_str()), kOk;
    }
    IevStatus IEV_CALL GetSource(const char16_t** out) override {
        return (*out = u"fake engine"), kOk;
    }
    IevStatus IEV_CALL GetHelpFile(const char16_t** out) override {
        return (*out = u"fake.hlp"), kOk;
    }
    IevStatus IEV_CALL GetHelpContext(std::uint32_t* out) override { return (*out = 42), kOk; }

private:
    std::u16string d_;
};

void clearError() {
    // The slot is emptied before Release, so the object is never left reachable after being freed.
    if (t_error) {
        EngineErrorInfo* e = t_error;
        t_error = nullptr;
        e->Release();
    }
}

// kOk, or the chosen failure for this call.
IevStatus outcome(const std::string& name) {
    // Every call that asks for its outcome first drops the previous error, so error info describes
    // only the latest call.
    clearError();
    // Only the call named by failCall fails. A description is attached only when describe is set.
    // Callers stop only on a negative status, so a non-negative failStatus still lets the object
    // be made.
    if (g_state.failCall != name)
        return kOk;
    if (g_state.describe)
        t_error = new ErrorInfoImpl(g_state.failDescription);
    return g_state.failStatus;
}

// Offers the resolution interface only when offerResolution is set, and takes a reference for the
// pointer it returns.
class Image final : public Counted<EngineImage>, public EngineImageResolution {
public:
    Image() : Counted("EngineImage") {}
    IevStatus IEV_CALL QueryInterface(const IevGuid& iid, void** out) override {
        *out = nullptr;
        if (!g_state.offerResolution || !(iid == kIidEngineImageResolution))
            return kNoInterface;
        *out = static_cast<EngineImageResolution*>(this);
        AddRef();
        return kOk;
    }
    // Both bases declare AddRef and Release; forwarding both to Counted keeps one count for the
    // single object whichever interface pointer is used.
    std::uint32_t IEV_CALL AddRef() override { return Counted<EngineImage>::AddRef(); }
    std::uint32_t IEV_CALL Release() override { return Counted<EngineImage>::Release(); }
    IevStatus IEV_CALL GetSize(std::int32_t* w, std::int32_t* h) override {
        return (*w = *h = 0), kOk;
    }
    IevStatus IEV_CALL SetResolution(double dpiX, double dpiY) override {
        // Resolutions are recorded in thousandths, truncated: 300.5 dpi becomes 300500.
        record("SetResolution", {std::int64_t(dpiX * 1000), std::int64_t(dpiY * 1000)});
        return outcome("SetResolution");
    }
};

class Text final : public Counted<RecognizedText> {
public:
    Text() : Counted("RecognizedText") {
        // Result n takes texts[n], with the index clamped to the last entry: with two texts, the
        // third result reuses texts[1]. With no texts, own_ stays empty and GetText reads
        // g_state.text at call time. results counts every Text made.
        const std::vector<std::u16string>& texts = g_state.texts;
        if (!texts.empty())
            own_ = texts[std::min<std::size_t>(std::size_t(g_state.results), texts.size() - 1)];
        ++g_state.results;
    }
    IevStatus IEV_CALL GetText(std::int32_t reserved, const char16_t** out) override {
        record("GetText", {reserved});
        *out = nullptr;
        if (IevStatus s = outcome("GetText"); s < 0)
            return s;
        // The copy lives in the object, so the returned pointer stays valid until the next GetText
        // or the final Release.
        text_ = own_ ? *own_ : g_state.text;
        *out = g_state.textIsNull ? nullptr : text_.c_str();
        return kOk;
    }
    IevStatus IEV_CALL GetConfidence(std::int32_t* out) override { return (*out = 0), kOk; }

private:
    std::u16string text_;
    std::optional<std::u16string> own_;
};

class Recognizer final : public Counted<TIEVisionOCR> {
public:
    explicit Recognizer(std::string language)
        : Counted("TIEVisionOCR"), language_(std::move(language)) {}
    IevStatus IEV_CALL GetEngineVersion(const char16_t** out) override {
        return (*out = u"fake"), kOk;
    }
    // Both may come from another thread while Recognize runs: they touch
    // no error state. Progress is asked for over and over, so not recorded.
    IevStatus IEV_CALL RequestCancel() override {
        record("RequestCancel");
        g_state.gate.cancelled = true;
        return kOk;
    }
    IevStatus IEV_CALL GetProgress(std::int32_t* percent) override {
        *percent = g_state.gate.progress;
        return kOk;
    }
    IevStatus IEV_CALL Recognize(EngineImage* image, const EngineRect& r, std::int32_t reserved,
                                 RecognizedText** out) override {
        record("Recognize", {ptr(image), r.x, r.y, r.width, r.height, reserved}, language_);
        *out = nullptr;
        fake::Gate& gate = g_state.gate;
        // passes lets that many Recognize calls through without waiting; with passes at 1, the
        // first call runs and the second waits. A waiting call polls every millisecond while the
        // gate is closed and not cancelled.
        const bool passes = gate.passes > 0;
        if (passes)
            --gate.passes;
        gate.waiting = !passes;
        while (!passes && gate.closed && !gate.cancelled)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gate.waiting = false;
        // Checked after the wait, so a cancel set before Recognize also aborts a call that passed.
        // It attaches its own description whatever failCall says.
        if (gate.cancelled) {
            clearError();
            t_error = new ErrorInfoImpl(u"The recognition was cancelled");
            return kAbort;
        }
        if (IevStatus s = outcome("Recognize"); s < 0)
            return s;
        *out = new Text();
        return kOk;
    }
    IevStatus IEV_CALL SetPageLayout(std::int32_t) override { return unexpected("SetPageLayout"); }
    IevStatus IEV_CALL GetPageLayout(std::int32_t*) override { return unexpected("GetPageLayout"); }
    IevStatus IEV_CALL PrepareStepA(std::int32_t a, std::int32_t b) override {
        record("PrepareStepA", {a, b});
        g_state.gate.cancelled = false; // as the plug-in: a late cancel is forgotten
        return outcome("PrepareStepA");
    }
    IevStatus IEV_CALL SetResolution(std::int32_t) override { return unexpected("SetResolution"); }
    IevStatus IEV_CALL GetLanguage(const char**) override { return unexpected("GetLanguage"); }
    IevStatus IEV_CALL SetVariable(const char*, const char*) override {
        return unexpected("SetVariable");
    }
    IevStatus IEV_CALL SetCharWhitelist(const char*) override {
        return unexpected("SetCharWhitelist");
    }
    IevStatus IEV_CALL ClearAdaptation() override { return unexpected("ClearAdaptation"); }
    IevStatus IEV_CALL PrepareStepB(std::int32_t a, std::int32_t b) override {
        record("PrepareStepB", {a, b});
        return outcome("PrepareStepB");
    }
    IevStatus IEV_CALL GetModelFolder(const char**) override {
        return unexpected("GetModelFolder");
    }

private:
    // Operations the application never calls: recorded so a test sees them.
    static IevStatus unexpected(const char* name) {
        record(std::string("unexpected ") + name);
        return kNotImplemented;
    }
    std::string language_; // as CreateRecognizer was given it
};

class Library final : public Counted<EngineLibrary>, public EngineLanguages {
public:
    Library() : Counted("EngineLibrary") {}
    IevStatus IEV_CALL QueryInterface(const IevGuid& iid, void** out) override {
        *out = nullptr;
        // The language interface exists only when the test has set languages.
        if (g_state.languages.empty() || !(iid == kIidEngineLanguages))
            return kNoInterface;
        *out = static_cast<EngineLanguages*>(this);
        AddRef();
        return kOk;
    }
    std::uint32_t IEV_CALL AddRef() override { return Counted<EngineLibrary>::AddRef(); }
    std::uint32_t IEV_CALL Release() override { return Counted<EngineLibrary>::Release(); }
    IevStatus IEV_CALL GetLanguageCount(std::int32_t* out) override {
        return (*out = std::int32_t(g_state.languages.size())), kOk;
    }
    IevStatus IEV_CALL GetLanguageCode(std::int32_t index, const char** out) override {
        *out = nullptr;
        // With two languages, index 2 or any negative index fails with kInvalidArg and a null
        // result.
        if (index < 0 || std::size_t(index) >= g_state.languages.size())
            return kInvalidArg;
        return (*out = g_state.languages[std::size_t(index)].c_str()), kOk;
    }
    IevStatus IEV_CALL GetContractVersion(std::int32_t* out) override {
        return (*out = kContractVersion), kOk;
    }
    IevStatus IEV_CALL CreateEngineImage(std::int32_t w, std::int32_t h, std::uint32_t type,
                                         std::int32_t ch, std::int32_t stride, const void* pixels,
                                         std::uint32_t reserved, EngineImage** out) override {
        // Every argument is recorded: pixels as a pointer value, and type and reserved widened.
        record("CreateEngineImage",
               {w, h, std::int64_t(type), ch, stride, ptr(pixels), std::int64_t(reserved)});
        *out = nullptr;
        if (IevStatus s = outcome("CreateEngineImage"); s < 0)
            return s;
        *out = new Image();
        return kOk;
    }
    IevStatus IEV_CALL CreateRecognizer(const char* language, std::int32_t option,
                                        TIEVisionOCR** out) override {
        // A null language is recorded and kept as an empty text.
        record("CreateRecognizer", {option}, language ? language : "");
        *out = nullptr;
        if (IevStatus s = outcome("CreateRecognizer"); s < 0)
            return s;
        *out = new Recognizer(language ? language : "");
        return kOk;
    }
};

} // namespace

// Exported entry point for creating the library; it can be failed by the name
// "iev_Library_create".
IEV_EXPORT IevStatus IEV_CALL iev_Library_create(EngineLibrary** out) {
    record("iev_Library_create");
    *out = nullptr;
    if (IevStatus s = outcome("iev_Library_create"); s < 0)
        return s;
    *out = new Library();
    return kOk;
}

IEV_EXPORT IevStatus IEV_CALL iev_GetErrorInfo(std::uint32_t, EngineErrorInfo** out) {
    *out = t_error;
    t_error = nullptr;
    return *out ? kOk : kFalse;
}

IEV_EXPORT fake::State* iev_fake_state() {
    // Tests reach the shared state through this exported pointer.
    return &g_state;
}
