// PaintBrush PCX and its multi-page container DCX.
#include "image/formats/ByteReader.h"
#include "image/formats/Readers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qm {

namespace {

constexpr std::uint32_t kDcxMagic = 0x3ADE68B1;
// Upper bound on the offset-table entries dcxOffsets reads, whatever the file holds.
constexpr int kMaxDcxPages = 1023;

// Expands the run-length stream into `out`; returns the bytes produced.
// Runs may cross scanline boundaries, so the stream is decoded as one.
std::size_t unpackRle(ByteReader& in, std::uint8_t* out, std::size_t size) {
    // A byte with both top bits set (0xC0 and up) is a run count of 0 to 63 for the next byte; any
    // other byte is a literal. Example: C3 7F writes three 0x7F bytes. A count byte of 0xC0
    // consumes its data byte and writes nothing. A run is clipped to the room left in out. A count
    // byte at the very end, with no data byte after it, stops decoding.
    std::size_t n = 0;
    while (n < size && !in.atEnd()) {
        std::uint8_t b = in.u8();
        if ((b & 0xC0) == 0xC0) {
            std::size_t count = b & 0x3F;
            if (in.atEnd())
                break;
            b = in.u8();
            count = std::min(count, size - n);
            std::memset(out + n, b, count);
            n += count;
        } else {
            out[n++] = b;
        }
    }
    return n;
}

// True only for exactly black followed by white; the caller passes the header entries in reverse
// order to detect white-then-black.
bool isBlackAndWhite(const Rgb& c0, const Rgb& c1) {
    return c0 == Rgb{0, 0, 0} && c1 == Rgb{255, 255, 255};
}

ReadResult readPcxAt(const ReadSource& source, std::span<const std::uint8_t> bytes) {
    ReadResult result;
    result.aborted = true;
    ByteReader in(bytes);
    // The header is 128 bytes long, and its first byte must be 0x0A.
    if (bytes.size() < 128 || in.u8() != 0x0A)
        return result;
    const int version = in.u8();
    const int encoding = in.u8();
    const int bpp = in.u8();
    // The coordinates are inclusive, so xmin 0 and xmax 639 give a width of 640.
    const int xmin = in.u16le(), ymin = in.u16le(), xmax = in.u16le(), ymax = in.u16le();
    const int hdpi = in.u16le(), vdpi = in.u16le();
    std::vector<Rgb> headerPalette(16);
    for (auto& c : headerPalette)
        c = {in.u8(), in.u8(), in.u8()};
    // The 16-entry header palette fills bytes 16 to 63 and byte 64 is reserved, so the plane count
    // is read at offset 65.
    in.seek(65);
    const int planes = in.u8();
    const int bytesPerLine = in.u16le();
    if (encoding > 1 || xmax < xmin || ymax < ymin || bytesPerLine == 0 || planes == 0)
        return result;
    const int width = xmax - xmin + 1;
    const int height = ymax - ymin + 1;
    // Each plane's scanline must hold width × bpp bits: width 100 needs 13 bytes at 1 bpp and 100
    // bytes at 8 bpp.
    if (std::int64_t(bytesPerLine) * 8 < std::int64_t(width) * bpp)
        return result;

    PixelKind kind;
    // One 1-bit plane is bilevel. One plane of 2, 4 or 8 bits, or up to four 1-bit planes, indexes
    // a palette. Three or four 8-bit planes are RGB, the fourth being alpha. One 24- or 32-bit
    // plane is interleaved RGB.
    if (planes == 1 && bpp == 1)
        kind = PixelKind::Bw1;
    else if ((planes == 1 && (bpp == 2 || bpp == 4 || bpp == 8)) || (bpp == 1 && planes <= 4))
        kind = PixelKind::Palette8;
    else if (bpp == 8 && (planes == 3 || planes == 4))
        kind = PixelKind::Rgb24;
    else if (planes == 1 && (bpp == 24 || bpp == 32))
        kind = PixelKind::Rgb24;
    else
        return result;

    // A 256-colour palette follows the pixels, behind a 0x0C marker.
    std::vector<Rgb> palette;
    bool paletteMissing = false;
    if (planes == 1 && bpp == 8) {
        // The palette is the last 769 bytes: the marker, then 256 × 3 entries. The file must also
        // hold the full 128-byte header ahead of them.
        if (bytes.size() >= 128 + 769 && bytes[bytes.size() - 769] == 0x0C) {
            ByteReader p(bytes, bytes.size() - 768);
            palette.resize(256);
            for (auto& c : palette)
                c = {p.u8(), p.u8(), p.u8()};
        } else {
            // No palette: shades of gray. Version 5 files always carry one, so
            // for them the end of the file is missing.
            kind = PixelKind::Gray8;
            paletteMissing = version >= 5;
        }
    } else if (kind == PixelKind::Palette8) {
        palette = headerPalette;
        // Before version 5, 2-bit files use this fixed four-colour palette instead of the
        // header's.
        if (planes == 1 && bpp == 2 && version < 5) {
            palette = {{0, 0, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 255}};
        }
        // Here bpp × planes is at most 4, so the palette has at most 16 entries. For example, two
        // 1-bit planes give 4 entries and four give 16.
        palette.resize(std::size_t(1) << (bpp * planes));
    }
    // One-bit pages are black and white whatever the header palette says
    // (writers often leave it unset or fill it with junk); only an explicit
    // white-then-black palette turns the bits round.
    bool invertBw = false;
    // Before version 5 the header palette is ignored, and bits are never inverted.
    if (kind == PixelKind::Bw1 && version >= 5)
        invertBw = isBlackAndWhite(headerPalette[1], headerPalette[0]);

    const std::size_t lineBytes = std::size_t(bytesPerLine) * planes;
    // Rows that the data can hold: RLE at best packs 63 bytes into two.
    const std::size_t dataBytes = bytes.size() - 128;
    // Caps the row count by what the data could hold, so a forged height cannot allocate a huge
    // picture. With RLE, 1000 data bytes and 80-byte lines give 1000*63/2/80+1 = 394 rows; raw
    // data gives one row per lineBytes.
    const std::size_t maxRows =
        encoding == 1 ? dataBytes * 63 / 2 / lineBytes + 1 : dataBytes / lineBytes;
    const int rows = int(std::min<std::size_t>(std::size_t(height), maxRows));
    if (rows <= 0 || !pictureSizeAllowed(source, width, rows, kind))
        return result;

    Picture picture(width, rows, kind);
    if (kind == PixelKind::Palette8)
        picture.setPalette(palette);
    // The fourth 8-bit plane becomes the alpha channel.
    if (planes == 4 && bpp == 8)
        picture.addAlpha();
    picture.dpiX = hdpi;
    picture.dpiY = vdpi;

    std::vector<std::uint8_t> line(lineBytes);
    // Pixel data begins right after the 128-byte header.
    in.seek(128);
    int y = 0;
    for (; y < rows; ++y) {
        std::size_t got;
        if (encoding == 1) {
            got = unpackRle(in, line.data(), lineBytes);
        } else {
            // got is however many bytes take returned; anything short of a full line ends decoding
            // below.
            const auto raw = in.take(lineBytes);
            std::memcpy(line.data(), raw.data(), raw.size());
            got = raw.size();
        }
        if (got < lineBytes)
            break;
        std::uint8_t* out = picture.mutableRow(y);
        if (kind == PixelKind::Bw1) {
            // Only the bytes covering width are copied, so padding at the end of each plane line
            // is ignored.
            std::memcpy(out, line.data(), std::size_t((width + 7) / 8));
            if (invertBw)
                for (int i = 0; i < (width + 7) / 8; ++i)
                    out[i] = std::uint8_t(~out[i]);
        } else if (kind == PixelKind::Gray8 || (kind == PixelKind::Palette8 && bpp == 8)) {
            std::memcpy(out, line.data(), std::size_t(width));
        } else if (kind == PixelKind::Palette8 && planes == 1) {
            // Pixels are packed most significant first. At 2 bpp there are four per byte, and
            // pixel 5 reads byte 1 at shift (4-1-1)*2 = 4.
            const int perByte = 8 / bpp;
            const int mask = (1 << bpp) - 1;
            for (int x = 0; x < width; ++x) {
                const int shift = (perByte - 1 - x % perByte) * bpp;
                out[x] = std::uint8_t((line[std::size_t(x / perByte)] >> shift) & mask);
            }
        } else if (kind == PixelKind::Palette8) { // bit planes
            // Plane p supplies bit p of the index, so a pixel set in planes 0 and 2 gets index 5.
            for (int x = 0; x < width; ++x) {
                int index = 0;
                for (int p = 0; p < planes; ++p)
                    if (line[std::size_t(p) * bytesPerLine + x / 8] & (0x80 >> (x & 7)))
                        index |= 1 << p;
                out[x] = std::uint8_t(index);
            }
        } else if (planes >= 3) {
            // The planes are whole scanlines one after another: red, green, blue, then alpha at
            // bytesPerLine*3.
            for (int x = 0; x < width; ++x) {
                out[x * 3 + 0] = line[std::size_t(x)];
                out[x * 3 + 1] = line[std::size_t(bytesPerLine) + x];
                out[x * 3 + 2] = line[std::size_t(bytesPerLine) * 2 + x];
            }
            if (planes == 4)
                std::memcpy(picture.mutableAlphaRow(y), line.data() + std::size_t(bytesPerLine) * 3,
                            std::size_t(width));
        } else { // one plane of interleaved samples, 24 or 32 bits
            // At 32 bpp only the first three bytes of each four-byte pixel are kept.
            const int step = bpp / 8;
            for (int x = 0; x < width; ++x)
                std::memcpy(out + x * 3, line.data() + std::size_t(x) * step, 3);
        }
    }
    // Rows lost to the maxRows cap or to short data count as incomplete, and so does a version-5
    // 8-bit file with no palette.
    result.aborted = y < height || paletteMissing;
    if (y == 0)
        return result;
    // picture was allocated for rows rows, so a smaller picture is built and the decoded rows,
    // palette and alpha are copied into it.
    if (y < rows) {
        // Keep the rows that were decoded.
        Picture part(width, y, kind);
        for (int r = 0; r < y; ++r)
            std::memcpy(part.mutableRow(r), picture.row(r), std::size_t(picture.stride()));
        part.setPalette(picture.palette());
        if (picture.hasAlpha()) {
            part.addAlpha();
            for (int r = 0; r < y; ++r)
                std::memcpy(part.mutableAlphaRow(r), picture.alphaRow(r), std::size_t(width));
        }
        part.dpiX = hdpi;
        part.dpiY = vdpi;
        picture = std::move(part);
    }
    result.picture = std::move(picture);
    return result;
}

// Reads the offsets after the header until a zero entry, an overrun, or kMaxDcxPages entries.
// Offsets past the end of the file are skipped, so the page count is the number of usable offsets.
std::vector<std::uint32_t> dcxOffsets(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint32_t> offsets;
    ByteReader in(bytes);
    if (in.u32le() != kDcxMagic)
        return offsets;
    for (int i = 0; i < kMaxDcxPages; ++i) {
        const std::uint32_t off = in.u32le();
        if (in.overrun || off == 0)
            break;
        if (off < bytes.size())
            offsets.push_back(off);
    }
    return offsets;
}

} // namespace

// PCX holds a single page, so the page index is ignored.
ReadResult readPcx(const ReadSource& source, int) {
    return readPcxAt(source, source.bytes);
}

ReadResult readDcx(const ReadSource& source, int page) {
    const auto offsets = dcxOffsets(source.bytes);
    // An out-of-range page still reports the page count, so callers learn how many pages exist.
    if (page < 0 || std::size_t(page) >= offsets.size()) {
        ReadResult r;
        r.aborted = true;
        r.pageCount = int(offsets.size());
        return r;
    }
    // A page ends where the next offset starts if that offset is larger; otherwise it runs to the
    // end of the file, so the span is never negative.
    const std::size_t start = offsets[std::size_t(page)];
    std::size_t end = source.bytes.size();
    if (std::size_t(page) + 1 < offsets.size() && offsets[std::size_t(page) + 1] > start)
        end = offsets[std::size_t(page) + 1];
    ReadResult r = readPcxAt(source, source.bytes.subspan(start, end - start));
    r.pageCount = int(offsets.size());
    return r;
}

int countDcxPages(const ReadSource& source) {
    return int(dcxOffsets(source.bytes).size());
}

} // namespace qm
