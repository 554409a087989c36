#pragma once

#include "image/PixelKind.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qm {

// Zeroed pixel memory. Large blocks come straight from the kernel, already
// zero and with huge pages asked for, so a page-sized picture costs no
// clearing pass and few page faults.
class PixelBuffer {
public:
    explicit PixelBuffer(std::size_t size); // zeroed; throws std::bad_alloc
    PixelBuffer(const PixelBuffer& other);
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    ~PixelBuffer();

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A picture: rows top row first, each row `stride()` bytes (a multiple of 4).
// Pixel memory, palette and alpha are shared between copies and copied on
// write, so a copy kept by the history costs nothing until one side changes.
class Picture {
public:
    // Largest pixel memory a picture may take; larger requests are refused.
    static constexpr std::int64_t kMaxBytes = std::int64_t(1) << 31;

    Picture() = default;

    // A picture of the given size and kind, pixels zeroed. Throws qm::Error
    // when the size is negative or the memory would pass kMaxBytes.
    Picture(int width, int height, PixelKind kind);

    // True when a picture of this size and kind may be made.
    static bool fits(std::int64_t width, std::int64_t height, PixelKind kind);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelKind kind() const { return kind_; }
    std::int64_t stride() const { return stride_; }
    bool isEmpty() const { return width_ <= 0 || height_ <= 0 || kind_ == PixelKind::None; }
    std::size_t byteCount() const { return pixels_ ? pixels_->size() : 0; }

    const std::uint8_t* bits() const { return pixels_ ? pixels_->data() : nullptr; }
    std::uint8_t* mutableBits();
    const std::uint8_t* row(int y) const { return bits() + y * stride_; }
    std::uint8_t* mutableRow(int y) { return mutableBits() + y * stride_; }

    // Palette (Palette8 only; Bw1 is always 0 = black, 1 = white).
    const std::vector<Rgb>& palette() const;
    void setPalette(std::vector<Rgb> palette);

    // Optional alpha plane: one byte per pixel, width bytes per row, 255 = opaque.
    bool hasAlpha() const { return static_cast<bool>(alpha_); }
    const std::uint8_t* alphaRow(int y) const { return alpha_->data() + std::size_t(y) * width_; }
    std::uint8_t* mutableAlphaRow(int y);
    void addAlpha(); // all opaque
    void removeAlpha();

    // Resolution in dots per inch, 0 when the file gave none.
    double dpiX = 0, dpiY = 0;

    // True when both share the same pixel memory (no copy taken yet).
    bool sharesPixelsWith(const Picture& other) const { return pixels_ == other.pixels_; }

    friend bool operator==(const Picture& a,
                           const Picture& b); // same size, kind, pixels, palette, alpha

private:
    int width_ = 0, height_ = 0;
    PixelKind kind_ = PixelKind::None;
    std::int64_t stride_ = 0;
    std::shared_ptr<PixelBuffer> pixels_;
    std::shared_ptr<std::vector<Rgb>> palette_;
    std::shared_ptr<std::vector<std::uint8_t>> alpha_;
};

} // namespace qm
