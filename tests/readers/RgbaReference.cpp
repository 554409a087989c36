/*
 * Turns pictures and external decodes into one 8-bit RGBA form and measures how far two such forms
 * differ. toRgba converts each row to RGB24 through a reused row buffer, then adds alpha or an
 * opaque 255. decodeWithImageMagick runs one command for the size and a second for the raw RGBA
 * bytes. The result is empty when either command fails or the byte count does not match the size.
 */
#include "RgbaReference.h"

#include "image/Convert.h"

#include <cstdio>
#include <cstdlib>

namespace qm::testing {

Rgba toRgba(const Picture& p) {
    Rgba out{p.width(), p.height(),
             std::vector<std::uint8_t>(std::size_t(p.width()) * p.height() * 4)};
    // One row buffer of width*3 bytes is reused for every row.
    std::vector<std::uint8_t> row(std::size_t(p.width()) * 3);
    for (int y = 0; y < p.height(); ++y) {
        convertRowToRgb24(p, y, 0, p.width(), row.data());
        std::uint8_t* o = out.pixels.data() + std::size_t(y) * p.width() * 4;
        for (int x = 0; x < p.width(); ++x) {
            o[x * 4] = row[std::size_t(x) * 3];
            o[x * 4 + 1] = row[std::size_t(x) * 3 + 1];
            o[x * 4 + 2] = row[std::size_t(x) * 3 + 2];
            // Without an alpha plane every pixel is fully opaque.
            o[x * 4 + 3] = p.hasAlpha() ? p.alphaRow(y)[x] : 255;
        }
    }
    return out;
}

Rgba decodeWithImageMagick(const std::string& file, int frame) {
    Rgba out;
    // The bracket suffix selects the frame in ImageMagick's file syntax, and the single quotes
    // keep the shell from splitting the path.
    const std::string quoted = "'" + file + "[" + std::to_string(frame) + "]'";
    FILE* pipe = popen(("identify -format '%w %h\\n' " + quoted + " 2>/dev/null").c_str(), "r");
    // Without two numbers there is no size to check the pixel bytes against, so the decode gives
    // up.
    if (!pipe || std::fscanf(pipe, "%d %d", &out.width, &out.height) != 2) {
        if (pipe)
            pclose(pipe);
        return {};
    }
    pclose(pipe);
    pipe = popen(("convert " + quoted + " -depth 8 rgba:- 2>/dev/null").c_str(), "r");
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.pixels.insert(out.pixels.end(), buf, buf + n);
    pclose(pipe);
    // A short or overlong stream is refused, so a partial decode never compares as a picture. For
    // example, 5 x 3 needs exactly 60 bytes.
    if (out.pixels.size() != std::size_t(out.width) * out.height * 4)
        return {};
    return out;
}

int largestDifference(const Rgba& a, const Rgba& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return -1;
    int largest = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        // Where both alphas are 0 the colour channels may hold anything, so that pixel is skipped
        // entirely.
        if (a.pixels[i + 3] == 0 && b.pixels[i + 3] == 0)
            continue;
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])));
    }
    return largest;
}

} // namespace qm::testing
