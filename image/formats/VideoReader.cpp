// Video frames through the video module, loaded on the first video: FFmpeg
// brings over a hundred libraries that every other start of the program can
// do without.
#include "image/formats/Readers.h"
#include "image/formats/video/VideoModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>
#include <vector>

#ifndef QM_MODULE_INSTALL_SUBDIR
#define QM_MODULE_INSTALL_SUBDIR "lib/quillmoor"
#endif

namespace qm {

namespace {

struct Module {
    QmVideoReadFrame readFrame = nullptr;
    QmVideoCountFrames countFrames = nullptr;
};

// Built on first use: a test may name the module while statics are still
// being set up.
struct State {
    std::mutex mutex;
    std::string pathOverride;
    Module loaded;
    bool tried = false;
};

State& state() {
    static State s;
    return s;
}

std::string executableFolder() {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return {};
    const std::string path(buffer, std::size_t(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Only absolute paths beside the program or in its install's library folder:
// never a search that could pick up a library from the working directory.
std::vector<std::string> candidates(const std::string& pathOverride) {
    if (!pathOverride.empty())
        return {pathOverride};
    const std::string folder = executableFolder();
    if (folder.empty())
        return {};
    return {folder + "/" + video::kModuleFileName,
            folder + "/../" QM_MODULE_INSTALL_SUBDIR "/" + video::kModuleFileName};
}

const Module& module() {
    State& st = state();
    std::lock_guard lock(st.mutex);
    Module& loaded = st.loaded;
    if (st.tried)
        return loaded;
    st.tried = true;
    for (const std::string& path : candidates(st.pathOverride)) {
        if (path.empty() || path.front() != '/')
            continue;
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            continue;
        loaded.readFrame =
            reinterpret_cast<QmVideoReadFrame>(::dlsym(handle, video::kReadFrameSymbol));
        loaded.countFrames =
            reinterpret_cast<QmVideoCountFrames>(::dlsym(handle, video::kCountFramesSymbol));
        if (loaded.readFrame && loaded.countFrames)
            break; // kept loaded for the rest of the run
        loaded = {};
        ::dlclose(handle);
    }
    return loaded;
}

struct FrameTarget {
    const ReadSource* source;
    Picture picture;
};

std::uint8_t* frameRows(void* context, int width, int height, std::ptrdiff_t* stride) {
    auto* target = static_cast<FrameTarget*>(context);
    if (!pictureSizeAllowed(*target->source, width, height, PixelKind::Rgb24))
        return nullptr;
    target->picture = Picture(width, height, PixelKind::Rgb24);
    *stride = target->picture.stride();
    return target->picture.mutableBits();
}

} // namespace

void setVideoModulePath(const std::string& path) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    st.pathOverride = path;
    if (!st.loaded.readFrame)
        st.tried = false; // look again, there
}

ReadResult readVideoFrame(const ReadSource& source, int page) {
    ReadResult result;
    result.aborted = true;
    const Module& m = module();
    if (!m.readFrame)
        return result;
    FrameTarget target{&source, {}};
    const QmVideoSink sink{&target, &frameRows};
    const bool whole =
        m.readFrame(source.bytes.data(), source.bytes.size(), page, &sink, &result.pageCount) != 0;
    if (whole)
        result.picture = std::move(target.picture);
    result.aborted = !whole;
    return result;
}

int countVideoFrames(const ReadSource& source) {
    const Module& m = module();
    return m.countFrames ? m.countFrames(source.bytes.data(), source.bytes.size()) : 0;
}

} // namespace qm
