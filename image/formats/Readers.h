#pragma once

// Entry points of the individual readers (see Readers.cpp for the table).
#include "image/formats/Reader.h"

namespace qm {

ReadResult readTiff(const ReadSource& source, int page);
int countTiffPages(const ReadSource& source);
ReadResult readGif(const ReadSource& source, int page);
int countGifFrames(const ReadSource& source);
ReadResult readJpeg(const ReadSource& source, int page);
ReadResult readBmp(const ReadSource& source, int page);
ReadResult readPng(const ReadSource& source, int page);
ReadResult readPnm(const ReadSource& source, int page);
ReadResult readWbmp(const ReadSource& source, int page);
ReadResult readPcx(const ReadSource& source, int page);
ReadResult readDcx(const ReadSource& source, int page);
int countDcxPages(const ReadSource& source);
ReadResult readPdf(const ReadSource& source, int page);
int countPdfPages(const ReadSource& source);
ReadResult readWmf(const ReadSource& source, int page);
ReadResult readEmf(const ReadSource& source, int page);
ReadResult readTga(const ReadSource& source, int page);
ReadResult readIco(const ReadSource& source, int page);
ReadResult readCur(const ReadSource& source, int page);
ReadResult readJp2(const ReadSource& source, int page);
ReadResult readJ2k(const ReadSource& source, int page);
ReadResult readPsd(const ReadSource& source, int page);
ReadResult readCameraRaw(const ReadSource& source, int page);
ReadResult readDicom(const ReadSource& source, int page);
int countDicomFrames(const ReadSource& source);
ReadResult readVideoFrame(const ReadSource& source, int page);
ReadResult readHdPhoto(const ReadSource& source, int page);
int countVideoFrames(const ReadSource& source);
// Video frames come from a module loaded beside the program (or from its
// install's library folder); a program elsewhere, such as a test, names it.
void setVideoModulePath(const std::string& path);

} // namespace qm
