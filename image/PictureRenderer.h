#pragma once

#include "image/Picture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm {

// Draws the visible part of a picture at a zoom into 32-bit pixels
// (0xffRRGGBB), with bilinear filtering. Only the requested region is
// converted and scaled. Reduced views read from box-filtered half-size
// levels, built once per picture and kept, so a page shrunk to 10 % still
// shows its thin strokes and repaints in the same time as at 100 %.
class PictureRenderer {
public:
    // The picture is read in place; call invalidate() whenever it changes.
    void setPicture(const Picture* picture);
    void invalidate();

    // Renders content pixels [x, x + width) x [y, y + height) of the picture
    // at `zoom` percent, where content pixel c covers picture coordinates
    // [c, c + 1) x 100 / zoom. Pixels outside the picture come out white.
    void render(double zoom, int x, int y, int width, int height, std::uint32_t* out,
                std::ptrdiff_t outStride);

    // Row y of the picture as 0xffRRGGBB, columns [x0, x0 + count), alpha
    // composited over white. Every pixel kind is handled.
    void fetchRow(int y, int x0, int count, std::uint32_t* out) const;

    // How many half-size levels a render at `zoom` reads from (0: the picture itself).
    int levelFor(double zoom) const;

    // Memory held by the caches, in bytes.
    std::size_t cacheBytes() const;

private:
    struct Level {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
    };

    const Level& level(int k);
    const std::uint32_t* levelZeroRow(int y, int x0, int count, int slot);

    const Picture* picture_ = nullptr;
    std::array<std::uint32_t, 256> paletteLut_{};
    std::vector<Level> levels_; // levels_[k - 1] is level k
    // Converted rows of kinds whose conversion is slow, kept while memory allows.
    std::vector<std::vector<std::uint32_t>> slowRows_;
    std::size_t slowRowBytes_ = 0;

    // Two level-0 rows fetched for the current output row.
    struct Slot {
        int y = -1, x0 = 0, count = 0;
        std::vector<std::uint32_t> pixels;
    };
    Slot slots_[2];
    std::vector<std::uint32_t> blend_;
    std::vector<int> xs0_, xs1_, fx_;
};

} // namespace qm
