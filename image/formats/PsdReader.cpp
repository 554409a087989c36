// Photoshop PSD (and the large-document PSB variant): the merged composite
// picture that follows the layers, raw or run-length encoded.
#include "image/formats/ByteReader.h"
#include "image/formats/Readers.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace qm {

namespace {

// Values of the header's colour-mode field. A mode not listed here reaches the default case of the
// switch below, and the file is refused.
enum ColorMode {
    Bitmap = 0,
    Grayscale = 1,
    Indexed = 2,
    RGB = 3,
    CMYK = 4,
    Multichannel = 7,
    Duotone = 8,
    Lab = 9
};

// Unpacks one PackBits row; false when the data runs out or overflows the row.
bool unpackBits(std::span<const std::uint8_t> in, std::uint8_t* out, std::size_t size) {
    // i indexes the input and n counts bytes written. A header byte 0..127 copies the next h+1
    // bytes literally. A header byte -1..-127 repeats the next byte 1-h times (h = -3 gives 4
    // copies). A header of -128 is skipped as a no-op.
    std::size_t i = 0, n = 0;
    while (n < size && i < in.size()) {
        const int h = std::int8_t(in[i++]);
        if (h >= 0) {
            const std::size_t count = std::size_t(h) + 1;
            if (i + count > in.size() || n + count > size)
                return false;
            std::memcpy(out + n, in.data() + i, count);
            i += count;
            n += count;
        } else if (h != -128) {
            const std::size_t count = std::size_t(1 - h);
            if (i >= in.size() || n + count > size)
                return false;
            std::memset(out + n, in[i++], count);
            n += count;
        }
    }
    // Decoding stops once the row is full, even if input is left over. Input that ends early
    // leaves n short, so the result is false.
    return n == size;
}

} // namespace

