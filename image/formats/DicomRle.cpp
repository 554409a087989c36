/*
 * Decodes one frame of DICOM RLE in two passes. First it checks the header's segment count and
 * unpacks each PackBits segment into its own byte plane of width x height bytes. Then it
 * interleaves those planes into whole pixels, reversing the byte order inside each sample. Each
 * plane must be filled exactly, and any short or out-of-range segment makes the whole result
 * empty.
 */
#include "image/formats/DicomRle.h"

#include "image/formats/ByteReader.h"

#include <cstring>

namespace qm {

namespace {

// PackBits into exactly out.size() bytes; false when the data runs out first.
bool unpackBits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    std::size_t i = 0, o = 0;
    while (o < out.size()) {
        if (i >= in.size())
            return false;
        // The control byte is read as signed: 0..127 copies n + 1 literal bytes, -1..-127 repeats
        // the next byte 1 - n times, and -128 is skipped with nothing written.
        const int n = std::int8_t(in[i++]);
        if (n >= 0) {
            const std::size_t count = std::size_t(n) + 1;
            // Both checks subtract the positions from the sizes rather than adding count to them,
            // so they cannot overflow; i and o never pass their sizes.
            if (in.size() - i < count || out.size() - o < count)
                return false;
            std::memcpy(out.data() + o, in.data() + i, count);
            i += count;
            o += count;
        } else if (n != -128) {
            // For example, n = -3 gives count 4, which is four copies of the next byte.
            const std::size_t count = std::size_t(1 - n);
            if (i >= in.size() || out.size() - o < count)
                return false;
            std::memset(out.data() + o, in[i++], count);
            o += count;
        }
    }
    return true;
}

} // namespace

std::vector<std::uint8_t> decodeDicomRleFrame(std::span<const std::uint8_t> fragment, int width,
                                              int height, int samples, int bytesPerSample) {
    constexpr std::size_t kHeader = 64;
    const int segments = samples * bytesPerSample;
    const ByteReader header(fragment);
    // Fifteen is the most the header can hold: the count word plus fifteen offset words make 4 + 4
    // * 15 = 64 bytes.
    if (width <= 0 || height <= 0 || segments <= 0 || segments > 15 || fragment.size() < kHeader ||
        header.u32leAt(0) != std::uint32_t(segments))
        return {};
    const std::size_t plane = std::size_t(width) * std::size_t(height);
    std::vector<std::uint8_t> planes(plane * std::size_t(segments));
    for (int s = 0; s < segments; ++s) {
        const std::size_t begin = header.u32leAt(4 + 4 * std::size_t(s));
        const std::size_t end =
            s + 1 < segments ? header.u32leAt(8 + 4 * std::size_t(s)) : fragment.size();
        if (begin < kHeader || begin > end || end > fragment.size() ||
            !unpackBits(fragment.subspan(begin, end - begin),
                        std::span(planes).subspan(plane * std::size_t(s), plane)))
            return {};
    }
    // Segment s holds byte (bytesPerSample - 1 - s % bytesPerSample) of sample s / bytesPerSample.
    std::vector<std::uint8_t> pixels(planes.size());
    for (int s = 0; s < segments; ++s) {
        // With one sample of two bytes, segment 0 (the most significant byte) goes to byte 1 and
        // segment 1 goes to byte 0.
        const int sample = s / bytesPerSample, byte = bytesPerSample - 1 - s % bytesPerSample;
        const std::uint8_t* in = planes.data() + plane * std::size_t(s);
        std::uint8_t* out = pixels.data() + std::size_t(sample * bytesPerSample + byte);
        // Each pixel spans `segments` bytes, so consecutive values of one plane land that far
        // apart.
        const std::size_t step = std::size_t(segments);
        for (std::size_t i = 0; i < plane; ++i)
            out[i * step] = in[i];
    }
    return pixels;
}

} // namespace qm
