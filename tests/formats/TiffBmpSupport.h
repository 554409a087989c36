// Shared bits of the TIFF and BMP reader tests: a comparison in 8-bit sRGB
// against ImageMagick (run at test time as an independent decoder), so that
// CMYK and Lab files are judged by how they look.
#pragma once

#include "image/Convert.h"
#include "image/Picture.h"
#include "image/formats/Reader.h"
#include "tests/formats/Reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qm::testing {

inline std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Data files of formats/<folder>/ with one of the extensions, relative to formats/.
inline std::vector<std::string> pictureFiles(const std::string& folder,
                                             const std::vector<std::string>& extensions) {
    return qm::test::dataFiles(folder, extensions);
}

inline std::string formatsPath(const std::string& relative) {
    return std::string(QM_TESTDATA) + "/formats/" + relative;
}

// A picture as 8-bit RGBA, the common ground for comparisons.
struct Rgba8 {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4
};

inline Rgba8 toRgba8(const Picture& picture) {
    Rgba8 out{picture.width(), picture.height(), {}};
    out.pixels.resize(std::size_t(out.width) * out.height * 4);
    std::vector<std::uint8_t> row(std::size_t(out.width) * 3);
    for (int y = 0; y < out.height; ++y) {
        convertRowToRgb24(picture, y, 0, out.width, row.data());
        std::uint8_t* o = out.pixels.data() + std::size_t(y) * out.width * 4;
        for (int x = 0; x < out.width; ++x) {
            o[x * 4 + 0] = row[x * 3 + 0];
            o[x * 4 + 1] = row[x * 3 + 1];
            o[x * 4 + 2] = row[x * 3 + 2];
            o[x * 4 + 3] = picture.hasAlpha() ? picture.alphaRow(y)[x] : 255;
        }
    }
    return out;
}

// `convert <args...>` without a shell; its standard output, or nothing on failure.
inline std::optional<std::string> convertTool(std::vector<std::string> args) {
    args.insert(args.begin(), "convert");
    return qm::test::runCapture(args);
}

// ImageMagick's decode of `file` (page `page`) as 8-bit sRGB with alpha; empty when it fails.
inline Rgba8 magickDecode(const std::string& file, int page) {
    Rgba8 out;
    const std::string input = file + "[" + std::to_string(page) + "]";
    const auto size = convertTool({input, "-format", "%w %h", "info:"});
    if (!size)
        return out;
    std::istringstream(*size) >> out.width >> out.height;
    const auto pixels = convertTool({input, "-colorspace", "sRGB", "-depth", "8", "rgba:-"});
    if (!pixels || pixels->size() != std::size_t(out.width) * out.height * 4)
        return {};
    out.pixels.assign(pixels->begin(), pixels->end());
    return out;
}

struct Difference {
    int maxDiff = 0;
    double meanDiff = 0;
};

// Colour difference over pixels that are not fully transparent in both, and
// alpha difference everywhere.
inline Difference compare(const Rgba8& a, const Rgba8& b) {
    Difference d;
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.pixels.size() && i + 3 < b.pixels.size(); i += 4) {
        const bool transparent = a.pixels[i + 3] == 0 && b.pixels[i + 3] == 0;
        for (int c = 0; c < 4; ++c) {
            if (transparent && c < 3)
                continue;
            const int diff = std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c]));
            d.maxDiff = std::max(d.maxDiff, diff);
            sum += diff;
            ++n;
        }
    }
    d.meanDiff = n ? sum / double(n) : 0;
    return d;
}

inline ReadResult readWith(ReadFn read, const std::vector<std::uint8_t>& bytes, int page = 0) {
    return read(ReadSource{std::span<const std::uint8_t>(bytes.data(), bytes.size()), {}}, page);
}

} // namespace qm::testing
