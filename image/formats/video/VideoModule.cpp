// Frames of videos (AVI, WMV, MPEG) through FFmpeg's libraries: the frame at
// the page index, as 24-bit RGB. Built as the video module, loaded on demand.
#include "image/formats/video/VideoModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <span>

namespace {

// Holds the bytes being demuxed and the read position that readPacket and seekInput share.
struct MemoryInput {
    std::span<const std::uint8_t> bytes;
    std::int64_t pos = 0;
};

// Copies up to size bytes from the current position and advances it. Once nothing is left, it
// returns AVERROR_EOF.
int readPacket(void* opaque, std::uint8_t* buf, int size) {
    auto* in = static_cast<MemoryInput*>(opaque);
    const std::int64_t left = std::int64_t(in->bytes.size()) - in->pos;
    if (left <= 0)
        return AVERROR_EOF;
    const int n = int(std::min<std::int64_t>(size, left));
    std::memcpy(buf, in->bytes.data() + in->pos, std::size_t(n));
    in->pos += n;
    return n;
}

// AVSEEK_SIZE asks only for the total length. The AVSEEK_FORCE bit is masked off, and SEEK_SET
// falls through as an absolute offset. For example, with 1000 bytes, SEEK_END with offset -10
// moves to 990. A target outside 0..size returns -1 and leaves the position as it was.
std::int64_t seekInput(void* opaque, std::int64_t offset, int whence) {
    auto* in = static_cast<MemoryInput*>(opaque);
    const std::int64_t size = std::int64_t(in->bytes.size());
    if (whence == AVSEEK_SIZE)
        return size;
    std::int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_CUR:
        target = in->pos + offset;
        break;
    case SEEK_END:
        target = size + offset;
        break;
    default:
        break;
    }
    if (target < 0 || target > size)
        return -1;
    in->pos = target;
    return target;
}

// Everything FFmpeg hands out, freed on every way out.
struct Demuxer {
    MemoryInput input;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;

    // The buffer freed is the one the I/O context holds now, which FFmpeg may have replaced, not
    // necessarily the one first allocated.
    ~Demuxer() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Opens the container from memory and finds the best video stream. When decoder is false, it
    // stops once the packet is allocated, which is enough for counting packets. Every early false
    // leaves whatever was already allocated for the destructor to free.
    bool open(std::span<const std::uint8_t> bytes, bool decoder) {
        av_log_set_level(AV_LOG_QUIET);
        input.bytes = bytes;
        constexpr int kBufferSize = 1 << 16;
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
        if (!buffer)
            return false;
        io = avio_alloc_context(buffer, kBufferSize, 0, &input, readPacket, nullptr, seekInput);
        if (!io) {
            av_free(buffer);
            return false;
        }
        format = avformat_alloc_context();
        if (!format)
            return false;
        format->pb = io;
        if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) {
            // Clearing the pointer keeps the destructor from closing the context a second time.
            format = nullptr; // freed by FFmpeg on failure
            return false;
        }
        if (avformat_find_stream_info(format, nullptr) < 0)
            return false;
        const AVCodec* decoderCodec = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoderCodec, 0);
        if (stream < 0)
            return false;
        packet = av_packet_alloc();
        if (!packet || !decoder)
            return packet != nullptr;
        if (!decoderCodec)
            return false;
        codec = avcodec_alloc_context3(decoderCodec);
        frame = av_frame_alloc();
        return codec && frame &&
               avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
               avcodec_open2(codec, decoderCodec, nullptr) >= 0;
    }
};

// The sink must supply height rows of 3 * width bytes. A stride too large for swscale's int is
// refused. A new scaler converts the frame's own pixel format to RGB24 at the same size and is
// freed after one use.
bool deliver(const AVFrame* frame, const QmVideoSink& sink) {
    std::ptrdiff_t stride = 0;
    std::uint8_t* rows = sink.rows(sink.context, frame->width, frame->height, &stride);
    if (!rows || stride > INT_MAX)
        return false;
    SwsContext* sws =
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                       frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return false;
    std::uint8_t* dst[4] = {rows, nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(stride), 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    sws_freeContext(sws);
    return true;
}

} // namespace

// *pageCount is 1 from the start, so a negative page or an unreadable stream still reports one
// page.
extern "C" __attribute__((visibility("default"))) int
qm_video_read_frame(const std::uint8_t* data, std::size_t size, int page, const QmVideoSink* sink,
                    int* pageCount) {
    *pageCount = 1;
    Demuxer d;
    if (page < 0 || !d.open(std::span(data, size), true))
        return 0;
    int decoded = 0;
    bool draining = false;
    while (true) {
        if (!draining) {
            // Packets of other streams are dropped. At end of input, a null packet puts the
            // decoder into draining, so frames it still holds come out and then an error ends the
            // loop.
            const int got = av_read_frame(d.format, d.packet);
            if (got < 0) {
                draining = true;
                avcodec_send_packet(d.codec, nullptr);
            } else if (d.packet->stream_index != d.stream) {
                av_packet_unref(d.packet);
                continue;
            } else {
                const int sent = avcodec_send_packet(d.codec, d.packet);
                av_packet_unref(d.packet);
                if (sent < 0 && sent != AVERROR(EAGAIN))
                    continue; // a damaged packet: go on with the next
            }
        }
        while (true) {
            const int got = avcodec_receive_frame(d.codec, d.frame);
            if (got == AVERROR(EAGAIN))
                break;
            if (got < 0) {
                *pageCount = decoded;
                return 0; // end of the stream before the frame
            }
            // Pages count from 0. The page count is the larger of the frames decoded so far and
            // the header's frame count, which may be 0. For example, page 4 with no header count
            // reports 5.
            if (decoded++ == page) {
                *pageCount = std::max<int>(decoded, int(d.format->streams[d.stream]->nb_frames));
                return deliver(d.frame, *sink) ? 1 : 0;
            }
            av_frame_unref(d.frame);
        }
    }
}

extern "C" __attribute__((visibility("default"))) int
qm_video_count_frames(const std::uint8_t* data, std::size_t size) {
    Demuxer d;
    if (!d.open(std::span(data, size), false))
        return 0;
    // The header's count is used when it is positive, capped at INT32_MAX. Otherwise the result is
    // the number of packets in the video stream.
    const std::int64_t declared = d.format->streams[d.stream]->nb_frames;
    if (declared > 0)
        return int(std::min<std::int64_t>(declared, INT32_MAX));
    // No count in the header: count the stream's packets (no decoding).
    int frames = 0;
    while (av_read_frame(d.format, d.packet) >= 0) {
        frames += d.packet->stream_index == d.stream;
        av_packet_unref(d.packet);
    }
    return frames;
}
