// Video frames through the video module, loaded on the first video: FFmpeg
// brings over a hundred libraries that every other start of the program can
// do without.
#include "image/formats/PictureModule.h"
#include "image/formats/Readers.h"
#include "image/formats/video/VideoModule.h"

#include <string>
#include <vector>

namespace qm {

namespace {

// Made on first use: a test may name the module while statics are still being set up.
PictureModule& videoModule() {
    static PictureModule module(video::kModuleFileName,
                                {video::kReadFrameSymbol, video::kCountFramesSymbol});
    return module;
}

struct Module {
    QmVideoReadFrame readFrame = nullptr;
    QmVideoCountFrames countFrames = nullptr;
};

Module module() {
    const std::vector<void*>& entries = videoModule().entryPoints();
    if (entries.empty())
        return {};
    return {reinterpret_cast<QmVideoReadFrame>(entries[0]),
            reinterpret_cast<QmVideoCountFrames>(entries[1])};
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
    videoModule().setPath(path);
}

ReadResult readVideoFrame(const ReadSource& source, int page) {
    ReadResult result;
    result.aborted = true;
    const Module m = module();
    if (!m.readFrame) {
        result.reason = std::string("The video module ") + video::kModuleFileName +
                        " is missing from Quillmoor's installation";
        return result;
    }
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
    const Module m = module();
    return m.countFrames ? m.countFrames(source.bytes.data(), source.bytes.size()) : 0;
}

} // namespace qm
