// Bitmaps inside metafile records: device-independent bitmaps, decoded by the
// BMP reader behind a file header of their own.
#include "image/formats/metafile/Bitmap.h"

#include "base/Error.h"
#include "image/Convert.h"
#include "image/formats/ByteReader.h"
#include "image/formats/Readers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qm::metafile {

namespace {

// The size of a BITMAPINFO (header, masks and colour table); 0 when unusable.
std::size_t dibInfoSize(std::span<const std::uint8_t> dib) {
    // A 12-byte core header is followed by 3-byte colour entries, larger headers by 4-byte ones: a
    // 40-byte header of 8 bits and no colour count gives 40 + 256 x 4 = 1064, a 12-byte header of
    // 4 bits gives 12 + 16 x 3 = 60.
    const ByteReader in(dib);
    const std::uint32_t headerSize = in.u32leAt(0);
    if (headerSize == 12) {
        const int bits = in.u16leAt(10);
        return 12 + (bits <= 8 ? (std::size_t(1) << bits) * 3 : 0);
    }
    if (headerSize < 40 || headerSize > 124)
        return 0;
    const int bits = in.u16leAt(14);
    const std::uint32_t compression = in.u32leAt(16);
    // A colour count above 256 is capped, so a large count cannot push the bits past the info.
    std::size_t colours = std::min<std::uint32_t>(in.u32leAt(32), 256);
    if (colours == 0 && bits <= 8)
        colours = std::size_t(1) << bits;
    std::size_t masks = 0;
    // Only the 40-byte header keeps its masks after itself, 12 bytes for three or 16 for four;
    // larger headers hold them within headerSize.
    if (headerSize == 40 && (compression == 3 || compression == 6))
        masks = compression == 3 ? 12 : 16;
    return headerSize + masks + colours * 4;
}

} // namespace

Picture decodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                  std::int64_t maxPixels) {
    if (info.size() < 12)
        return {};
    // For a packed bitmap the info size is worked out from its header, and a size beyond the given
    // bytes is refused.
    if (bits.empty()) { // packed: the bits follow the info
        const std::size_t n = dibInfoSize(info);
        if (n == 0 || n > info.size())
            return {};
        bits = info.subspan(n);
        info = info.subspan(0, n);
    }
    // A 14-byte file header ('BM', total size, four zero bytes, offset of the bits) goes in front
    // so readBmp decodes a whole file; with 1064 bytes of info the bits start at 1078.
    std::vector<std::uint8_t> file(14 + info.size() + bits.size());
    const std::uint32_t size = std::uint32_t(file.size());
    const std::uint32_t offBits = std::uint32_t(14 + info.size());
    const std::uint8_t head[14] = {'B',
                                   'M',
                                   std::uint8_t(size),
                                   std::uint8_t(size >> 8),
                                   std::uint8_t(size >> 16),
                                   std::uint8_t(size >> 24),
                                   0,
                                   0,
                                   0,
                                   0,
                                   std::uint8_t(offBits),
                                   std::uint8_t(offBits >> 8),
                                   std::uint8_t(offBits >> 16),
                                   std::uint8_t(offBits >> 24)};
    std::memcpy(file.data(), head, 14);
    std::memcpy(file.data() + 14, info.data(), info.size());
    if (!bits.empty())
        std::memcpy(file.data() + offBits, bits.data(), bits.size());
    ReadResult r;
    try {
        // A decoding Error becomes an empty picture, as does any other failure here.
        r = readBmp(ReadSource{file, {}, maxPixels}, 0);
    } catch (const Error&) {
        return {};
    }
    if (r.picture.isEmpty())
        return {};
    Picture p = r.picture.kind() == PixelKind::Rgb24 ? r.picture : toRgb24(r.picture);
    // Alpha stays only if some pixel has a non-zero value; otherwise the whole bitmap would be
    // fully transparent.
    if (p.hasAlpha()) { // 32-bit bitmaps often leave the fourth byte at 0
        bool any = false;
        for (int y = 0; y < p.height() && !any; ++y)
            for (int x = 0; x < p.width() && !any; ++x)
                any = p.alphaRow(y)[x] != 0;
        if (!any)
            p.removeAlpha();
    }
    return p;
}

RectD dibSourceRect(std::span<const std::uint8_t> info, RectD src, const Picture& decoded) {
    const ByteReader in(info);
    const std::uint32_t headerSize = in.u32leAt(0);
    // Core headers count as bottom-up; otherwise a positive height at offset 8 means bottom-up.
    const bool bottomUp = headerSize == 12 || in.i32leAt(8) > 0;
    if (!bottomUp || decoded.isEmpty())
        return src;
    const double h = decoded.height();
    // The vertical edges are mirrored about the decoded height: with height 100, a source spanning
    // y 10 to 30 becomes 70 to 90.
    return {src.left, h - src.bottom, src.right, h - src.top};
}

} // namespace qm::metafile
