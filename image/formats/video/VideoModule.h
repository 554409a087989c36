#pragma once

// The video module (libquillmoor-video.so): FFmpeg's many libraries load only
// when a video is opened, not with every start of the program. Its interface
// is plain C so that it needs nothing of the picture core.
#include <cstddef>
#include <cstdint>

extern "C" {

// Where a decoded frame goes: rows(context, width, height, &stride) returns
// the first of `height` rows of 3 * width bytes (R, G, B) spaced `stride`
// bytes apart, or null to refuse the size.
struct QmVideoSink {
    void* context;
    std::uint8_t* (*rows)(void* context, int width, int height, std::ptrdiff_t* stride);
};

// Frame `page` of the video in data[0, size) into `sink`. Returns 1 when the
// frame was delivered whole, 0 otherwise; *pageCount gets the frames known.
using QmVideoReadFrame = int (*)(const std::uint8_t* data, std::size_t size, int page,
                                 const QmVideoSink* sink, int* pageCount);

// The frames of the video's picture stream (0 when it cannot be read).
using QmVideoCountFrames = int (*)(const std::uint8_t* data, std::size_t size);

} // extern "C"

namespace qm::video {
inline constexpr const char* kModuleFileName = "libquillmoor-video.so";
inline constexpr const char* kReadFrameSymbol = "qm_video_read_frame";
inline constexpr const char* kCountFramesSymbol = "qm_video_count_frames";
} // namespace qm::video
