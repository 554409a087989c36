#pragma once

#include <cstdint>
#include <string>

// Hostile picture files, built in memory. Each returns the whole file.
namespace qm::test::hostile {

// Headers that claim a picture of width x height, with a few bytes of data.
std::string pngHeader(std::uint32_t width, std::uint32_t height, int depth = 8, int colour = 0);
std::string bmpHeader(std::int32_t width, std::int32_t height);
std::string tiffHeader(std::uint32_t width, std::uint32_t height);
std::string pnmHeader(std::uint32_t width, std::uint32_t height);
std::string tgaHeader(std::uint16_t width, std::uint16_t height);
std::string psdHeader(std::uint32_t width, std::uint32_t height);
std::string gifHeader(std::uint16_t width, std::uint16_t height);
std::string pcxHeader(std::uint16_t width, std::uint16_t height);
std::string wbmpHeader(std::uint32_t width, std::uint32_t height);
// A real JPEG with its frame header patched to width x height.
std::string jpegWithSize(const std::string& jpeg, std::uint16_t width, std::uint16_t height);

// Decompression bombs: an 8-bit grey picture of zeros, deflated.
std::string pngBomb(std::uint32_t width, std::uint32_t height);
// TIFF: every strip points at the same small deflated block of zeros.
std::string tiffBomb(std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip);

// Long page chains of 1 x 1 pages.
std::string tiffPages(std::uint32_t pages, bool loopBack = false);
std::string gifFrames(std::uint32_t frames);
std::string dcxPages(const std::string& pcx, std::uint32_t pages);

// A damaged copy of `seed`, the same for the same `mutation`: bits flipped
// anywhere or in the header, a word overwritten with a length-like value, the
// file cut short, or its head spliced onto the tail of `other`.
std::string mutated(const std::string& seed, const std::string& other, std::uint32_t mutation);

// PDF: a page of pageWidth x pageHeight points showing one 1-bit picture of
// width x height pixels (its data cut after one row).
std::string pdfPicturePage(std::uint32_t width, std::uint32_t height, double pageWidth,
                           double pageHeight);
// A page tree whose root lists the same page `pages` times and claims
// `claimed` pages; the page, pageSide points square, has a filled square.
std::string pdfPages(std::uint32_t pages, std::uint32_t claimed, double pageSide = 10);

} // namespace qm::test::hostile