// The page argument is ignored. Each early return below hands back this result with an empty
// picture and aborted still set; only the end of the function clears aborted, and only when every
// row was read.
ReadResult readPsd(const ReadSource& source, int) {
    ReadResult result;
    result.aborted = true;
    ByteReader in(source.bytes);
    if (in.u32be() != 0x38425053) // "8BPS"
        return result;
    // Version 1 is PSD and version 2 is PSB. PSB widens the layer-section lengths and the
    // run-length table entries from 2 or 4 bytes to 4 or 8.
    const int version = in.u16be();
    if (version != 1 && version != 2)
        return result;
    const bool psb = version == 2;
    // Skips the six reserved header bytes.
    in.skip(6);
    const int channels = in.u16be();
    const std::uint32_t height = in.u32be();
    const std::uint32_t width = in.u32be();
    const int depth = in.u16be();
    const int mode = in.u16be();
    // The overrun flag catches a header cut short; the checks after it bound the channel count and
    // refuse an empty picture.
    if (in.overrun || channels < 1 || channels > 99 || width == 0 || height == 0)
        return result;
    if (depth != 1 && depth != 8 && depth != 16 && depth != 32)
        return result;

    // The colour-mode data is skipped here but its offset is kept. An Indexed picture reads its
    // 768-byte palette from there later.
    const std::uint32_t modeDataLength = in.u32be();
    const std::size_t modeData = in.pos();
    in.skip(modeDataLength);
    // Image resources: only the transparent index of a palette picture matters here.
    const std::uint32_t resourcesLength = in.u32be();
    int transparentIndex = -1;
    {
        // This sub-reader is bounded to the resources section, clamped to the file size, so a
        // resource cannot be read past either end. Each block needs at least 12 bytes: signature
        // 4, id 2, name at least 2, size 4.
        ByteReader res(
            source.bytes.first(std::min(source.bytes.size(), in.pos() + resourcesLength)),
            in.pos());
        while (res.remaining() >= 12 && res.u32be() == 0x3842494D) { // "8BIM"
            const int id = res.u16be();
            const int nameLength = res.u8();
            // The name is a length byte plus characters, padded to an even total. Length 0 skips 1
            // pad byte; length 3 skips 3 bytes, since 1+3 is already even.
            res.skip(std::size_t(nameLength + ((nameLength + 1) % 2)));
            const std::uint32_t size = res.u32be();
            // Resource data is padded to an even size, so a 5-byte block advances 6 bytes.
            const std::size_t next = res.pos() + size + (size % 2);
            if (id == 1047 && size >= 2)
                transparentIndex = res.u16be();
            res.seek(next);
        }
    }
    // The main reader skips the whole section by its declared length, whatever the loop above
    // stopped on.
    in.skip(resourcesLength);
    // Layer and mask information. The layer count says whether the first extra
    // channel of the composite is its transparency: negative means it is, positive
    // means extra channels are saved selections. Without layers it is taken as
    // transparency, as other writers and readers of the format do.
    const std::uint64_t layerSectionLength =
        psb ? (std::uint64_t(in.u32be()) << 32) | in.u32be() : in.u32be();
    const std::size_t layerSection = in.pos();
    bool mergedAlpha = true;
    // The minimum is the layer-info length field (4 bytes, or 8 in PSB) plus the 2-byte layer
    // count. For example, 8 + 2 = 10 in PSB.
    if (layerSectionLength >= (psb ? 10u : 6u)) {
        ByteReader layers(source.bytes, layerSection);
        const std::uint64_t layerInfoLength =
            psb ? (std::uint64_t(layers.u32be()) << 32) | layers.u32be() : layers.u32be();
        // The layer count is a signed 16-bit value. When the info is shorter than 2 bytes,
        // mergedAlpha keeps its default of true.
        if (layerInfoLength >= 2)
            mergedAlpha = std::int16_t(layers.u16be()) < 0;
    }
    // A length larger than the file is refused before it is added to the offset. A seek that still
    // lands past the end is caught by the overrun check after the compression word.
    if (layerSectionLength > source.bytes.size())
        return result;
    in.seek(layerSection + std::size_t(layerSectionLength));
    // 0 is raw data and 1 is PackBits run-length data; any other method is refused.
    const int compression = in.u16be();
    if (in.overrun || compression > 1)
        return result;

    int colourChannels;
    PixelKind kind;
    // Grayscale and Duotone at depth 1 pass this switch but are refused just after it. RGB at 16
    // and 32 bits both become Rgb48; floats are scaled further down.
    switch (mode) {
    case Bitmap:
        colourChannels = 1;
        kind = PixelKind::Bw1;
        if (depth != 1)
            return result;
        break;
    case Grayscale:
    case Duotone:
        colourChannels = 1;
        kind = depth == 8    ? PixelKind::Gray8
               : depth == 16 ? PixelKind::Gray16
                             : PixelKind::GrayFloat32;
        break;
    case Indexed:
        colourChannels = 1;
        kind = PixelKind::Palette8;
        if (depth != 8 || modeDataLength < 768)
            return result;
        break;
    case RGB:
        colourChannels = 3;
        kind = depth == 8 ? PixelKind::Rgb24 : PixelKind::Rgb48;
        break;
    case CMYK:
        colourChannels = 4;
        kind = PixelKind::Cmyk32;
        break;
    case Multichannel:
        // One Multichannel channel reads as gray. Two to four channels fill the first CMYK
        // components. Channels past four are decoded only to keep the stream position.
        colourChannels = std::min(channels, 4);
        kind = colourChannels == 1 ? PixelKind::Gray8 : PixelKind::Cmyk32;
        break;
    case Lab:
        colourChannels = 3;
        kind = PixelKind::CieLab24;
        break;
    default:
        return result;
    }
    if (depth == 1 && mode != Bitmap)
        return result;
    if (channels < colourChannels)
        return result;
    // Bitmap and Multichannel pictures never get transparency. Otherwise it needs the first extra
    // channel and a layer count that allows it.
    const bool alpha =
        mergedAlpha && channels > colourChannels && mode != Bitmap && mode != Multichannel;
    const int usedChannels = colourChannels + (alpha ? 1 : 0);
    if (!pictureSizeAllowed(source, width, height, kind))
        return result;

    // Example: width 10 gives 2 bytes per row at depth 1 and 20 bytes at depth 16.
    const std::size_t rowBytes =
        depth == 1 ? (std::size_t(width) + 7) / 8 : std::size_t(width) * (depth / 8);
    // Where each channel's rows start: run-length data is preceded by a table
    // of byte counts for every row of every channel.
    std::vector<std::uint32_t> rowLengths;
    // The table holds one count per row of every channel, channel after channel. Three channels of
    // 100 rows give 300 entries: 600 bytes in PSD, 1200 in PSB.
    if (compression == 1) {
        const std::size_t rows = std::size_t(height) * channels;
        if (in.remaining() < rows * (psb ? 4 : 2))
            return result;
        rowLengths.resize(rows);
        for (auto& l : rowLengths)
            l = psb ? in.u32be() : in.u16be();
    } else if (in.remaining() < rowBytes) {
        return result;
    }

    Picture picture(int(width), int(height), kind);
    if (alpha)
        picture.addAlpha();
    if (kind == PixelKind::Palette8) {
        std::vector<Rgb> palette(256);
        // The palette is stored as three planes: 256 reds, then 256 greens, then 256 blues.
        const auto pal = source.bytes.subspan(modeData, 768);
        for (int i = 0; i < 256; ++i)
            palette[std::size_t(i)] = {pal[std::size_t(i)], pal[std::size_t(256 + i)],
                                       pal[std::size_t(512 + i)]};
        picture.setPalette(std::move(palette));
    }

    // This buffer is only filled for run-length rows. Raw rows are read in place from the file's
    // bytes.
    std::vector<std::uint8_t> row(rowBytes);
    std::size_t pos = in.pos();
    std::size_t lengthIndex = 0;
    bool complete = true;
    // Channels are stored one after another, each as all its rows. The first bad row ends both
    // loops and keeps the rows already written.
    for (int c = 0; c < channels && complete; ++c) {
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* data;
            if (compression == 1) {
                // lengthIndex walks the count table in the same channel-then-row order it was read
                // in.
                const std::size_t len = rowLengths[lengthIndex++];
                if (pos + len > source.bytes.size() ||
                    !unpackBits(source.bytes.subspan(pos, len), row.data(), rowBytes)) {
                    complete = false;
                    break;
                }
                pos += len;
                data = row.data();
            } else {
                if (pos + rowBytes > source.bytes.size()) {
                    complete = false;
                    break;
                }
                data = source.bytes.data() + pos;
                pos += rowBytes;
            }
            // Channels past the colour and transparency ones are still decoded, so damage in them
            // marks the result aborted, but their samples are dropped.
            if (c >= usedChannels)
                continue;
            const ByteReader samples(std::span(data, rowBytes));
            // Reads a big-endian 32-bit float at a byte offset into the row.
            auto floatAt = [&](std::size_t at) {
                return std::bit_cast<float>(samples.u32beAt(at));
            };
            // Transparency is the first channel after the colour ones. At 16 bits its high,
            // big-endian byte is used. A float is clamped to 0..1 and scaled, so 0.5 becomes 128.
            if (c == colourChannels) { // transparency of the merged picture
                std::uint8_t* a = picture.mutableAlphaRow(int(y));
                for (std::uint32_t x = 0; x < width; ++x)
                    a[x] =
                        depth == 8 ? data[x]
                        : depth == 16
                            ? data[x * 2]
                            : std::uint8_t(std::clamp(floatAt(x * 4), 0.0f, 1.0f) * 255.0f + 0.5f);
                continue;
            }
            std::uint8_t* out = picture.mutableRow(int(y));
            switch (kind) {
            // Every byte is inverted, padding bits in the last byte included.
            case PixelKind::Bw1: // PSD bitmaps store 1 for black
                for (std::size_t i = 0; i < rowBytes; ++i)
                    out[i] = std::uint8_t(~data[i]);
                break;
            case PixelKind::Gray8:
            case PixelKind::Palette8:
                std::memcpy(out, data, width);
                break;
            case PixelKind::Gray16:
                for (std::uint32_t x = 0; x < width; ++x)
                    reinterpret_cast<std::uint16_t*>(out)[x] = samples.u16beAt(x * 2);
                break;
            case PixelKind::GrayFloat32:
                for (std::uint32_t x = 0; x < width; ++x)
                    reinterpret_cast<float*>(out)[x] = floatAt(x * 4);
                break;
            case PixelKind::Rgb24:
                // Planar samples are interleaved into slot c of each pixel: x = 2, c = 1 writes
                // out[7].
                for (std::uint32_t x = 0; x < width; ++x)
                    out[x * 3 + c] = data[x];
                break;
            case PixelKind::Rgb48:
                for (std::uint32_t x = 0; x < width; ++x) {
                    std::uint16_t v;
                    if (depth == 16) {
                        v = samples.u16beAt(x * 2);
                    } else { // 32-bit float, 0 to 1
                        const float f = std::clamp(floatAt(x * 4), 0.0f, 1.0f);
                        v = std::uint16_t(f * 65535.0f + 0.5f);
                    }
                    reinterpret_cast<std::uint16_t*>(out)[x * 3 + std::uint32_t(c)] = v;
                }
                break;
            // At 16 bits only the high byte of each sample is kept.
            case PixelKind::Cmyk32: // stored as 255 = no ink
                for (std::uint32_t x = 0; x < width; ++x)
                    out[x * 4 + std::uint32_t(c)] =
                        std::uint8_t(255 - data[depth == 16 ? x * 2 : x]);
                break;
            case PixelKind::CieLab24:
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint8_t v = data[depth == 16 ? x * 2 : x];
                    // L is copied as stored. a and b drop their offset of 128: a stored 128
                    // becomes 0, and a stored 0 becomes 128, which is -128 read as signed.
                    out[x * 3 + std::uint32_t(c)] = c == 0 ? v : std::uint8_t(v - 128);
                }
                break;
            default:
                break;
            }
        }
    }
    // This pass runs after all rows are decoded, even when decoding stopped early. It marks each
    // pixel whose index equals the transparent one as fully transparent.
    if (kind == PixelKind::Palette8 && transparentIndex >= 0 && transparentIndex < 256) {
        picture.addAlpha();
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* p = picture.row(int(y));
            std::uint8_t* a = picture.mutableAlphaRow(int(y));
            for (std::uint32_t x = 0; x < width; ++x)
                a[x] = p[x] == transparentIndex ? 0 : 255;
        }
    }
    result.picture = std::move(picture);
    // The picture is returned even when rows are missing; aborted is set only when a row could not
    // be read.
    result.aborted = !complete;
    return result;
}

} // namespace qm
