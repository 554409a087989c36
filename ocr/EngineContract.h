// The whole boundary between the application and the recognition engine
// plug-in (libievision.so / ievision.dll). Both sides are built against this
// header and nothing else of each other.
//
// Objects are COM-style: pure virtual structs, single inheritance, no data,
// no virtual destructors and no overloaded members, so the vtable holds the
// operations in declaration order on every compiler (the COM layout). Every
// call uses IEV_CALL.
//
// Rules of the boundary:
// - Every object the plug-in hands out is reference counted. It comes back
//   with one reference that belongs to the caller, who calls Release() once
//   when done. AddRef() takes another reference.
// - Every operation after the IEvUnknown ones returns an IevStatus; negative
//   means failure, and then nothing was written to the out-parameter (it is
//   set to null). Results come back through the trailing out-parameter.
// - Memory is freed by the side that allocated it. Text the plug-in returns
//   (GetText, error descriptions) belongs to the object that returned it and
//   stays valid while the caller holds that object. Pixel memory handed to
//   CreateEngineImage stays the caller's: the engine image reads it, never
//   writes or frees it, and only until the engine image's last reference is
//   released.
// - No C++ exception crosses the boundary.
// - A failing call may leave a description for the calling thread, in the
//   manner of COM's error information: the caller fetches it at once with
//   iev_GetErrorInfo (which hands it over and clears it). The plug-in clears
//   the calling thread's description at the start of each call.
// - Engine objects are used on one thread at a time, with one exception:
//   while one thread is inside a recognizer's Recognize, any other thread may
//   call that recognizer's RequestCancel and GetProgress.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define IEV_CALL __stdcall
#define IEV_EXPORT extern "C" __declspec(dllexport)
#else
#define IEV_CALL
#define IEV_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace iev {

using IevStatus = std::int32_t;

// Statuses (the COM values, so hosts on Windows read them alike).
inline constexpr IevStatus kOk = 0;
inline constexpr IevStatus kFalse = 1;
inline constexpr IevStatus kNotImplemented = IevStatus(0x80004001u);
inline constexpr IevStatus kNoInterface = IevStatus(0x80004002u);
inline constexpr IevStatus kPointer = IevStatus(0x80004003u);
inline constexpr IevStatus kAbort = IevStatus(0x80004004u);
inline constexpr IevStatus kFail = IevStatus(0x80004005u);
inline constexpr IevStatus kUnexpected = IevStatus(0x8000FFFFu);
inline constexpr IevStatus kOutOfMemory = IevStatus(0x8007000Eu);
inline constexpr IevStatus kInvalidArg = IevStatus(0x80070057u);
// The engine's own failures (interface facility).
inline constexpr IevStatus kLanguageMissing = IevStatus(0x80040201u);
inline constexpr IevStatus kBadPicture = IevStatus(0x80040202u);
inline constexpr IevStatus kBadRectangle = IevStatus(0x80040203u);
inline constexpr IevStatus kEngineBroken = IevStatus(0x80040204u);

constexpr bool failed(IevStatus s) {
    return s < 0;
}

struct IevGuid {
    std::uint32_t data1;
    std::uint16_t data2, data3;
    std::uint8_t data4[8];
};

// Sample types of the picture hand-over record.
enum IevSampleType : std::uint32_t {
    kSample8 = 0,              // 8-bit unsigned samples
    kSample16 = 2,             // 16-bit unsigned samples, native byte order
    kSampleFloat32 = 5,        // 32-bit float samples, 0.0 = black, 1.0 = white
    kSampleBit1 = 0xA0000001u, // one bit per pixel, bit 7 leftmost, 1 = white
};

