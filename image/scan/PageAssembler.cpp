/*
 * Turns the bytes of a scanned page, delivered frame by frame, into a Picture. beginFrame() checks
 * each announced layout and picks one of two paths: a first frame of known height in gray or
 * 8/16-bit RGB is written row by row straight into picture_ as bytes arrive, while unknown
 * heights, separate colour planes and 1-bit RGB are buffered per frame. append() feeds whichever
 * path is active, and finish() either trims the direct picture to the rows received or assembles
 * the buffered frames. error_ holds the reason whenever a call fails.
 */
#include "image/scan/PageAssembler.h"

#include <algorithm>
#include <cstring>

namespace qm::scan {
namespace {

using Format = FrameParams::Format;

int samplesPerPixel(Format f) {
    return f == Format::Rgb ? 3 : 1;
}

bool isSinglePlane(Format f) {
    return f == Format::Red || f == Format::Green || f == Format::Blue;
}

int planeIndex(Format f) {
    return f == Format::Red ? 0 : f == Format::Green ? 1 : 2;
}

// Sample `i` of a row; a 1-bit sample comes back as all ones or zero.
unsigned sampleAt(const std::uint8_t* row, int i, int depth) {
    switch (depth) {
    case 1:
        return (row[i >> 3] >> (7 - (i & 7))) & 1 ? 0xFFFFu : 0u;
    case 8:
        return row[i];
    // Sixteen-bit samples are taken in the machine's byte order.
    default: {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);
        return v;
    }
    }
}

} // namespace

bool PageAssembler::beginFrame(const FrameParams& p) {
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) {
        error_ = "The scanner delivered " + std::to_string(p.depth) +
                 "-bit samples, which are not supported";
        return false;
    }
    // Fewest bytes a line can take, rounded up: 1000 one-bit gray pixels need 125, 1000
    // sixteen-bit RGB pixels need 6000.
    const std::int64_t needed =
        (std::int64_t(p.pixelsPerLine) * samplesPerPixel(p.format) * p.depth + 7) / 8;
    if (p.pixelsPerLine <= 0 || p.bytesPerLine < needed) {
        error_ = "The scanner announced an unusable line layout";
        return false;
    }
    // Later frames are accepted only as further colour planes with the first frame's width and
    // depth.
    if (!frames_.empty()) {
        const FrameParams& first = frames_.front().params;
        if (!isSinglePlane(p.format) || !isSinglePlane(first.format) ||
            p.pixelsPerLine != first.pixelsPerLine || p.depth != first.depth) {
            error_ = "The scanner's colour frames do not match";
            return false;
        }
    }
    // The direct path needs the size in advance and a row layout matching the picture; 1-bit RGB
    // and separate planes need sample conversion and go through the buffers.
    if (frames_.empty() && p.lines > 0 && !isSinglePlane(p.format) &&
        !(p.format == Format::Rgb && p.depth == 1)) {
        const PixelKind kind = p.format == Format::Rgb
                                   ? (p.depth == 16 ? PixelKind::Rgb48 : PixelKind::Rgb24)
                                   : (p.depth == 1   ? PixelKind::Bw1
                                      : p.depth == 8 ? PixelKind::Gray8
                                                     : PixelKind::Gray16);
        if (!Picture::fits(p.pixelsPerLine, p.lines, kind) ||
            rowStride(p.pixelsPerLine, kind) * p.lines > maxBytes_) {
            error_ = "The scanned page is too large";
            return false;
        }
        picture_ = Picture(p.pixelsPerLine, p.lines, kind);
        pending_.clear();
        // pending_ gathers one scanner line; it can be longer than a picture row because
        // bytesPerLine may include padding.
        pending_.reserve(std::size_t(p.bytesPerLine));
        rowsDone_ = 0;
        direct_ = true;
        // The frame is kept with an empty buffer so append(), expectedBytes() and onLastFrame()
        // can read its parameters.
        frames_.push_back({p, {}});
        return true;
    }
    Frame frame{p, {}};
    if (p.lines > 0) {
        const std::int64_t size = std::int64_t(p.bytesPerLine) * p.lines;
        // Reserving is only a hint, skipped when the announced size would pass the limit; append()
        // reports that case when the bytes come.
        if (received_ + size <= maxBytes_)
            frame.data.reserve(std::size_t(size));
    }
    frames_.push_back(std::move(frame));
    return true;
}

bool PageAssembler::append(const std::uint8_t* data, std::size_t size) {
    if (frames_.empty()) {
        error_ = "The scanner sent data before announcing a frame";
        return false;
    }
    if (received_ + std::int64_t(size) > maxBytes_) {
        error_ = "The scanned page is too large";
        return false;
    }
    received_ += std::int64_t(size);
    if (!direct_) {
        auto& buffer = frames_.back().data;
        buffer.insert(buffer.end(), data, data + size);
        return true;
    }
    const std::size_t lineBytes = std::size_t(frames_.front().params.bytesPerLine);
    while (size > 0) {
        // Chunks need not align with lines: one chunk may finish the pending line and start the
        // next.
        const std::size_t take = std::min(size, lineBytes - pending_.size());
        pending_.insert(pending_.end(), data, data + take);
        data += take;
        size -= take;
        if (pending_.size() == lineBytes) {
            writeRow(pending_.data());
            pending_.clear();
        }
    }
    return true;
}

