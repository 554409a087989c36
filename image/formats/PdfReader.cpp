// PDF pages through poppler's core API. A page that is one scanned picture
// comes out as that picture, at its own resolution and pixel kind; any other
// page is rendered at 300 dpi exactly as pdftoppm renders it. Poppler is not
// hardened against hostile files, so it runs in the bounded child process.
#include "base/Error.h"
#include "image/Rotate.h"
#include "image/formats/IsolatedRead.h"
#include "image/formats/LoadOperation.h"
#include "image/formats/Readers.h"

#include <Error.h>
#include <ErrorCodes.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace qm {

namespace {

// The fixed resolution for rendered pages, and the dpi recorded on them.
constexpr double kRenderDpi = 300.0;

// Poppler reports what it had to work around through one global callback:
// errors that lose content mark the load as aborted.
int popplerErrors = 0;

// Only syntax, I/O and internal errors are counted; other categories leave the load complete. The
// counter is global, and readPdfHere resets it before each read.
void countPopplerError(ErrorCategory category, Goffset, const char*) {
    if (category == errSyntaxError || category == errIO || category == errInternal)
        ++popplerErrors;
}

// Runs its setup once per process: later calls find globalParams already set and do nothing.
void setUpPoppler() {
    if (!globalParams) {
        globalParams = std::make_unique<GlobalParams>();
        setErrorCallback(&countPopplerError);
    }
}

// Without a path the message is the bare reason; with one it takes the same "Cannot open file"
// form as failures to open a file.
std::string lockedMessage(const ReadSource& source) {
    const std::string reason = "The document is protected by a password";
    if (source.path.empty())
        return reason;
    return "Cannot open file \"" + fullPath(source.path) + "\". " + reason;
}

// Nothing when the bytes are no PDF poppler can open at all.
std::unique_ptr<PDFDoc> openDocument(const ReadSource& source) {
    // An empty buffer is refused before poppler is set up.
    if (source.bytes.empty())
        return nullptr;
    setUpPoppler();
    auto* stream = new MemStream(reinterpret_cast<const char*>(source.bytes.data()), 0,
                                 Goffset(source.bytes.size()), Object(objNull));
    auto doc = std::make_unique<PDFDoc>(stream); // owns the stream
    if (!doc->isOk()) {
        // A password-protected file throws with a message for the user, rather than coming back as
        // nothing like a broken file.
        if (doc->getErrorCode() == errEncrypted)
            throw Error(lockedMessage(source));
        return nullptr;
    }
    return doc;
}

enum class ImageClass { Bw, Gray, Rgb, Cmyk, Indexed };

// Indexed images of more than 8 bits cannot fit a Palette8 index, so they become RGB. Plain gray,
// RGB, CMYK or ICC spaces with one component are gray, or bilevel at 1 bit; with four components
// they are CMYK. Everything else falls back to RGB.
ImageClass classify(GfxImageColorMap* map) {
    GfxColorSpace* cs = map->getColorSpace();
    const GfxColorSpaceMode mode = cs->getMode();
    const int n = cs->getNComps();
    if (mode == csIndexed)
        return map->getBits() <= 8 ? ImageClass::Indexed : ImageClass::Rgb;
    const bool plain = mode == csDeviceGray || mode == csCalGray || mode == csDeviceRGB ||
                       mode == csCalRGB || mode == csDeviceCMYK || mode == csICCBased;
    if (plain && n == 1)
        return map->getBits() == 1 ? ImageClass::Bw : ImageClass::Gray;
    if (plain && n == 4)
        return ImageClass::Cmyk;
    return ImageClass::Rgb; // RGB, Lab, separations: shown as colour
}

// Walks a page's drawing without drawing: when the page paints exactly one
// picture over its whole area and nothing else visible (invisible text, as
// searchable PDFs carry, is allowed), that picture is decoded as it is stored.
class PictureProbe : public OutputDev {
public:
    explicit PictureProbe(std::int64_t maxPixels) : maxPixels_(maxPixels) {}

