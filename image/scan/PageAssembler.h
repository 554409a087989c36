#pragma once

#include "image/Picture.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qm::scan {

// The layout of one frame as a scanner announces it (the SANE model).
struct FrameParams {
    enum class Format { Gray, Rgb, Red, Green, Blue };
    Format format = Format::Gray;
    bool lastFrame = true;
    int bytesPerLine = 0;
    int pixelsPerLine = 0;
    int lines = -1; // -1: not known in advance (hand scanners); the page grows as lines arrive
    int depth = 8;  // bits per sample: 1, 8 or 16
};

// Collects the bytes of a page, frame by frame, and builds the picture in
// the kind it arrived in: 1-bit gray -> Bw1 (the scanner's 1 = black becomes
// our 0 = black), 8/16-bit gray -> Gray8/Gray16, 8/16-bit colour ->
// Rgb24/Rgb48, whether the colour came in one frame or in three.
class PageAssembler {
public:
    explicit PageAssembler(std::int64_t maxBytes = Picture::kMaxBytes) : maxBytes_(maxBytes) {}

    // False (with error()) when the layout cannot be taken.
    bool beginFrame(const FrameParams& params);
    // False (with error()) when the page would grow past the limit.
    bool append(const std::uint8_t* data, std::size_t size);

    // Bytes the whole page should take, -1 when not known yet.
    std::int64_t expectedBytes() const;
    std::int64_t receivedBytes() const { return received_; }
    // True once the last frame has begun.
    bool onLastFrame() const { return !frames_.empty() && frames_.back().params.lastFrame; }

    // The picture from the full lines received; an empty picture (with error())
    // when nothing usable arrived.
    Picture finish(double dpi = 0);

    const std::string& error() const { return error_; }

private:
    struct Frame {
        FrameParams params;
        std::vector<std::uint8_t> data;
    };
    void writeRow(const std::uint8_t* line);

    std::vector<Frame> frames_;
    // A single frame of known height goes straight into the picture, line by
    // line, so a large page is not held twice.
    bool direct_ = false;
    Picture picture_;
    std::vector<std::uint8_t> pending_; // the line being received
    int rowsDone_ = 0;
    std::int64_t maxBytes_;
    std::int64_t received_ = 0;
    std::string error_;
};

} // namespace qm::scan
