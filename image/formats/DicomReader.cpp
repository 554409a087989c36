// DICOM pictures through the DICOM module (GDCM), loaded on the first DICOM
// file and run in a bounded child process.
#include "image/formats/DicomHeader.h"
#include "image/formats/IsolatedRead.h"
#include "image/formats/PictureModule.h"
#include "image/formats/Readers.h"
#include "image/formats/dicom/DicomModule.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace qm {

namespace {

PictureModule& dicomModule() {
    static PictureModule module(dicom::kModuleFileName,
                                {dicom::kReadFrameSymbol, dicom::kCountFramesSymbol});
    return module;
}

// The module's entry points, once loaded. Loaded here before a child process
// is started: the child finds it mapped and takes no lock to reach it.
std::atomic<QmDicomReadFrame> g_readFrame{nullptr};
std::atomic<QmDicomCountFrames> g_countFrames{nullptr};

bool loadModule() {
    const std::vector<void*>& entries = dicomModule().entryPoints();
    if (entries.empty())
        return false;
    g_readFrame = reinterpret_cast<QmDicomReadFrame>(entries[0]);
    g_countFrames = reinterpret_cast<QmDicomCountFrames>(entries[1]);
    return true;
}

struct FrameTarget {
    const ReadSource* source;
    Picture picture;
};

int frameAllowed(void* context, int width, std::int64_t height) {
    auto* target = static_cast<FrameTarget*>(context);
    return pictureSizeAllowed(*target->source, width, height, PixelKind::Rgb24) ? 1 : 0;
}

std::uint8_t* frameRows(void* context, int width, int height, int kind, std::ptrdiff_t* stride) {
    auto* target = static_cast<FrameTarget*>(context);
    const PixelKind pixels = kind == kQmDicomRgb24    ? PixelKind::Rgb24
                             : kind == kQmDicomGray16 ? PixelKind::Gray16
                                                      : PixelKind::Gray8;
    if (!pictureSizeAllowed(*target->source, width, height, pixels))
        return nullptr;
    target->picture = Picture(width, height, pixels);
    *stride = target->picture.stride();
    return target->picture.mutableBits();
}

ReadResult readDicomHere(const ReadSource& source, int page) {
    ReadResult result;
    result.aborted = true;
    const QmDicomReadFrame readFrame = g_readFrame;
    if (!readFrame)
        return result;
    FrameTarget target{&source, {}};
    const QmDicomSink sink{&target, &frameAllowed, &frameRows};
    const bool whole =
        readFrame(source.bytes.data(), source.bytes.size(), page, &sink, &result.pageCount) != 0;
    if (whole)
        result.picture = std::move(target.picture);
    result.aborted = !whole;
    return result;
}

// GDCM's copy of the data set (and of a mended one), every frame decoded with
// a decoder's own copy of it, the lookup table's output, and the reader's
// values of one frame with the picture made from them.
constexpr DecodeCost kGdcmCost{std::uint64_t(64) << 20, 4, 3, 11};

IsolationLimits dicomLimits(const ReadSource& source) {
    std::optional<DeclaredPicture> declared;
    if (const auto d = readDicomHeader(source.bytes)) {
        const int samples = std::clamp(d->samplesPerPixel, 1, 3);
        const int bytesPerSample =
            d->bitsAllocated > 0 ? std::clamp((d->bitsAllocated + 7) / 8, 1, 4) : 2;
        // A palette picture comes out of its lookup table as 16-bit RGB.
        declared = DeclaredPicture{d->columns, d->rows, d->frames,
                                   samples * bytesPerSample + (d->palette ? 6 : 0)};
    }
    return {isolatedMemoryBound(source, declared, kGdcmCost)};
}

} // namespace

// GDCM has assertions left on, and some damaged files reach them, and it sets
// aside the stated length of each element before reading it: decode in a
// child process whose memory is bounded by what the declared picture needs,
// so such a file ends as a quiet failed load.
ReadResult readDicom(const ReadSource& source, int page) {
    if (!loadModule()) {
        ReadResult none;
        none.aborted = true;
        none.reason = std::string("The DICOM module ") + dicom::kModuleFileName +
                      " is missing from Quillmoor's installation";
        return none;
    }
    return readIsolated(&readDicomHere, source, page, dicomLimits(source));
}

int countDicomFrames(const ReadSource& source) {
    if (!loadModule())
        return 0;
    const ReadResult r = readIsolated(
        [](const ReadSource& s, int) {
            ReadResult count;
            const QmDicomCountFrames countFrames = g_countFrames;
            count.pageCount = countFrames ? countFrames(s.bytes.data(), s.bytes.size()) : 0;
            return count;
        },
        source, 0, dicomLimits(source));
    return r.pageCount;
}

} // namespace qm
