// `decode`: a picture file to PAM, for comparing our readers with others.
#include "cli/Command.h"

#include "base/Error.h"
#include "image/Pam.h"
#include "image/formats/LoadOperation.h"

#include <ostream>

namespace qm::cli {

// Each table row matches a pixel kind the help names to the PAM tuple type and maxval it is
// written with.
const std::string_view kDecodeHelp =
    "Loads page N (0 = first, the default) of FILE the way the application does and\n"
    "writes the decoded picture to OUT as PAM (netpbm P7), keeping its precision:\n"
    "  1-bit black and white   BLACKANDWHITE, maxval 1 (1 = white)\n"
    "  8-bit gray              GRAYSCALE, maxval 255\n"
    "  16-bit gray             GRAYSCALE, maxval 65535\n"
    "  floating-point gray     GRAYSCALE, maxval 65535 (0.0 to 1.0, clamped)\n"
    "  palette                 RGB, maxval 255 (palette expanded)\n"
    "  24-bit RGB, RGBx        RGB, maxval 255\n"
    "  48-bit RGB              RGB, maxval 65535\n"
    "  CIELab                  RGB, maxval 255 (converted to sRGB)\n"
    "  CMYK                    CMYK, maxval 255 (0 = no ink)\n"
    "A picture with alpha gets the matching _ALPHA tuple type (1-bit with alpha becomes\n"
    "GRAYSCALE_ALPHA, maxval 255). Samples above 255 are big-endian.\n"
    "A partly decoded picture is still written; the exit status is then 3. Nothing is\n"
    "written when nothing could be decoded (exit status 3 as well).\n";

// Takes FILE, OUT and an optional --page. It loads the page as the application does and writes it
// as PAM. Exit status 2 means bad arguments, and 3 means nothing or only part of the picture was
// decoded.
int runDecode(std::span<const std::string> args, const Streams& io) {
    PictureArgs a;
    if (!parsePictureArgs(args, true, a, io))
        return kUsage;
    const LoadOutcome outcome = loadPictureFile(a.file, a.page);
    // With no picture, OUT is left untouched and the status is 3 rather than 1, since the file
    // itself was found.
    if (!outcome.picture) {
        io.err << "No picture could be decoded from \"" << fullPath(a.file) << "\"\n";
        return kIncomplete;
    }
    // The part that was decoded is written before the abort is reported, so a truncated file still
    // leaves a comparable result.
    writePamFile(*outcome.picture, a.output);
    if (outcome.aborted) {
        io.err << "The picture in \"" << fullPath(a.file)
               << "\" could not be fully decoded; the decoded part was written\n";
        return kIncomplete;
    }
    return kOk;
}

} // namespace qm::cli
