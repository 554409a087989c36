// JPEG through libjpeg-turbo, read from memory. Gray stays Gray8, YCbCr and
// RGB become Rgb24, CMYK and YCCK stay CMYK (Cmyk32, 0 = no ink). Errors
// longjmp to the guard below; every C++ object lives in JpegState, outside
// the frames a longjmp skips.
#include "image/formats/Readers.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

namespace qm {

namespace {

// A hostile progressive file can hold thousands of tiny scans, each one a
// pass over the whole coefficient buffer; real files have a dozen or so.
constexpr int kMaxScans = 1000;
// No real JPEG packs more pixels than this into one byte of the file: even a
// flat gray progressive picture spends a bit on each 8 x 8 block's DC value.
constexpr std::uint64_t kMaxPixelsPerByte = 1024;
// libjpeg's own working memory (coefficient buffers of progressive files).
constexpr long kMaxLibraryMemory = 1L << 31;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool sawEndOfFile = false;          // the data ran out; libjpeg fills the rest with gray
    char message[JMSG_LENGTH_MAX] = {}; // libjpeg's text for the error that stopped it
};

struct JpegState {
    jpeg_decompress_struct info{};
    ErrorManager error{};
    jpeg_progress_mgr progress{};
    bool created = false;
    bool invertCmyk = false;
    int rowsDone = 0;
    ReadResult result;

    ~JpegState() {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

void onError(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

// Warnings (corrupt data that libjpeg works around) do not stop the decode;
// running out of data is remembered, since the rest of the picture is filler.
void onMessage(j_common_ptr cinfo, int level) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        e->sawEndOfFile = true;
}

void onProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans)
        ERREXIT(cinfo, JERR_NOT_COMPILED); // any error code: the guard only sees the jump
}

void readHeader(JpegState& s, std::span<const std::uint8_t> bytes) {
    j_decompress_ptr d = &s.info;
    jpeg_mem_src(d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(d, TRUE);
    switch (d->jpeg_color_space) {
    case JCS_GRAYSCALE:
        d->out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        d->out_color_space = JCS_CMYK;
        // CMYK JPEGs follow Adobe's convention of inverted samples (0 = full
        // ink), with or without the APP14 marker that says so.
        s.invertCmyk = true;
        break;
    default:
        d->out_color_space = JCS_RGB;
        break;
    }
    if (d->saw_JFIF_marker && d->X_density > 0 && d->Y_density > 0) {
        if (d->density_unit == 1) {
            s.result.picture.dpiX = d->X_density;
            s.result.picture.dpiY = d->Y_density;
        } else if (d->density_unit == 2) {
            s.result.picture.dpiX = d->X_density * 2.54;
            s.result.picture.dpiY = d->Y_density * 2.54;
        }
    }
}

void calcOutput(JpegState& s) {
    jpeg_calc_output_dimensions(&s.info);
}

void start(JpegState& s) {
    jpeg_start_decompress(&s.info);
}

void readRows(JpegState& s) {
    j_decompress_ptr d = &s.info;
    Picture& p = s.result.picture;
    while (d->output_scanline < d->output_height) {
        JSAMPROW row = p.mutableRow(int(d->output_scanline));
        if (jpeg_read_scanlines(d, &row, 1) != 1)
            break;
        s.rowsDone = int(d->output_scanline);
    }
    jpeg_finish_decompress(d);
}

template <typename Step, typename... Args> bool guarded(JpegState& s, Step step, Args&... args) {
    if (setjmp(s.error.jump))
        return false;
    step(s, args...);
    return true;
}

} // namespace

ReadResult readJpeg(const ReadSource& source, int page) {
    JpegState s;
    s.result.aborted = true;
    if (page != 0 || source.bytes.size() < 3)
        return std::move(s.result);

    s.info.err = jpeg_std_error(&s.error.pub);
    s.error.pub.error_exit = onError;
    s.error.pub.emit_message = onMessage;
    jpeg_create_decompress(&s.info);
    s.created = true;
    s.info.mem->max_memory_to_use = kMaxLibraryMemory;
    s.progress.progress_monitor = onProgress;
    s.info.progress = &s.progress;

    if (!guarded(s, readHeader, source.bytes) || !guarded(s, calcOutput)) {
        s.result.reason = s.error.message;
        return std::move(s.result);
    }
    const PixelKind kind = s.info.out_color_components == 1   ? PixelKind::Gray8
                           : s.info.out_color_components == 4 ? PixelKind::Cmyk32
                                                              : PixelKind::Rgb24;
    // Settled before libjpeg sets up its own buffers for the picture (a
    // progressive file's coefficients take twice the picture's memory): a
    // header promising far more than the file holds is damage even within
    // the size limit, and a size beyond the limit is refused.
    const std::int64_t w = s.info.output_width, h = s.info.output_height;
    if (!plausibleSize(w, h, source.bytes.size(), kMaxPixelsPerByte))
        return std::move(s.result);
    if (!pictureSizeAllowed(source, w, h, kind))
        throwTooLarge(w, h);
    const double dpiX = s.result.picture.dpiX, dpiY = s.result.picture.dpiY;
    if (!guarded(s, start)) {
        s.result.reason = s.error.message;
        return std::move(s.result);
    }

    Picture& p = s.result.picture;
    p = Picture(int(s.info.output_width), int(s.info.output_height), kind); // may throw
    p.dpiX = dpiX;
    p.dpiY = dpiY;

    const bool complete = guarded(s, readRows);
    if (s.invertCmyk)
        for (int y = 0; y < s.rowsDone; ++y) {
            std::uint8_t* row = p.mutableRow(y);
            for (std::int64_t i = 0; i < std::int64_t(p.width()) * 4; ++i)
                row[i] = std::uint8_t(255 - row[i]);
        }
    // A file cut short shows gray filler where its data ends: not complete.
    s.result.aborted = !complete || s.error.sawEndOfFile;
    if (!complete)
        s.result.reason = s.error.message;
    if (s.rowsDone == 0 && s.result.aborted)
        p = Picture();
    return std::move(s.result);
}

} // namespace qm
