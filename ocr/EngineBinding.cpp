/*
 * Loads the engine plug-in from a list of absolute paths with dlopen, obtains its library object
 * through the exported create function, and keeps the optional error-information entry point so
 * that check() can turn a failing status into an EngineError carrying the engine's own
 * description. CreateRecognizer and library() serve callers only while library_ is set, and
 * unload() drops the library object before closing the plug-in. ProcessEngineBinding also
 * publishes itself through processEngineBinding() for as long as it lives.
 */
#include "ocr/EngineBinding.h"

#include "base/ProgramFolder.h"

#include <dlfcn.h>
#include <unistd.h>

#ifndef QM_PLUGIN_INSTALL_SUBDIR
#define QM_PLUGIN_INSTALL_SUBDIR "lib/quillmoor"
#endif

namespace qm {

namespace {

// Engine getters may hand back null text; this maps it to an empty string instead of building a
// string from a null pointer.
std::u16string fromNullable(const char16_t* s) {
    return s ? std::u16string(s) : std::u16string();
}

// The single published binding; only ProcessEngineBinding's constructor and destructor set and
// clear it.
EngineBinding* g_process = nullptr;

} // namespace

const char* EngineBinding::pluginFileName() {
    return "libievision.so";
}

std::vector<std::string> EngineBinding::defaultCandidates() {
    const std::string folder = programFolder();
    // Without a known program folder no absolute candidate can be built, so the list is empty and
    // the constructor reports that no plug-in was found.
    if (folder.empty())
        return {};
    return {folder + "/" + pluginFileName(),
            folder + "/../" QM_PLUGIN_INSTALL_SUBDIR "/" + pluginFileName()};
}

EngineBinding::EngineBinding(const std::vector<std::string>& candidates) {
    // Stops at the first candidate that loads; otherwise problem_ keeps the reason from the last
    // candidate that set one, and unreadable files set none.
    for (const std::string& path : candidates)
        if (tryLoad(path))
            return;
    if (problem_.empty())
        problem_ = "no plug-in was found";
}

EngineBinding::~EngineBinding() {
    unload();
}

bool EngineBinding::tryLoad(const std::string& path) {
    if (path.empty() || path.front() != '/') {
        problem_ = "skipped a relative plug-in path";
        return false;
    }
    // A missing or unreadable file is skipped quietly, leaving problem_ as it was.
    if (::access(path.c_str(), R_OK) != 0)
        return false;
    // RTLD_NOW resolves every symbol while loading, so an incomplete plug-in fails here rather
    // than at a later engine call; RTLD_LOCAL keeps its symbols from serving other libraries.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        problem_ = why ? why : "the plug-in could not be loaded";
        return false;
    }
    auto create = reinterpret_cast<iev::LibraryCreateFn>(::dlsym(handle, iev::kLibraryCreateName));
    iev::EngineLibrary* library = nullptr;
    if (create)
        create(&library); // the status is not used: the object decides
    // Without a library object the plug-in is closed again at once and the next candidate is
    // tried.
    if (!library) {
        problem_ = path + (create ? ": its entry point made no library object"
                                  : ": not an engine plug-in (no iev_Library_create)");
        ::dlclose(handle);
        return false;
    }
    handle_ = handle;
    library_ = library;
    // Optional export; when it is absent this stays null and check() throws with an empty
    // description.
    getErrorInfo_ = reinterpret_cast<iev::GetErrorInfoFn>(::dlsym(handle, iev::kGetErrorInfoName));
    path_ = path;
    problem_.clear();
    return true;
}

void EngineBinding::unload() {
    // The library object is released while its code is still mapped, and dlclose comes after. Each
    // field is cleared before its release, so a second unload, as from the base destructor after
    // ProcessEngineBinding's, does nothing.
    if (iev::EngineLibrary* library = library_) {
        library_ = nullptr;
        library->Release();
    }
    getErrorInfo_ = nullptr;
    if (void* handle = handle_) {
        handle_ = nullptr;
        ::dlclose(handle);
    }
}

void EngineBinding::check(iev::IevStatus status) const {
    if (!iev::failed(status))
        return;
    EngineErrorDetails details;
    iev::EngineErrorInfo* info = nullptr;
    // iev_GetErrorInfo answers kFalse with null when the thread has no description; the details
    // then stay empty and the message comes from the status alone.
    if (getErrorInfo_ && getErrorInfo_(0, &info) == iev::kOk && info) {
        // attach adopts the one reference the call handed over, so the info object is released
        // when held goes out of scope, after its texts have been copied out.
        auto held = iev::ComPtr<iev::EngineErrorInfo>::attach(info);
        const char16_t* text = nullptr;
        if (held->GetDescription(&text) >= 0)
            details.description = fromNullable(text);
        if (held->GetSource(&text) >= 0)
            details.source = fromNullable(text);
        if (held->GetHelpFile(&text) >= 0)
            details.helpFile = fromNullable(text);
        std::uint32_t context = 0;
        if (held->GetHelpContext(&context) >= 0)
            details.helpContext = context;
    }
    throw EngineError(status, details);
}

iev::ComPtr<iev::TIEVisionOCR> EngineBinding::CreateRecognizer(const char* language,
                                                               std::int32_t option) {
    // library_ is null after a failed load or after unload(), so this is checked before the call.
    if (!library_)
        throw Error("The recognition engine is not available");
    iev::ComPtr<iev::TIEVisionOCR> recognizer;
    check(library_->CreateRecognizer(language, option, recognizer.put()));
    return recognizer;
}

ProcessEngineBinding::ProcessEngineBinding(const std::vector<std::string>& candidates)
    : EngineBinding(candidates) {
    g_process = this;
}

ProcessEngineBinding::~ProcessEngineBinding() {
    // Cleared before unloading, so processEngineBinding() stops returning this object before its
    // plug-in goes away.
    g_process = nullptr;
    unload();
}

EngineBinding* processEngineBinding() {
    return g_process;
}

} // namespace qm