    // Device space has y growing downward; the matrix tests in takeFirst depend on this.
    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    bool interpretType3Chars() override { return false; }

    void stroke(GfxState*) override { mark(); }
    void fill(GfxState*) override { mark(); }
    void eoFill(GfxState*) override { mark(); }
    void drawChar(GfxState* state, double, double, double, double, double, double, CharCode, int,
                  const Unicode*, int) override {
        // Render modes 3 and 7, where mode & 3 is 3, are invisible text; any other glyph is a
        // visible mark.
        if ((state->getRender() & 3) != 3)
            mark();
    }
    void drawImageMask(GfxState* state, Object*, Stream* str, int width, int height, bool invert,
                       bool, bool inlineImg) override {
        // Size is checked first, so even an unused oversized mask flags the page.
        if (oversized(width, height))
            return;
        GfxRGB fill;
        state->getFillRGB(&fill);
        // Only a black, non-inline stencil mask can be the page's scan; a coloured one is content
        // to render.
        if (inlineImg || fill.r != 0 || fill.g != 0 || fill.b != 0) {
            mark();
            return;
        }
        if (!takeFirst(state) || !sizeAllowed(width, height, PixelKind::Bw1))
            return;
        decodeMask(str, width, height, invert);
        placePicture(state);
    }
    void drawImage(GfxState* state, Object*, Stream* str, int width, int height,
                   GfxImageColorMap* map, bool, const int* maskColors, bool inlineImg) override {
        if (oversized(width, height))
            return;
        // Colour-keyed, inline or unusable images make the page one to render.
        if (inlineImg || maskColors || !map->isOk()) {
            mark();
            return;
        }
        if (!takeFirst(state))
            return;
        decodeImage(str, width, height, map);
        placePicture(state);
    }
    void drawMaskedImage(GfxState*, Object*, Stream*, int width, int height, GfxImageColorMap*,
                         bool, Stream*, int maskWidth, int maskHeight, bool, bool) override {
        // Masked images are never taken as the page's picture. If either part is oversized,
        // oversized() has already marked the page; otherwise the image is an ordinary mark.
        if (!oversized(width, height) && !oversized(maskWidth, maskHeight))
            mark();
    }
    void drawSoftMaskedImage(GfxState*, Object*, Stream*, int width, int height, GfxImageColorMap*,
                             bool, Stream*, int maskWidth, int maskHeight, GfxImageColorMap*,
                             bool) override {
        if (!oversized(width, height) && !oversized(maskWidth, maskHeight))
            mark();
    }

    // A picture beyond the pixel limit: drawing it would read it all.
    bool sawOversizedPicture() const { return oversized_; }
    // The page's picture, when the page is one picture.
    bool isOnePicture() const { return !marked_ && !picture_.isEmpty(); }
    Picture takePicture() { return std::move(picture_); }

private:
    // Any mark discards a picture already decoded, so drawing on top of a scan sends the page to
    // rendering.
    void mark() {
        marked_ = true;
        picture_ = Picture();
    }

