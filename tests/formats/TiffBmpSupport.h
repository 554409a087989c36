// Shared bits of the TIFF and BMP reader tests: their data files and a reader
// run on bytes. Both compare in 8-bit sRGB against ImageMagick (Reference.h),
// so that CMYK and Lab files are judged by how they look.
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

inline ReadResult readWith(ReadFn read, const std::vector<std::uint8_t>& bytes, int page = 0) {
    return read(ReadSource{std::span<const std::uint8_t>(bytes.data(), bytes.size()), {}}, page);
}

} // namespace qm::testing
