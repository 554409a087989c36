/*
 * Loads a shared library on demand and resolves a fixed list of symbols from it. entryPoints
 * searches the candidate paths once, under the mutex, and keeps the first library that exports
 * every symbol. setPath swaps in a single path and allows a new search only if nothing has loaded
 * yet.
 */
#include "image/formats/PictureModule.h"

#include "base/ProgramFolder.h"

#include <dlfcn.h>

#include <cstdlib>

#ifndef QM_MODULE_INSTALL_SUBDIR
#define QM_MODULE_INSTALL_SUBDIR "lib/quillmoor"
#endif

namespace qm {

PictureModule::PictureModule(const char* fileName, std::vector<const char*> symbols)
    : fileName_(fileName), symbols_(std::move(symbols)) {}

std::vector<std::string> PictureModule::candidates() const {
    // An override replaces every other candidate.
    if (!pathOverride_.empty())
        return {pathOverride_};
    std::vector<std::string> paths;
    if (const std::string folder = programFolder(); !folder.empty()) {
        paths.push_back(folder + "/" + fileName_);
        paths.push_back(folder + "/../" QM_MODULE_INSTALL_SUBDIR "/" + fileName_);
    }
    // The environment directory is used only when it is absolute.
    if (const char* dir = std::getenv("QUILLMOOR_MODULE_DIR"); dir && *dir == '/')
        paths.push_back(std::string(dir) + "/" + fileName_);
    return paths;
}

const std::vector<void*>& PictureModule::entryPoints() {
    std::lock_guard lock(mutex_);
    if (tried_)
        return loaded_;
    tried_ = true;
    for (const std::string& path : candidates()) {
        // A relative path is skipped so that dlopen never searches for the file.
        if (path.empty() || path.front() != '/')
            continue;
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            continue;
        std::vector<void*> found;
        for (const char* symbol : symbols_)
            if (void* entry = ::dlsym(handle, symbol))
                found.push_back(entry);
        // A library missing any symbol is closed, and the next candidate is tried.
        if (found.size() == symbols_.size()) {
            loaded_ = std::move(found);
            break; // kept loaded for the rest of the run
        }
        ::dlclose(handle);
    }
    return loaded_;
}

void PictureModule::setPath(const std::string& path) {
    std::lock_guard lock(mutex_);
    pathOverride_ = path;
    // Once a library is loaded, a new path has no effect.
    if (loaded_.empty())
        tried_ = false; // look again, there
}

} // namespace qm
