#pragma once

#include "ocr/EngineContract.h"
#include "ocr/EngineError.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// The platform binding to the engine plug-in: loads it by absolute path,
// obtains its library object, and unloads it at the end. One per process,
// made before the application object and destroyed after the main window.
class EngineBinding {
public:
    // The plug-in's file name on this platform.
    static const char* pluginFileName();
    // Where the plug-in is looked for, in order: beside the executable, then
    // the install's library folder next to it. Absolute paths only, so
    // neither the working directory nor the library search path can supply it.
    static std::vector<std::string> defaultCandidates();

    EngineBinding() : EngineBinding(defaultCandidates()) {}
    // Loads the first candidate that is a usable plug-in. Relative paths are skipped.
    explicit EngineBinding(const std::vector<std::string>& candidates);
    ~EngineBinding();
    EngineBinding(const EngineBinding&) = delete;
    EngineBinding& operator=(const EngineBinding&) = delete;

    // True when a plug-in was loaded and its entry point gave a library object.
    bool EngineAvailable() const { return library_ != nullptr; }
    // The file that was loaded, or why none was (for diagnostics).
    const std::string& pluginPath() const { return path_; }
    const std::string& loadProblem() const { return problem_; }

    // A recognizer for a language. Throws EngineError on failure, qm::Error
    // when no plug-in is loaded.
    iev::ComPtr<iev::TIEVisionOCR> CreateRecognizer(const char* language, std::int32_t option);

    // The library object (null when unavailable); the binding keeps the reference.
    iev::EngineLibrary* library() const { return library_; }

    // Raises EngineError for a negative status, with what the engine left
    // for this thread; does nothing otherwise. Call after every engine call.
    void check(iev::IevStatus status) const;

    // Releases the library object, then unloads the plug-in.
    void unload();

private:
    bool tryLoad(const std::string& path);

    void* handle_ = nullptr;
    iev::EngineLibrary* library_ = nullptr;
    iev::GetErrorInfoFn getErrorInfo_ = nullptr;
    std::string path_, problem_;
};

// The process's binding, made by the program entry before the application
// object and destroyed after the main window; reachable while it lives.
class ProcessEngineBinding : public EngineBinding {
public:
    ProcessEngineBinding() : ProcessEngineBinding(defaultCandidates()) {}
    explicit ProcessEngineBinding(const std::vector<std::string>& candidates);
    ~ProcessEngineBinding();
};

// The live ProcessEngineBinding, or null.
EngineBinding* processEngineBinding();

} // namespace qm
