#pragma once

// Libraries that only some formats need (FFmpeg for videos, GDCM for DICOM)
// live in modules of the picture core, loaded on the first picture that
// needs one: every other start of the program does without their start-up
// time and memory.
#include <mutex>
#include <string>
#include <vector>

namespace qm {

class PictureModule {
public:
    // `fileName`: the module's file; `symbols`: the entry points it must have.
    PictureModule(const char* fileName, std::vector<const char*> symbols);

    // The entry points in the order asked, all found; empty when the module
    // cannot be loaded. Loads on the first call and stays for the rest of the
    // run. Looked for only at absolute paths: beside the program, in its
    // install's library folder, and in $QUILLMOOR_MODULE_DIR (programs kept
    // elsewhere, such as the tests), never where a search could pick up a
    // library from the working directory.
    const std::vector<void*>& entryPoints();

    // Looks at this absolute file instead from now on (unless loaded already).
    void setPath(const std::string& path);

private:
    std::vector<std::string> candidates() const;

    const char* fileName_;
    std::vector<const char*> symbols_;
    std::mutex mutex_;
    std::string pathOverride_;
    std::vector<void*> loaded_;
    bool tried_ = false;
};

} // namespace qm
