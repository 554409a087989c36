/*
 * Implements the pixel storage and copy-on-write sharing behind Picture. PixelBuffer hands out
 * zeroed memory, from anonymous mappings at 4 MiB and above and from calloc below, and frees it
 * the matching way. Picture keeps pixels, palette and alpha in shared_ptrs; the mutable accessors
 * call detach first, which copies a block only while another Picture still shares it. fits bounds
 * the size before any allocation, and equality compares content while ignoring row padding.
 */
#include "image/Picture.h"

#include "base/Error.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/mman.h>

namespace qm {

namespace {
// Requests of at least 4 MiB are mapped; smaller ones come from calloc.
constexpr std::size_t kMapThreshold = std::size_t(4) << 20;
}

PixelBuffer::PixelBuffer(std::size_t size) : size_(size) {
    if (size >= kMapThreshold) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        ::madvise(p, size, MADV_HUGEPAGE);
        data_ = static_cast<std::uint8_t*>(p);
        mapped_ = true;
    } else {
        // A size of 0 still allocates one byte, so data_ is not null after construction.
        data_ = static_cast<std::uint8_t*>(std::calloc(size ? size : 1, 1));
        if (!data_)
            throw std::bad_alloc();
    }
}

// Delegating to the size constructor gives the copy the same allocation type for the same size
// before the bytes are copied.
PixelBuffer::PixelBuffer(const PixelBuffer& other) : PixelBuffer(other.size_) {
    if (size_)
        std::memcpy(data_, other.data_, size_);
}

PixelBuffer::~PixelBuffer() {
    if (mapped_)
        ::munmap(data_, size_);
    else
        std::free(data_);
}

namespace {
const std::vector<Rgb>& emptyPalette() {
    static const std::vector<Rgb> none;
    return none;
}

template <typename T> void detach(std::shared_ptr<T>& p) {
    // Copies only while the block is shared; a sole owner keeps writing in place, and a null
    // pointer is left alone.
    if (p && p.use_count() > 1)
        p = std::make_shared<T>(*p);
}
} // namespace

bool Picture::fits(std::int64_t width, std::int64_t height, PixelKind kind) {
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX)
        return false;
    // Checks stride times height against kMaxBytes by division, so the product never overflows: a
    // stride of 4000 bytes allows at most 536870 rows.
    const std::int64_t stride = rowStride(width, kind);
    if (height != 0 && stride > kMaxBytes / height)
        return false;
    // The alpha plane may come on top; keep it within the same bound.
    return height == 0 || width <= kMaxBytes / height;
}

// fits takes 64-bit values, so a negative size is refused there rather than wrapping into a huge
// stride.
Picture::Picture(int width, int height, PixelKind kind) {
    if (!fits(width, height, kind))
        throw Error("The picture is too large (" + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels)");
    width_ = width;
    height_ = height;
    kind_ = kind;
    stride_ = rowStride(width, kind);
    try {
        // An allocation failure is turned into a qm::Error naming the size.
        pixels_ = std::make_shared<PixelBuffer>(std::size_t(stride_) * height);
    } catch (const std::bad_alloc&) {
        throw Error("Not enough memory for a picture of " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels");
    }
}

std::uint8_t* Picture::mutableBits() {
    detach(pixels_);
    return pixels_ ? pixels_->data() : nullptr;
}

const std::vector<Rgb>& Picture::palette() const {
    return palette_ ? *palette_ : emptyPalette();
}

void Picture::setPalette(std::vector<Rgb> palette) {
    palette_ = std::make_shared<std::vector<Rgb>>(std::move(palette));
}

std::uint8_t* Picture::mutableAlphaRow(int y) {
    detach(alpha_);
    // Requires an alpha plane; alpha_ is dereferenced without a check.
    return alpha_->data() + std::size_t(y) * width_;
}

void Picture::addAlpha() {
    // Replaces any existing plane, so every alpha value becomes 255 again.
    alpha_ = std::make_shared<std::vector<std::uint8_t>>(std::size_t(width_) * height_, 255);
}

void Picture::removeAlpha() {
    alpha_.reset();
}

bool operator==(const Picture& a, const Picture& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_ || a.kind_ != b.kind_)
        return false;
    // palette() maps a missing palette to an empty one, so absent and empty palettes compare
    // equal; dpiX and dpiY take no part.
    if (a.palette() != b.palette() || a.hasAlpha() != b.hasAlpha())
        return false;
    if (a.hasAlpha() && *a.alpha_ != *b.alpha_)
        return false;
    // Compare only the pixel bits; padding at the end of a row does not count.
    const std::int64_t usedBits = std::int64_t(a.width_) * bitsPerPixel(a.kind_);
    const std::size_t fullBytes = std::size_t(usedBits / 8);
    const int restBits = int(usedBits % 8);
    for (int y = 0; y < a.height_; ++y) {
        const std::uint8_t* ra = a.row(y);
        const std::uint8_t* rb = b.row(y);
        if (std::memcmp(ra, rb, fullBytes) != 0)
            return false;
        if (restBits) {
            // Only the top restBits bits of the last byte hold pixels: with 3 rest bits the mask
            // is 0xE0.
            const std::uint8_t mask = std::uint8_t(0xFF00 >> restBits);
            if ((ra[fullBytes] & mask) != (rb[fullBytes] & mask))
                return false;
        }
    }
    return true;
}

} // namespace qm
