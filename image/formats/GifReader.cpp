// GIF through giflib, read from memory. Page N is frame N as an animation
// shows it: the frames before it are drawn in turn, honouring transparency and
// each frame's disposal. The result is Palette8 while the colours fit one
// palette (the file's own global palette first), Rgb24 otherwise; pixels that
// no frame covers, or that stay transparent, go to the alpha plane.
#include "base/Error.h"
#include "image/formats/Readers.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qm {

namespace {

struct MemoryInput {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    const std::size_t n =
        std::min<std::size_t>(std::size_t(std::max(length, 0)), in->bytes.size() - in->offset);
    if (n > 0) // an empty file has no data pointer at all
        std::memcpy(out, in->bytes.data() + in->offset, n);
    in->offset += n;
    return int(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

GifPtr open(MemoryInput& input) {
    int error = 0;
    return GifPtr(DGifOpen(&input, readFromMemory, &error));
}

// Skips the data sub-blocks of an extension.
bool skipExtension(GifFileType* gif) {
    GifByteType* block = nullptr;
    int code = 0;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// Skips an image's compressed data without decoding it.
bool skipImageData(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
        return false;
    while (block)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// giflib keeps a copy of every image descriptor it reads, growing its list
// one entry at a time; a file of many frames makes that quadratic. Nothing
// here reads the list, so it is dropped after each descriptor.
void forgetSavedImages(GifFileType* gif) {
    GifFreeSavedImages(gif);
    gif->ImageCount = 0;
}

// Counts the image descriptors from the current position on.
int countRemainingFrames(GifFileType* gif) {
    int frames = 0;
    GifRecordType type;
    while (DGifGetRecordType(gif, &type) != GIF_ERROR) {
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                break;
            forgetSavedImages(gif);
            ++frames;
            if (!skipImageData(gif))
                break;
        } else if (type == EXTENSION_RECORD_TYPE) {
            if (!skipExtension(gif))
                break;
        }
    }
    return frames;
}

constexpr std::uint32_t kTransparent = 0;
// LZW codes are at least a few bits and stand for at most 4096 pixels.
constexpr std::uint64_t kMaxPixelsPerByte = 4096;

std::uint32_t pack(const GifColorType& c) {
    return std::uint32_t(c.Red) | std::uint32_t(c.Green) << 8 | std::uint32_t(c.Blue) << 16 |
           0xff000000u;
}

// The animation canvas: one RGBA word per pixel, alpha 0 where nothing shows.
// It is a Picture of kind Rgbx32 so its size passes the same bound as any
// picture (and is refused the same way).
class Canvas {
public:
    Canvas(int w, int h) : pixels_(w, h, PixelKind::Rgbx32) {}
    int width() const { return pixels_.width(); }
    int height() const { return pixels_.height(); }
    std::uint32_t* row(int y) { return reinterpret_cast<std::uint32_t*>(pixels_.mutableRow(y)); }
    const std::uint32_t* row(int y) const {
        return reinterpret_cast<const std::uint32_t*>(pixels_.row(y));
    }

private:
    Picture pixels_;
};

struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // clipped to the canvas, x1/y1 exclusive
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Decodes the current frame onto the canvas. Returns false when its data is
// damaged; the rows decoded up to then stay drawn.
bool drawFrame(GifFileType* gif, Canvas& canvas, int transparentIndex) {
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    std::uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        if (map && i < map->ColorCount)
            colours[i] = pack(map->Colors[i]);
        else if (map)
            colours[i] = 0xff000000u; // an index past the palette shows black
        else
            colours[i] = 0xff000000u | std::uint32_t(i) * 0x010101u; // no palette: gray ramp
    }
    if (transparentIndex >= 0 && transparentIndex < 256)
        colours[transparentIndex] = kTransparent;

    if (d.Width <= 0 || d.Height <= 0)
        return skipImageData(gif);
    std::vector<GifPixelType> line(std::size_t(d.Width));
    // Interlaced rows arrive in four passes.
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = d.Interlace ? kStart[pass] : 0;
        const int step = d.Interlace ? kStep[pass] : 1;
        for (int r = start; r < d.Height; r += step) {
            if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
                return false;
            const long y = long(d.Top) + r;
            if (y < 0 || y >= canvas.height())
                continue;
            std::uint32_t* out = canvas.row(int(y));
            const int xStart = std::max(0, d.Left),
                      xEnd = std::min(canvas.width(), d.Left + d.Width);
            for (int x = xStart; x < xEnd; ++x) {
                const GifPixelType index = line[std::size_t(x - d.Left)];
                if (int(index) != transparentIndex)
                    out[x] = colours[index];
            }
        }
    }
    return true;
}

Rect clip(const GifImageDesc& d, const Canvas& c) {
    Rect r;
    r.x0 = std::clamp(d.Left, 0, c.width());
    r.y0 = std::clamp(d.Top, 0, c.height());
    r.x1 = int(std::clamp<long>(long(d.Left) + d.Width, r.x0, c.width()));
    r.y1 = int(std::clamp<long>(long(d.Top) + d.Height, r.y0, c.height()));
    return r;
}

// The composed canvas as the picture: Palette8 with the file's global palette
// when every colour shown is in it; otherwise Palette8 with the colours shown
// (frames with palettes of their own), or Rgb24 when they pass 256.
Picture toPicture(const Canvas& canvas, const ColorMapObject* global) {
    const int w = canvas.width(), h = canvas.height();
    std::unordered_map<std::uint32_t, std::uint8_t> index;
    std::vector<Rgb> palette;
    if (global) {
        for (int i = 0; i < global->ColorCount && i < 256; ++i) {
            index.emplace(pack(global->Colors[i]), std::uint8_t(i)); // first of equal ones
            palette.push_back(
                {global->Colors[i].Red, global->Colors[i].Green, global->Colors[i].Blue});
        }
    }
    bool anyTransparent = false, inGlobal = true;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = canvas.row(y);
        for (int x = 0; x < w; ++x) {
            if ((row[x] >> 24) == 0)
                anyTransparent = true;
            else if (inGlobal && !index.count(row[x]))
                inGlobal = false;
        }
    }
    bool fits = true;
    if (!inGlobal) { // the colours shown, in order of appearance
        index.clear();
        palette.clear();
        for (int y = 0; y < h && fits; ++y) {
            const std::uint32_t* row = canvas.row(y);
            for (int x = 0; x < w; ++x) {
                if ((row[x] >> 24) == 0 || index.count(row[x]))
                    continue;
                if (palette.size() == 256) {
                    fits = false;
                    break;
                }
                index.emplace(row[x], std::uint8_t(palette.size()));
                palette.push_back(
                    {std::uint8_t(row[x]), std::uint8_t(row[x] >> 8), std::uint8_t(row[x] >> 16)});
            }
        }
    }
    if (palette.empty())
        palette.push_back({0, 0, 0});