    // True when this is the page's first mark and it covers the whole page,
    // upright or turned by quarter turns (a page's /Rotate, a scan placed
    // sideways); anything else, a mirrored picture too, makes the page one
    // to render.
    bool takeFirst(GfxState* state) {
        // seen_ means an image was already taken; a second image, even an identical one, makes the
        // page one to render.
        if (marked_ || seen_) {
            mark();
            return false;
        }
        seen_ = true;
        // Device space runs right and down (upsideDown). An image's columns
        // run along (m0, m1), its rows down along (-m2, -m3).
        const double* m = state->getCTM();
        // Example: an upright scan on a 595 × 842 point page has the matrix (595, 0, 0, -842, 0,
        // 842). m1 and m2 are zero, m0 is positive and m3 negative, so turns_ is 0. Only
        // axis-aligned matrices pass; any skew or mirror marks the page.
        if (m[1] == 0 && m[2] == 0 && m[0] > 0 && m[3] < 0)
            turns_ = 0;
        else if (m[0] == 0 && m[3] == 0 && m[1] > 0 && m[2] > 0)
            turns_ = 1; // shown turned clockwise
        else if (m[1] == 0 && m[2] == 0 && m[0] < 0 && m[3] > 0)
            turns_ = 2;
        else if (m[0] == 0 && m[3] == 0 && m[1] < 0 && m[2] < 0)
            turns_ = 3; // shown turned anticlockwise
        else {
            mark();
            return false;
        }
        const double xs[] = {m[4], m[4] + m[0], m[4] + m[2], m[4] + m[0] + m[2]};
        const double ys[] = {m[5], m[5] + m[1], m[5] + m[3], m[5] + m[1] + m[3]};
        const double x0 = *std::min_element(std::begin(xs), std::end(xs));
        const double x1 = *std::max_element(std::begin(xs), std::end(xs));
        const double y0 = *std::min_element(std::begin(ys), std::end(ys));
        const double y1 = *std::max_element(std::begin(ys), std::end(ys));
        const double w = state->getPageWidth(), h = state->getPageHeight();
        // The tolerance is half a percent of the larger page side, and at least one point: 4.21
        // for a side of 842.
        const double tolerance = std::max(1.0, 0.005 * std::max(w, h));
        if (std::abs(x0) > tolerance || std::abs(y0) > tolerance || std::abs(x1 - w) > tolerance ||
            std::abs(y1 - h) > tolerance) {
            mark();
            return false;
        }
        // box_ is in device space, matching the picture after placePicture has turned it.
        box_ = {x1 - x0, y1 - y0};
        return true;
    }

    // Any picture on the page beyond the pixel limit, used or not.
    bool oversized(int width, int height) {
        // A maxPixels of zero or less means the default limit. Dividing instead of multiplying
        // avoids overflow: with limit 100, a 10 × 11 image gives 10 > 100/11 = 9, so it is
        // oversized. Zero or negative sizes are oversized too.
        const std::int64_t limit = maxPixels_ > 0 ? maxPixels_ : kDefaultMaxPixels;
        if (width > 0 && height > 0 && width <= limit / height)
            return false;
        oversized_ = true;
        mark();
        return true;
    }

    // Runs the shared limit check for the chosen pixel kind. A refusal is handled like an
    // oversized picture, so readPdfHere abandons the page instead of rendering it.
    bool sizeAllowed(int width, int height, PixelKind kind) {
        ReadSource limits;
        limits.maxPixels = maxPixels_;
        if (pictureSizeAllowed(limits, width, height, kind))
            return true;
        oversized_ = true;
        mark();
        return false;
    }

    void placePicture(GfxState*) {
        if (picture_.isEmpty())
            return;
        // Turns the stored picture to match the page; two clockwise turns make the half turn.
        if (turns_ == 1)
            picture_ = rotate90(picture_, Direction::Clockwise);
        else if (turns_ == 2)
            picture_ = rotate90(rotate90(picture_, Direction::Clockwise), Direction::Clockwise);
        else if (turns_ == 3)
            picture_ = rotate90(picture_, Direction::Anticlockwise);
        // The dpi is pixels over page size in points: 2480 pixels across 595 points gives about
        // 300 dpi.
        picture_.dpiX = picture_.width() * 72.0 / box_[0];
        picture_.dpiY = picture_.height() * 72.0 / box_[1];
    }

    // Sets the bit for x, most significant first, and only for white pixels.
    static void setBit(std::uint8_t* row, int x, bool white) {
        if (white)
            row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
    }

    void decodeMask(Stream* str, int width, int height, bool invert) {
        Picture p(width, height, PixelKind::Bw1);
        ImageStream image(str, width, 1, 1);
        image.reset();
        for (int y = 0; y < height; ++y) {
            const unsigned char* line = image.getLine();
            if (!line)
                break;
            std::uint8_t* row = p.mutableRow(y);
            for (int x = 0; x < width; ++x) {
                // In a stencil mask a sample of 0 paints, unless invert swaps that; painted pixels
                // are stored black.
                const bool painted = invert ? line[x] != 0 : line[x] == 0;
                setBit(row, x, !painted);
            }
        }
        image.close();
        picture_ = std::move(p);
    }

