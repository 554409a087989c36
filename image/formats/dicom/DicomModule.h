#pragma once

// The DICOM module (libquillmoor-dicom.so): GDCM builds its data dictionary
// when it loads, some 12 MB and 15 ms that a start of the program without a
// DICOM file can do without. Plain C, so that it needs nothing of the
// picture core.
#include <cstddef>
#include <cstdint>

extern "C" {

// The kinds of picture the module delivers.
enum QmDicomKind : int {
    kQmDicomRgb24 = 1, // R, G, B bytes
    kQmDicomGray8 = 2,
    kQmDicomGray16 = 3, // native byte order
};

// Where a decoded frame goes. allowed(context, width, height) says whether a
// picture of that size may be made at all (it is asked for all frames
// together, before any is decoded); rows(context, width, height, kind,
// &stride) returns the first of `height` rows spaced `stride` bytes apart, or
// null to refuse.
struct QmDicomSink {
    void* context;
    int (*allowed)(void* context, int width, std::int64_t height);
    std::uint8_t* (*rows)(void* context, int width, int height, int kind, std::ptrdiff_t* stride);
};

// Frame `page` of the file in data[0, size) into `sink`. Returns 1 when the
// frame was delivered whole, 0 otherwise; *pageCount gets the frames known.
using QmDicomReadFrame = int (*)(const std::uint8_t* data, std::size_t size, int page,
                                 const QmDicomSink* sink, int* pageCount);

// The file's frames (0 when it cannot be read).
using QmDicomCountFrames = int (*)(const std::uint8_t* data, std::size_t size);

} // extern "C"

namespace qm::dicom {
inline constexpr const char* kModuleFileName = "libquillmoor-dicom.so";
inline constexpr const char* kReadFrameSymbol = "qm_dicom_read_frame";
inline constexpr const char* kCountFramesSymbol = "qm_dicom_count_frames";
} // namespace qm::dicom