    Picture p(w, h, fits ? PixelKind::Palette8 : PixelKind::Rgb24);
    if (fits)
        p.setPalette(palette);
    if (anyTransparent)
        p.addAlpha();
    std::uint32_t lastColour = kTransparent; // never looked up
    std::uint8_t lastIndex = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* in = canvas.row(y);
        std::uint8_t* out = p.mutableRow(y);
        std::uint8_t* a = anyTransparent ? p.mutableAlphaRow(y) : nullptr;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = in[x];
            const bool shown = (c >> 24) != 0;
            if (a)
                a[x] = shown ? 255 : 0;
            if (fits) {
                if (!shown) {
                    out[x] = 0;
                } else {
                    if (c != lastColour) {
                        lastColour = c;
                        lastIndex = index[c];
                    }
                    out[x] = lastIndex;
                }
            } else {
                out[3 * x] = std::uint8_t(c);
                out[3 * x + 1] = std::uint8_t(c >> 8);
                out[3 * x + 2] = std::uint8_t(c >> 16);
            }
        }
    }
    return p;
}

} // namespace

ReadResult readGif(const ReadSource& source, int page) {
    ReadResult result;
    result.aborted = true;
    MemoryInput input{source.bytes};
    GifPtr gif = open(input);
    if (!gif || page < 0)
        return result;
    if (gif->SWidth <= 0 || gif->SHeight <= 0)
        return result;

    std::optional<Canvas> canvas;     // made at the first frame
    std::vector<std::uint32_t> saved; // the area under a restore-previous frame
    int frame = 0;
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    bool drewTarget = false, complete = false;

    GifRecordType type;
    while (!drewTarget && DGifGetRecordType(gif.get(), &type) != GIF_ERROR) {
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                break;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                DGifExtensionToGCB(block[0], block + 1, &gcb);
            bool ok = true;
            while (block && ok)
                ok = DGifGetExtensionNext(gif.get(), &block) != GIF_ERROR;
            if (!ok)
                break;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            break;
        forgetSavedImages(gif.get());
        if (!canvas) {
            // A screen no file this small could fill is a damaged header: a
            // quiet stop. Otherwise Picture's bound speaks (qm::Error).
            const std::uint64_t pixels = std::uint64_t(gif->SWidth) * std::uint64_t(gif->SHeight);
            if (!pictureSizeAllowed(source, gif->SWidth, gif->SHeight, PixelKind::Rgbx32)) {
                if (source.bytes.size() * kMaxPixelsPerByte < pixels)
                    return result;
                throw Error("The picture is too large (" + std::to_string(gif->SWidth) + " x " +
                            std::to_string(gif->SHeight) + " pixels)");
            }
            canvas.emplace(gif->SWidth, gif->SHeight);
        }
        const Rect area = clip(gif->Image, *canvas);
        if (frame == page) {
            drewTarget = true;
            complete = drawFrame(gif.get(), *canvas, gcb.TransparentColor);
            break;
        }
        if (gcb.DisposalMode == DISPOSE_PREVIOUS && !area.empty()) {
            saved.clear();
            for (int y = area.y0; y < area.y1; ++y)
                saved.insert(saved.end(), canvas->row(y) + area.x0, canvas->row(y) + area.x1);
        }
        if (!drawFrame(gif.get(), *canvas, gcb.TransparentColor))
            break;
        if (!area.empty()) {
            if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
                for (int y = area.y0; y < area.y1; ++y)
                    std::fill(canvas->row(y) + area.x0, canvas->row(y) + area.x1, kTransparent);
            } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
                const std::size_t w = std::size_t(area.x1 - area.x0);
                for (int y = area.y0; y < area.y1; ++y)
                    std::copy_n(saved.begin() + std::ptrdiff_t(w * (y - area.y0)), w,
                                canvas->row(y) + area.x0);
            }
        }
        gcb = GraphicsControlBlock{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        ++frame;
    }
    if (!drewTarget)
        return result; // no such frame, or the file breaks off before it
    result.picture = toPicture(*canvas, gif->SColorMap);
    result.aborted = !complete;
    // giflib has consumed the frame's data once its last row was read.
    result.pageCount = page + 1 + (complete ? countRemainingFrames(gif.get()) : 0);
    return result;
}

int countGifFrames(const ReadSource& source) {
    MemoryInput input{source.bytes};
    GifPtr gif = open(input);
    return gif ? countRemainingFrames(gif.get()) : 0;
}

} // namespace qm
