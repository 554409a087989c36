// `info`: what the application would see when it opens the file.
#include "cli/Command.h"

#include "image/PixelKind.h"
#include "image/formats/FormatTable.h"
#include "image/formats/LoadOperation.h"

#include <ostream>

namespace qm::cli {

// The keys are listed in the order runInfo prints them.
const std::string_view kInfoHelp =
    "Loads page N (0 = first, the default) of FILE the way the application does: the\n"
    "extension picks the format. Prints one \"key: value\" line each:\n"
    "  format   the format table's description, or \"none\" for an extension no row lists\n"
    "  kind     the pixel kind kept from the file (bw1, palette8, gray8, gray16, rgb24,\n"
    "           grayfloat32, cmyk32, rgb48, cielab24, rgbx32; none without a picture)\n"
    "  width, height   in pixels (0 without a picture)\n"
    "  alpha    yes when the picture has an alpha plane\n"
    "  pages    pages or frames in the file\n"
    "  aborted  yes when no complete picture was decoded\n"
    "Exit status 3 when the picture is incomplete, 1 with the error on stderr when the\n"
    "file cannot be opened.\n";

// Prints every key even when nothing was decoded, so scripts can always read the same seven lines.
int runInfo(std::span<const std::string> args, const Streams& io) {
    PictureArgs a;
    if (!parsePictureArgs(args, false, a, io))
        return kUsage;
    const LoadOutcome outcome = loadPictureFile(a.file, a.page);
    // When there is no picture, a default Picture supplies the kind, size and alpha fields; the
    // help lists none, 0 and no for that case.
    const Picture empty;
    const Picture& p = outcome.picture ? *outcome.picture : empty;
    // format is empty for an extension the table does not list. The page count comes from a
    // separate count of the whole file, independent of --page.
    io.out << "format: " << (outcome.format ? formatRow(*outcome.format).description : "none")
           << "\nkind: " << pixelKindInfo(p.kind()).name << "\nwidth: " << p.width()
           << "\nheight: " << p.height() << "\nalpha: " << (p.hasAlpha() ? "yes" : "no")
           << "\npages: " << countPictureFilePages(a.file)
           << "\naborted: " << (outcome.aborted ? "yes" : "no") << "\n";
    // Only an aborted load gives 3; a clean load of a later page gives 0.
    return outcome.aborted ? kIncomplete : kOk;
}

} // namespace qm::cli
