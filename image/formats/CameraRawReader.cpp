// Camera RAW files, developed by LibRaw with the camera's own white balance.
#include "image/formats/Readers.h"

#include <libraw/libraw.h>

#include <cstring>
#include <memory>

namespace qm {

namespace {
// LibRaw reports short or damaged sensor data here (and would print it).
void onDataError(void* damaged, const char*, const int) {
    *static_cast<bool*>(damaged) = true;
}

// Hands the processed image back to LibRaw's own release call, because `dcraw_make_mem_image`
// allocated it.
struct ProcessedImageDeleter {
    void operator()(libraw_processed_image_t* p) const { LibRaw::dcraw_clear_mem(p); }
};
} // namespace

ReadResult readCameraRaw(const ReadSource& source, int) {
    ReadResult result;
    // Stays aborted on every early return; only a fully developed picture reaches the last line,
    // where the damage flag alone decides.
    result.aborted = true;
    if (source.bytes.empty())
        return result;
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    bool damaged = false;
    // LibRaw reports short or damaged sensor data through this callback, which sets `damaged`
    // instead of failing the decode.
    raw->set_dataerror_handler(onDataError, &damaged);
    auto& params = raw->imgdata.params;
    params.use_camera_wb = 1;
    params.output_bps = 8;
    params.user_flip = -1; // turn the picture as the camera recorded it
    // Caps the memory LibRaw may set aside for the raw sensor data.
    params.max_raw_memory_mb = 1024;
    if (raw->open_buffer(const_cast<std::uint8_t*>(source.bytes.data()), source.bytes.size()) !=
        LIBRAW_SUCCESS)
        return result;
    const auto& sizes = raw->imgdata.sizes;
    // Both the developed size and the raw sensor size are checked before `unpack`, which allocates
    // for the raw size.
    if (!pictureSizeAllowed(source, sizes.width, sizes.height, PixelKind::Rgb24) ||
        !pictureSizeAllowed(source, sizes.raw_width, sizes.raw_height, PixelKind::Rgb24))
        return result;
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS)
        return result;
    int error = 0;
    std::unique_ptr<libraw_processed_image_t, ProcessedImageDeleter> image(
        raw->dcraw_make_mem_image(&error));
    // Only an 8-bit bitmap with one or three colours is taken; any other kind of output is
    // refused.
    if (!image || error != LIBRAW_SUCCESS || image->type != LIBRAW_IMAGE_BITMAP ||
        image->bits != 8 || (image->colors != 1 && image->colors != 3))
        return result;
    const int width = image->width, height = image->height;
    const PixelKind kind = image->colors == 3 ? PixelKind::Rgb24 : PixelKind::Gray8;
    // Checked again on the image actually produced, whose width and height may differ from
    // `sizes`; `data_size` must cover every packed row, e.g. 4000 × 3000 × 3 = 36,000,000 bytes.
    if (!pictureSizeAllowed(source, width, height, kind) ||
        image->data_size < std::size_t(width) * height * image->colors)
        return result;
    Picture picture(width, height, kind);
    const std::size_t rowBytes = std::size_t(width) * image->colors;
    // The source rows are packed at `rowBytes`, so each one is copied into the picture through
    // `mutableRow`.
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.mutableRow(y), image->data + std::size_t(y) * rowBytes, rowBytes);
    result.picture = std::move(picture);
    // A data error still yields the picture but marks the read aborted.
    result.aborted = damaged;
    return result;
}

} // namespace qm
