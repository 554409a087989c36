#pragma once
// Reference decodes for reader tests: ImageMagick decodes the same file at
// test time, both sides are brought to one 16-bit sample layout and compared.

#include "image/Picture.h"
#include "image/formats/FormatTable.h"
#include "image/formats/LoadOperation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::test {

// One image of a PAM or PNM stream, samples as stored (any maxval).
struct PamImage {
    int width = 0, height = 0, depth = 0, maxval = 0;
    std::string tuple; // PAM tuple type; PNM files get BLACKANDWHITE, GRAYSCALE or RGB
    std::vector<std::uint16_t> samples; // width x height x depth; BLACKANDWHITE: 1 = white
};

// Parses consecutive PAM/PNM images (P1..P7) until the bytes run out.
// Returns nothing when the stream is malformed.
std::optional<std::vector<PamImage>> parsePamStream(std::string_view bytes);

// Every image brought to 16 bits per sample, in one of two colour models:
// RGBA (gray repeated) or CMYKA. Alpha is 65535 where the image has none.
struct Raster {
    int width = 0, height = 0;
    bool cmyk = false;
    std::vector<std::uint16_t> samples; // width x height x 5 (CMYKA) or x 4 (RGBA)
    int channels() const { return cmyk ? 5 : 4; }
};
std::optional<Raster> toRaster(const PamImage& image);

// Our picture in the same form, through the PAM writer (so it is tested too).
Raster rasterOf(const Picture& picture);

// Runs a program (no shell) and collects its standard output and exit status
// (-1 when it could not be started or did not exit normally).
struct RunResult {
    int status = -1;
    std::string out;
};
RunResult runProgram(const std::vector<std::string>& argv);

// Its standard output, or nothing when it cannot be started or exits non-zero.
std::optional<std::string> runCapture(const std::vector<std::string>& argv);

// ImageMagick's decode of a file: page `page` of it, or with coalesce every
// frame composed as an animation shows it. Nothing when ImageMagick fails.
std::optional<std::vector<Raster>> imageMagickDecode(const std::string& file, int page,
                                                     bool coalesce = false);

struct Tolerance {
    int colour = 0;  // largest allowed difference per colour sample, 16-bit units
    int alpha = 128; // our alpha plane is 8 bits: half a step of rounding
    // Pixels transparent on our side are not compared (ImageMagick paints a
    // GIF's background colour where an animation shows nothing).
    bool skipOurTransparent = false;
};

// Empty when the rasters match within the tolerance; otherwise a short text
// naming the first difference. Colour is not compared where both are fully
// transparent.
std::string compareRasters(const Raster& ours, const Raster& reference, Tolerance tolerance);

// Loads a file as the application does; a file whose extension no format row
// lists (PAM's .pam, .pnm) goes straight to the reader of `format` instead.
LoadOutcome loadForTest(const std::string& file, int page, FormatId format);
int countPagesForTest(const std::string& file, FormatId format);

// The test data folder for image formats.
std::string formatsDataDir();

// Every file below formatsDataDir()/sub whose extension (lower case, with
// ".") is in `extensions`, as paths relative to formatsDataDir(), sorted.
std::vector<std::string> dataFiles(std::string_view sub,
                                   const std::vector<std::string>& extensions);

// What ImageMagick's identify said of a data file when the data was gathered
// (inventory.tsv): "ok", "ok+warnings", "identify-failed", or empty.
std::string identifyStatus(std::string_view relativePath);

// A gtest-safe name for a data file path.
std::string testNameFor(std::string_view relativePath);

} // namespace qm::test

// Pixels as 8-bit RGBA, the common ground for comparing a picture with
// ImageMagick's decode or with a PNG its file's authors made of it.
namespace qm::testing {

struct Rgba {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // 4 bytes a pixel, rows top first
};

Rgba toRgba(const Picture& picture);

// ImageMagick's decode of frame `frame` of a file as 8-bit sRGB with alpha;
// empty when it cannot read it.
Rgba decodeWithImageMagick(const std::string& file, int frame = 0);

// Largest difference of any channel; colour is ignored where both are fully
// transparent. -1 when the sizes differ.
int largestDifference(const Rgba& a, const Rgba& b);

struct Difference {
    int maxDiff = 0;
    double meanDiff = 0;
};

// Colour difference over pixels that are not fully transparent in both, and
// alpha difference everywhere.
Difference compare(const Rgba& a, const Rgba& b);

} // namespace qm::testing