    void decodeImage(Stream* str, int width, int height, GfxImageColorMap* map) {
        const ImageClass kind = classify(map);
        const int nComps = map->getNumPixelComps();
        const int bits = map->getBits();
        static constexpr PixelKind kKinds[] = {PixelKind::Bw1, PixelKind::Gray8, PixelKind::Rgb24,
                                               PixelKind::Cmyk32, PixelKind::Palette8};
        const PixelKind pixelKind = kKinds[int(kind)];
        if (!sizeAllowed(width, height, pixelKind))
            return;
        Picture p(width, height, pixelKind);
        // One entry per possible sample value of a one-component picture.
        std::array<std::uint8_t, 256> gray{};
        // For Indexed images the same pass builds the palette from each index's RGB value.
        if (nComps == 1 && bits <= 8) {
            std::vector<Rgb> palette;
            for (int v = 0; v < (1 << bits); ++v) {
                const unsigned char sample = std::uint8_t(v);
                GfxGray g;
                map->getGray(&sample, &g);
                gray[std::size_t(v)] = colToByte(g);
                if (kind == ImageClass::Indexed) {
                    GfxRGB c;
                    map->getRGB(&sample, &c);
                    palette.push_back({colToByte(c.r), colToByte(c.g), colToByte(c.b)});
                }
            }
            if (kind == ImageClass::Indexed)
                p.setPalette(std::move(palette));
        }
        ImageStream image(str, width, nComps, bits);
        image.reset();
        for (int y = 0; y < height; ++y) {
            unsigned char* line = image.getLine();
            if (!line)
                break;
            std::uint8_t* row = p.mutableRow(y);
            switch (kind) {
            case ImageClass::Bw:
                for (int x = 0; x < width; ++x)
                    setBit(row, x, gray[line[x] & 1] >= 128);
                break;
            case ImageClass::Gray:
                for (int x = 0; x < width; ++x)
                    row[x] = gray[line[x]];
                break;
            case ImageClass::Indexed:
                // Indexed rows keep the raw indices, and the palette built above gives their
                // colours.
                std::memcpy(row, line, std::size_t(width));
                break;
            case ImageClass::Rgb:
                // The colour map's whole-line conversion is used when it offers one; otherwise
                // each pixel is converted on its own.
                if (map->useRGBLine()) {
                    map->getRGBLine(line, row, width);
                } else {
                    for (int x = 0; x < width; ++x) {
                        GfxRGB c;
                        map->getRGB(line + std::size_t(x) * nComps, &c);
                        row[3 * x] = colToByte(c.r);
                        row[3 * x + 1] = colToByte(c.g);
                        row[3 * x + 2] = colToByte(c.b);
                    }
                }
                break;
            case ImageClass::Cmyk:
                if (map->useCMYKLine()) {
                    map->getCMYKLine(line, row, width);
                } else {
                    for (int x = 0; x < width; ++x) {
                        GfxCMYK c;
                        map->getCMYK(line + std::size_t(x) * 4, &c);
                        row[4 * x] = colToByte(c.c);
                        row[4 * x + 1] = colToByte(c.m);
                        row[4 * x + 2] = colToByte(c.y);
                        row[4 * x + 3] = colToByte(c.k);
                    }
                }
                break;
            }
        }
        image.close();
        picture_ = std::move(p);
    }