void PageAssembler::writeRow(const std::uint8_t* line) {
    if (rowsDone_ >= picture_.height())
        return; // more than announced: the announced height wins
    // Only the pixel bytes are copied; any padding at the end of the scanner line is dropped.
    const std::size_t rowBytes =
        std::size_t((std::int64_t(picture_.width()) * bitsPerPixel(picture_.kind()) + 7) / 8);
    std::uint8_t* out = picture_.mutableRow(rowsDone_++);
    std::memcpy(out, line, rowBytes);
    // The scanner's 1 means black while Bw1's 0 means black, so every bit is inverted.
    if (picture_.kind() == PixelKind::Bw1)
        for (std::size_t i = 0; i < rowBytes; ++i)
            out[i] = std::uint8_t(~out[i]);
}

std::int64_t PageAssembler::expectedBytes() const {
    if (frames_.empty())
        return -1;
    const FrameParams& p = frames_.front().params;
    if (p.lines < 0)
        return -1;
    // Separate colour planes come as three frames of equal size: 1000 lines of 2000 bytes give 6
    // 000 000.
    const int frameCount = isSinglePlane(p.format) ? 3 : 1;
    return std::int64_t(p.bytesPerLine) * p.lines * frameCount;
}

Picture PageAssembler::finish(double dpi) {
    if (frames_.empty()) {
        error_ = "The scanner delivered no picture";
        return {};
    }
    // The direct picture is handed over and the direct state cleared for the next page.
    if (direct_) {
        direct_ = false;
        frames_.clear();
        Picture page = std::move(picture_);
        picture_ = Picture();
        if (rowsDone_ <= 0) {
            error_ = "The scanner delivered no picture";
            return {};
        }
        // Example: 3000 lines announced, 1200 arrived: the 1200 rows are copied into a picture of
        // that height.
        if (rowsDone_ < page.height()) { // stopped early: keep the lines that came
            Picture shorter(page.width(), rowsDone_, page.kind());
            for (int y = 0; y < rowsDone_; ++y)
                std::memcpy(shorter.mutableRow(y), page.row(y), std::size_t(page.stride()));
            page = std::move(shorter);
        }
        page.dpiX = page.dpiY = dpi;
        return page;
    }

    const FrameParams& first = frames_.front().params;
    const int width = first.pixelsPerLine;
    const int depth = first.depth;

    // Full lines only: a hand scanner may stop in the middle of one.
    auto linesOf = [](const Frame& f) {
        // Integer division drops a partial line; lines beyond the announced count are cut off.
        std::int64_t lines = std::int64_t(f.data.size()) / f.params.bytesPerLine;
        if (f.params.lines >= 0)
            lines = std::min<std::int64_t>(lines, f.params.lines);
        return lines;
    };

    const Frame* planes[3] = {nullptr, nullptr, nullptr};
    std::int64_t height = 0;
    if (isSinglePlane(first.format)) {
        for (const Frame& f : frames_)
            planes[planeIndex(f.params.format)] = &f;
        if (!planes[0] || !planes[1] || !planes[2]) {
            error_ = "The scanner did not deliver all three colour frames";
            return {};
        }
        // The shortest plane decides, so every row has all three colours.
        height = std::min({linesOf(*planes[0]), linesOf(*planes[1]), linesOf(*planes[2])});
    } else {
        height = linesOf(frames_.front());
    }
    if (height <= 0) {
        error_ = "The scanner delivered no picture";
        return {};
    }

    const bool colour = first.format != Format::Gray;
    PixelKind kind;
    if (!colour)
        kind = depth == 1 ? PixelKind::Bw1 : depth == 8 ? PixelKind::Gray8 : PixelKind::Gray16;
    else
        kind = depth == 16 ? PixelKind::Rgb48 : PixelKind::Rgb24; // 1-bit colour widens to 8 bits
    if (!Picture::fits(width, height, kind)) {
        error_ = "The scanned page is too large";
        return {};
    }
    Picture picture(width, int(height), kind);
    picture.dpiX = picture.dpiY = dpi;

    const std::size_t rowBytes = std::size_t((std::int64_t(width) * bitsPerPixel(kind) + 7) / 8);
    for (int y = 0; y < int(height); ++y) {
        std::uint8_t* out = picture.mutableRow(y);
        // Gray and 8/16-bit single-frame RGB already have the picture's row layout, so each row is
        // a plain copy of its pixel bytes.
        if (!colour || (first.format == Format::Rgb && depth != 1)) {
            const std::uint8_t* in =
                frames_.front().data.data() + std::size_t(y) * first.bytesPerLine;
            std::memcpy(out, in, rowBytes);
            if (kind == PixelKind::Bw1)
                for (std::size_t i = 0; i < rowBytes; ++i)
                    out[i] = std::uint8_t(~out[i]);
            continue;
        }
        // Three frames, or one frame of 1-bit colour: sample by sample.
        for (int c = 0; c < 3; ++c) {
            // With three planes channel c reads plane c, one sample per pixel; one frame of 1-bit
            // RGB interleaves R, G, B, so pixel x channel c is sample 3x + c.
            const Frame& f = planes[0] ? *planes[c] : frames_.front();
            const std::uint8_t* in = f.data.data() + std::size_t(y) * f.params.bytesPerLine;
            const int step = planes[0] ? 1 : 3;
            const int offset = planes[0] ? 0 : c;
            for (int x = 0; x < width; ++x) {
                const unsigned v = sampleAt(in, x * step + offset, depth);
                if (depth == 16) {
                    const std::uint16_t s = std::uint16_t(v);
                    std::memcpy(out + 6 * x + 2 * c, &s, 2);
                } else {
                    // A 1-bit sample comes back as 0xFFFF or 0, and the cast keeps 255 or 0.
                    out[3 * x + c] = std::uint8_t(v);
                }
            }
        }
    }
    frames_.clear();
    return picture;
}

} // namespace qm::scan
