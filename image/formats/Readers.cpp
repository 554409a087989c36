// The readers of this build: one row per format. Adding a format is a reader
// file of its own and one row here.
#include "image/formats/Readers.h"
#include "image/formats/Reader.h"

#include <algorithm>

namespace qm {

namespace {
// readerFor searches this table from the top, so if a format had two rows the first would win. A
// null countPages means the reader's format is treated as having one page.
constexpr ReaderEntry kReaders[] = {
    {FormatId::Tiff, &readTiff, &countTiffPages},
    {FormatId::Gif, &readGif, &countGifFrames},
    {FormatId::Jpeg, &readJpeg, nullptr},
    {FormatId::Bmp, &readBmp, nullptr},
    {FormatId::Png, &readPng, nullptr},
    {FormatId::Pcx, &readPcx, nullptr},
    {FormatId::Ico, &readIco, nullptr},
    {FormatId::Cur, &readCur, nullptr},
    {FormatId::Wmf, &readWmf, nullptr},
    {FormatId::Emf, &readEmf, nullptr},
    {FormatId::Tga, &readTga, nullptr},
    {FormatId::Pnm, &readPnm, nullptr},
    {FormatId::Wbmp, &readWbmp, nullptr},
    {FormatId::Jp2, &readJp2, nullptr},
    {FormatId::J2k, &readJ2k, nullptr},
    {FormatId::Psd, &readPsd, nullptr},
    {FormatId::CameraRaw, &readCameraRaw, nullptr},
    {FormatId::Dicom, &readDicom, &countDicomFrames},
    {FormatId::HdPhoto, &readHdPhoto, nullptr},
    {FormatId::Dcx, &readDcx, &countDcxPages},
    {FormatId::Pdf, &readPdf, &countPdfPages},
};
} // namespace

std::span<const ReaderEntry> readers() {
    return kReaders;
}

// Linear search over kReaders. The pointer it returns is into a table with static storage, so it
// stays valid for the program's life. A format with no row gives null.
const ReaderEntry* readerFor(FormatId format) {
    const auto it = std::find_if(std::begin(kReaders), std::end(kReaders),
                                 [&](const ReaderEntry& e) { return e.format == format; });
    return it == std::end(kReaders) ? nullptr : &*it;
}

// Video is not a row of kReaders, so readerFor never returns it; callers reach it only through
// these two functions.
ReadFn videoReader() {
    return &readVideoFrame;
}
CountFn videoFrameCounter() {
    return &countVideoFrames;
}

} // namespace qm