    std::int64_t maxPixels_;
    bool marked_ = false;
    bool seen_ = false;
    bool oversized_ = false;
    int turns_ = 0; // clockwise quarter turns from the stored picture to the page
    std::array<double, 2> box_{};
    Picture picture_;
};

// The page as pdftoppm -r 300 -cropbox draws it: same output device, same
// settings, white paper, so the pixels are the same.
Picture renderPage(PDFDoc& doc, int pageNumber, const ReadSource& source) {
    // The crop box at 300 dpi, with sides swapped for quarter-turned pages: a 612 × 792 point page
    // gives 2550 × 3300 pixels.
    Page* page = doc.getPage(pageNumber);
    double w = page->getCropWidth() * kRenderDpi / 72.0;
    double h = page->getCropHeight() * kRenderDpi / 72.0;
    if (page->getRotate() == 90 || page->getRotate() == 270)
        std::swap(w, h);
    // A non-finite, negative or absurd size gives an empty picture, which readPdfHere reports as
    // aborted.
    if (!std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0 || w > 1e9 || h > 1e9)
        return {};
    const auto width = std::int64_t(std::ceil(w)), height = std::int64_t(std::ceil(h));
    // An oversized page throws through throwTooLarge, while an oversized embedded picture only
    // aborts the read.
    if (!pictureSizeAllowed(source, width, height, PixelKind::Rgb24))
        throwTooLarge(width, height);
    SplashColor paper;
    paper[0] = paper[1] = paper[2] = 255;
    // Bitmap rows are padded to 4 bytes, so the copy below steps by getRowSize() and takes width ×
    // 3 bytes from each row.
    SplashOutputDev out(splashModeRGB8, 4, false, paper, true, splashThinLineDefault);
    out.setFontAntialias(true);
    out.setVectorAntialias(true);
    out.setEnableFreeType(true);
    out.startDoc(&doc);
    doc.displayPageSlice(&out, pageNumber, kRenderDpi, kRenderDpi, 0, false, false, false, 0, 0,
                         int(width), int(height));
    SplashBitmap* bitmap = out.getBitmap();
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return {};
    Picture p(bitmap->getWidth(), bitmap->getHeight(), PixelKind::Rgb24);
    for (int y = 0; y < p.height(); ++y)
        std::memcpy(p.mutableRow(y), bitmap->getDataPtr() + std::size_t(y) * bitmap->getRowSize(),
                    std::size_t(p.width()) * 3);
    p.dpiX = p.dpiY = kRenderDpi;
    return p;
}

ReadResult readPdfHere(const ReadSource& source, int pageIndex) {
    ReadResult result;
    result.aborted = true;
    // The counter is global, so it is reset here; errors from opening and from drawing both count.
    popplerErrors = 0;
    const std::unique_ptr<PDFDoc> doc = openDocument(source);
    if (!doc)
        return result;
    // pageCount is set before the index check, so an out-of-range request still reports how many
    // pages exist.
    result.pageCount = doc->getNumPages();
    if (pageIndex < 0 || pageIndex >= result.pageCount)
        return result;
    const int pageNumber = pageIndex + 1;
    if (!doc->getPage(pageNumber))
        return result;
    PictureProbe probe(source.maxPixels);
    // The probe pass at 72 dpi produces no pixels; it only watches each drawing operation.
    doc->displayPage(&probe, pageNumber, 72, 72, 0, false, false, false);
    if (probe.sawOversizedPicture())
        return result; // a forged size, or a picture too large to draw in reasonable time
    if (probe.isOnePicture())
        result.picture = probe.takePicture();
    else
        result.picture = renderPage(*doc, pageNumber, source);
    // A picture obtained despite poppler errors is kept, but the load is marked aborted.
    result.aborted = result.picture.isEmpty() || popplerErrors > 0;
    return result;
}

// A negative page count from poppler is reported as 0.
int countPdfPagesHere(const ReadSource& source) {
    const std::unique_ptr<PDFDoc> doc = openDocument(source);
    return doc ? std::max(doc->getNumPages(), 0) : 0;
}

} // namespace

// All poppler work happens inside readIsolated; only the ReadResult comes back.
ReadResult readPdf(const ReadSource& source, int page) {
    return readIsolated(&readPdfHere, source, page);
}

int countPdfPages(const ReadSource& source) {
    // Counting reuses the isolated read path: the lambda ignores its page argument and returns a
    // result carrying only pageCount.
    const ReadResult r = readIsolated(
        [](const ReadSource& s, int) {
            ReadResult count;
            count.pageCount = countPdfPagesHere(s);
            return count;
        },
        source, 0);
    return r.pageCount;
}

} // namespace qm