// Bytes from one row to the next: width x bits per pixel, rounded up to a
// multiple of 32 bits.
constexpr std::int64_t iev_rowStride(std::int64_t width, std::int64_t bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

// The area to recognise, in picture pixels.
struct EngineRect {
    std::int32_t x;      // left column, 0 = leftmost
    std::int32_t y;      // top row, 0 = top
    std::int32_t width;  // columns covered
    std::int32_t height; // rows covered
};
static_assert(sizeof(EngineRect) == 16);

struct IEvUnknown {
    virtual IevStatus IEV_CALL QueryInterface(const IevGuid& iid, void** out) = 0;
    virtual std::uint32_t IEV_CALL AddRef() = 0;
    virtual std::uint32_t IEV_CALL Release() = 0;
};

// Text handed back by an engine call (UTF-16, NUL-terminated).
struct EngineErrorInfo : IEvUnknown {
    virtual IevStatus IEV_CALL GetDescription(const char16_t** out) = 0;
    virtual IevStatus IEV_CALL GetSource(const char16_t** out) = 0;
    virtual IevStatus IEV_CALL GetHelpFile(const char16_t** out) = 0;
    virtual IevStatus IEV_CALL GetHelpContext(std::uint32_t* out) = 0;
};

// A picture the engine may read: refers to the caller's pixel memory.
struct EngineImage : IEvUnknown {
    virtual IevStatus IEV_CALL GetSize(std::int32_t* width, std::int32_t* height) = 0;
};

// The result of one recognition.
struct RecognizedText : IEvUnknown {
    // The page's text, lines separated by line breaks; null when there is none.
    virtual IevStatus IEV_CALL GetText(std::int32_t reserved, const char16_t** out) = 0;
    // Mean word confidence, 0..100.
    virtual IevStatus IEV_CALL GetConfidence(std::int32_t* out) = 0;
};

struct TIEVisionBase : IEvUnknown {
    // The engine's name and version, e.g. u"Tesseract 5.3.0".
    virtual IevStatus IEV_CALL GetEngineVersion(const char16_t** out) = 0;
    // Asks a running recognition (on another thread) to stop; it then fails
    // with kAbort. Asked between PrepareStepA and Recognize, it stops that
    // Recognize at once; PrepareStepA forgets any earlier one. Safe from any
    // thread.
    virtual IevStatus IEV_CALL RequestCancel() = 0;
    // Progress of the running or last recognition, 0..100; it only goes up
    // during one recognition. Safe from any thread.
    virtual IevStatus IEV_CALL GetProgress(std::int32_t* percent) = 0;
};

// The recognizer. The application calls Recognize, PrepareStepA and PrepareStepB.
struct TIEVisionOCR : TIEVisionBase {
    // Reads the part `rect` of `image` (the whole picture stays handed over).
    virtual IevStatus IEV_CALL Recognize(EngineImage* image, const EngineRect& rect,
                                         std::int32_t reserved, RecognizedText** out) = 0;
    // Page layout analysis mode (Tesseract's page segmentation modes; 3 = automatic).
    virtual IevStatus IEV_CALL SetPageLayout(std::int32_t mode) = 0;
    virtual IevStatus IEV_CALL GetPageLayout(std::int32_t* mode) = 0;
    // Forgets the previous page: its picture and results.
    virtual IevStatus IEV_CALL PrepareStepA(std::int32_t reserved1, std::int32_t reserved2) = 0;
    // Resolution in dots per inch of the next pictures (0 = unknown: 300 is assumed).
    virtual IevStatus IEV_CALL SetResolution(std::int32_t dpi) = 0;
    // The engine's language code, e.g. "eng" (ASCII, owned by the recognizer).
    virtual IevStatus IEV_CALL GetLanguage(const char** out) = 0;
    // Sets one engine variable by name (ASCII).
    virtual IevStatus IEV_CALL SetVariable(const char* name, const char* value) = 0;
    // Characters the engine may return (UTF-8; null or "" = all).
    virtual IevStatus IEV_CALL SetCharWhitelist(const char* characters) = 0;
    // Forgets what the engine adapted to on earlier pages.
    virtual IevStatus IEV_CALL ClearAdaptation() = 0;
    // Puts the page settings back to their defaults (layout, resolution, variables set).
    virtual IevStatus IEV_CALL PrepareStepB(std::int32_t reserved1, std::int32_t reserved2) = 0;
    // The folder the language model was loaded from (UTF-8, owned by the recognizer).
    virtual IevStatus IEV_CALL GetModelFolder(const char** out) = 0;
};

struct EngineLibrary : IEvUnknown {
    // Version of this contract the plug-in implements (kContractVersion).
    virtual IevStatus IEV_CALL GetContractVersion(std::int32_t* out) = 0;
    // The picture hand-over record. `pixels` is the first byte of the top row.
    virtual IevStatus IEV_CALL CreateEngineImage(std::int32_t width, std::int32_t height,
                                                 std::uint32_t sampleType, std::int32_t channels,
                                                 std::int32_t rowStride, const void* pixels,
                                                 std::uint32_t reserved, EngineImage** out) = 0;
    // `language`: NUL-terminated, e.g. ":ENG"; `option`: 0.
    virtual IevStatus IEV_CALL CreateRecognizer(const char* language, std::int32_t option,
                                                TIEVisionOCR** out) = 0;
};

// Optional interfaces. A host asks an object for one with QueryInterface and
// the interface's id; a plug-in that does not offer it answers kNoInterface
// (and sets *out to null), and the host goes on without it. QueryInterface
// with any of an object's ids hands out one more reference to that object.

constexpr bool operator==(const IevGuid& a, const IevGuid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return false;
    return true;
}

// On an EngineImage: the picture's resolution, which the hand-over record
// cannot carry. Without it the engine assumes 300 dots per inch.
struct EngineImageResolution : IEvUnknown {
    // Dots per inch across and down; 0 for either means the file did not say.
    virtual IevStatus IEV_CALL SetResolution(double dpiX, double dpiY) = 0;
};
inline constexpr IevGuid kIidEngineImageResolution = {
    0x6d1c2a41, 0x3b7e, 0x4c55, {0x9a, 0x12, 0x5e, 0x0b, 0x7f, 0x21, 0xc4, 0x01}};

// One word of a recognition, in reading order.
struct RecognizedWord {
    const char16_t* text;    // NUL-terminated; owned by the result object
    std::int32_t left, top;  // box in the handed-over picture's own pixels,
    std::int32_t right;      // right and bottom exclusive, after any turn or
    std::int32_t bottom;     // deskew the engine made (mapped back)
    std::int32_t line;       // line number over the page, from 0
    std::int32_t block;      // block number over the page, from 0
    std::int32_t textOffset; // first UTF-16 unit of the word in GetText's text; -1 if not there
    float confidence;        // 0..100
};
static_assert(sizeof(RecognizedWord) == 40);

// On a RecognizedText: its words with their places and how sure the engine is.
struct RecognizedWords : IEvUnknown {
    virtual IevStatus IEV_CALL GetWordCount(std::int32_t* out) = 0;
    // Index from 0; the word stays valid while the caller holds the object.
    virtual IevStatus IEV_CALL GetWord(std::int32_t index, RecognizedWord* out) = 0;
};
inline constexpr IevGuid kIidRecognizedWords = {
    0x6d1c2a42, 0x3b7e, 0x4c55, {0x9a, 0x12, 0x5e, 0x0b, 0x7f, 0x21, 0xc4, 0x02}};

// On an EngineLibrary: the languages whose models are installed, by their
// Tesseract codes ("eng", "deu", "chi_sim"), sorted. CreateRecognizer takes
// one code or several joined by '+' ("deu+eng"), with or without a leading ':'.
struct EngineLanguages : IEvUnknown {
    virtual IevStatus IEV_CALL GetLanguageCount(std::int32_t* out) = 0;
    // Index from 0; ASCII, owned by the library object.
    virtual IevStatus IEV_CALL GetLanguageCode(std::int32_t index, const char** out) = 0;
};
inline constexpr IevGuid kIidEngineLanguages = {
    0x6d1c2a43, 0x3b7e, 0x4c55, {0x9a, 0x12, 0x5e, 0x0b, 0x7f, 0x21, 0xc4, 0x03}};

inline constexpr std::int32_t kContractVersion = 1;

// Entry points exported by the plug-in (looked up by name).
// iev_Library_create stores a new library object (one reference) in *out.
using LibraryCreateFn = IevStatus(IEV_CALL*)(EngineLibrary** out);
// Hands over the calling thread's error description and clears it: kOk with
// an object (one reference), or kFalse with null when there is none.
using GetErrorInfoFn = IevStatus(IEV_CALL*)(std::uint32_t reserved, EngineErrorInfo** out);

inline constexpr const char* kLibraryCreateName = "iev_Library_create";
inline constexpr const char* kGetErrorInfoName = "iev_GetErrorInfo";

// A reference held by the application: releases it on destruction.
template <typename T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_)
            p_->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ComPtr& operator=(ComPtr o) noexcept {
        T* t = p_;
        p_ = o.p_;
        o.p_ = t;
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes over a reference the caller already owns.
    static ComPtr attach(T* p) {
        ComPtr c;
        c.p_ = p;
        return c;
    }
    void reset() {
        if (T* t = p_) {
            p_ = nullptr;
            t->Release();
        }
    }
    // For out-parameters: releases what is held and hands out the slot.
    T** put() {
        reset();
        return &p_;
    }
    // Hands the reference over to the caller, who releases it.
    T* detach() {
        T* t = p_;
        p_ = nullptr;
        return t;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

} // namespace iev
