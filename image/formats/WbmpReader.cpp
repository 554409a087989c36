// Wireless Bitmap, type 0: uncompressed 1-bit rows, 1 = white.
#include "image/formats/ByteReader.h"
#include "image/formats/Readers.h"

#include <algorithm>
#include <cstring>

namespace qm {

namespace {
// Multi-byte unsigned integer: 7 bits per byte, high bit set on all but the last.
bool readUintVar(ByteReader& in, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t b = in.u8();
        if (in.overrun)
            return false;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}
} // namespace

ReadResult readWbmp(const ReadSource& source, int) {
    ReadResult result;
    result.aborted = true;
    ByteReader in(source.bytes);
    std::uint32_t type = 0, width = 0, height = 0;
    if (!readUintVar(in, type) || type != 0)
        return result;
    // Fixed header byte; extension headers (bit 7) are not used by type 0.
    if (in.u8() & 0x80)
        return result;
    if (!readUintVar(in, width) || !readUintVar(in, height) || width == 0 || height == 0)
        return result;
    const std::size_t rowBytes = (std::size_t(width) + 7) / 8;
    // Only the rows the file holds are made: a small file cannot claim a huge picture.
    const std::size_t rows = std::min<std::size_t>(height, in.remaining() / rowBytes);
    if (rows == 0 || !pictureSizeAllowed(source, width, std::int64_t(rows), PixelKind::Bw1))
        return result;
    Picture picture(int(width), int(rows), PixelKind::Bw1);
    for (std::size_t y = 0; y < rows; ++y) {
        const auto row = in.take(rowBytes);
        std::memcpy(picture.mutableRow(int(y)), row.data(), row.size());
    }
    const bool complete = rows == height;
    result.picture = std::move(picture);
    result.aborted = !complete;
    return result;
}

} // namespace qm
