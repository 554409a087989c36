#pragma once

// Getting a page ready for the engine: square pixels at a readable size,
// upright, straight, dark text on an even light ground. Each step records
// its geometry so word boxes can be mapped back onto the handed-over picture.
#include <memory>

struct Pix;

namespace iev::plugin {

struct PixDeleter {
    void operator()(Pix* p) const;
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

PixPtr clonePix(Pix* p);

// How the prepared page lies over the region it came from.
struct PageGeometry {
    int regionX = 0, regionY = 0;          // region's place in the picture
    int regionWidth = 0, regionHeight = 0; // its size in picture pixels
    double scaleX = 1, scaleY = 1;         // scaled size / region size
    int scaledWidth = 0, scaledHeight = 0; // size after scaling
    int quarterTurns = 0;                  // clockwise quarter turns after scaling
    int padX = 0, padY = 0;                // white border added before the deskew
    int paddedWidth = 0, paddedHeight = 0; // size with that border
    double skewRadians = 0;                // clockwise turn about the padded page's centre

    // A box of the prepared page (right and bottom exclusive) as a box of the
    // picture, clipped to the region.
    void mapBack(int& left, int& top, int& right, int& bottom) const;
};

// Removes specks of one or two pixels from a black-and-white page when there
// are many of them (a fax, a dirty scan glass). Null when nothing changed.
PixPtr removeSpecks(Pix* pix);

// Scales so the pixels are square at the larger of the two resolutions and
// small type reaches about 300 dpi. Returns the picture to read (a new one
// only when scaled) and the resolution Tesseract is to be told.
PixPtr scaleForReading(Pix* pix, double dpiX, double dpiY, PageGeometry& geometry, int& dpi);

// Turns clockwise by quarter turns (0..3).
PixPtr turnQuarters(Pix* pix, int quarters, PageGeometry& geometry);

// Measures the page's skew (up to about 15 degrees) on its dark parts and
// turns it straight when the measure is sure; the ground brought in is white.
PixPtr straighten(Pix* pix, PageGeometry& geometry);

// What the light step found and did.
struct LightReport {
    bool inverted = false;   // light text on a dark ground, made dark on light
    bool normalized = false; // uneven or weak background evened out
    bool despeckled = false; // specks removed from a black-and-white page
};

// Makes the page dark text on an even light ground where it is not already:
// clean scans come back unchanged (the same picture, cloned).
PixPtr evenLight(Pix* pix, LightReport& report);

// The same, always evening out the ground (the fallback when the first
// reading was weak).
PixPtr evenLightForced(Pix* pix, LightReport& report);

} // namespace iev::plugin
