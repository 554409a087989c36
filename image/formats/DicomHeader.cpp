/*
 * Finds the rows, columns, frame count, samples per pixel, bits allocated and palette flag that a
 * DICOM data set declares, without touching pixel data. `readDicomHeader` steps past the optional
 * preamble and walks the explicit little-endian group 0002 to find the transfer syntax. It
 * inflates a deflated data set, then guesses the byte order and whether VRs are implicit from the
 * data set's first bytes. `walkDataSet` drives a `Walker` over the elements, skipping values and
 * undefined-length sequences, and decodes only a few group 0028 values. ByteReader's zeros and
 * `overrun` flag past the end make truncated files end the walk instead of reading out of bounds.
 */
#include "image/formats/DicomHeader.h"

#include "image/formats/ByteReader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace qm {

namespace {

constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFF;
constexpr int kMaxDepth = 16;
constexpr std::uint16_t kItemGroup = 0xFFFE;
// Group FFFE tags mark items and the ends of items and sequences; these tags never carry a VR.
constexpr std::uint16_t kItem = 0xE000, kItemEnd = 0xE00D, kSequenceEnd = 0xE0DD;

struct Element {
    std::uint16_t group = 0, element = 0;
    char vr[2] = {0, 0};
    std::uint32_t length = 0;
};

// Value representations whose length takes four bytes in explicit syntaxes.
bool longLength(const char vr[2]) {
    static constexpr std::string_view kLong[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                                 "SV", "UC", "UN", "UR", "UT", "UV"};
    const std::string_view v(vr, 2);
    return std::find(std::begin(kLong), std::end(kLong), v) != std::end(kLong);
}

class Walker {
public:
    Walker(std::span<const std::uint8_t> bytes, std::size_t pos, bool implicit, bool big)
        : in_(bytes, pos), implicit_(implicit), big_(big) {}

    // The next element's tag and length; the reader then stands on its value.
    bool next(Element& e) {
        // Eight bytes is the smallest element header: a four-byte tag plus either a VR and a
        // 16-bit length, or a 32-bit length.
        if (in_.remaining() < 8)
            return false;
        e.group = u16();
        e.element = u16();
        if (e.group == kItemGroup || implicit_) {
            e.length = u32();
        } else {
            e.vr[0] = char(in_.u8());
            e.vr[1] = char(in_.u8());
            if (longLength(e.vr)) {
                // Long-length VRs keep two reserved bytes between the VR and the 32-bit length.
                in_.skip(2);
                e.length = u32();
            } else {
                e.length = u16();
            }
        }
        return !in_.overrun;
    }

    // Past the value of `e`: its length, or its items up to the end of a
    // sequence of undefined length.
    bool skipValue(const Element& e, int depth) {
        if (e.length != kUndefinedLength) {
            in_.skip(e.length);
            return !in_.overrun;
        }
        // Bounds recursion through nested undefined-length sequences at 16 levels.
        if (depth >= kMaxDepth)
            return false;
        Element item;
        while (next(item)) {
            if (item.group != kItemGroup)
                return false;
            if (item.element == kSequenceEnd)
                return true;
            if (item.element != kItem)
                return false;
            // An item of defined length is skipped whole; one of undefined length is walked
            // element by element up to its item end tag. If `next` fails there, the outer `next`
            // fails too and the loop ends.
            if (item.length != kUndefinedLength) {
                in_.skip(item.length);
                continue;
            }
            Element inner;
            while (next(inner) && !(inner.group == kItemGroup && inner.element == kItemEnd))
                if (!skipValue(inner, depth + 1))
                    return false;
        }
        // The data ran out before the sequence end tag.
        return false;
    }

    std::span<const std::uint8_t> value(const Element& e) {
        // A value of undefined length is taken as empty.
        return in_.take(e.length == kUndefinedLength ? 0 : e.length);
    }
    std::uint16_t u16() { return big_ ? in_.u16be() : in_.u16le(); }
    std::uint32_t u32() { return big_ ? in_.u32be() : in_.u32le(); }
    bool big() const { return big_; }
    std::size_t pos() const { return in_.pos(); }

private:
    ByteReader in_;
    bool implicit_, big_;
};

std::string_view text(std::span<const std::uint8_t> v) {
    std::string_view s(reinterpret_cast<const char*>(v.data()), v.size());
    // Text values are padded to an even length with a space or NUL, so "PALETTE COLOR " must be
    // trimmed to compare equal.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

int unsignedShort(std::span<const std::uint8_t> v, bool big) {
    const ByteReader in(v);
    // Reads zero when the value is shorter than two bytes.
    return big ? in.u16beAt(0) : in.u16leAt(0);
}

// The data set after the file meta group, inflated: enough of it to reach the
// image pixel group, never more than a few megabytes.
std::vector<std::uint8_t> inflateStart(std::span<const std::uint8_t> deflated) {
    constexpr std::size_t kMaxInflated = std::size_t(4) << 20;
    // Output is sized at 16 times the input plus 4096, capped at 4 MiB; e.g. 102,400 deflated
    // bytes give 1,642,496.
    std::vector<std::uint8_t> out(std::min(kMaxInflated, deflated.size() * 16 + 4096));
    z_stream z{};
    // Negative window bits select raw deflate with no zlib header.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    z.next_in = const_cast<Bytef*>(deflated.data());
    z.avail_in = uInt(std::min<std::size_t>(deflated.size(), 0x7FFFFFFF));
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // One call whose result code is ignored: whatever inflated before the buffer filled or the
    // stream failed is kept and walked.
    inflate(&z, Z_SYNC_FLUSH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

std::optional<DicomDeclared> walkDataSet(std::span<const std::uint8_t> bytes, std::size_t pos,
                                         bool implicit, bool big) {
    Walker w(bytes, pos, implicit, big);
    DicomDeclared d;
    Element e;
    // Elements come in ascending tag order, so the walk stops at the first group past 0028.
    while (w.next(e) && e.group <= 0x0028) {
        if (e.group != 0x0028 || e.length == kUndefinedLength) {
            if (!w.skipValue(e, 0))
                break;
            continue;
        }
        const std::span<const std::uint8_t> v = w.value(e);
        switch (e.element) {
        case 0x0002:
            d.samplesPerPixel = unsignedShort(v, big);
            break;
        case 0x0004:
            d.palette = text(v) == "PALETTE COLOR";
            break;
        case 0x0008: {
            const std::string_view s = text(v);
            std::int64_t frames = 0;
            // An unparsable or negative count leaves a value below one, which `max` raises to 1.
            std::from_chars(s.data(), s.data() + s.size(), frames);
            d.frames = std::max<std::int64_t>(frames, 1);
            break;
        }
        case 0x0010:
            d.rows = unsignedShort(v, big);
            break;
        case 0x0011:
            d.columns = unsignedShort(v, big);
            break;
        case 0x0100:
            d.bitsAllocated = unsignedShort(v, big);
            break;
        default:
            break;
        }
    }
    if (d.rows <= 0 || d.columns <= 0)
        return std::nullopt;
    return d;
}

bool upper(std::uint8_t c) {
    return c >= 'A' && c <= 'Z';
}

} // namespace

std::optional<DicomDeclared> readDicomHeader(std::span<const std::uint8_t> bytes) {
    std::size_t pos = 0;
    // A 128-byte preamble followed by "DICM"; without it the file is read from its first byte.
    if (bytes.size() >= 132 && std::memcmp(bytes.data() + 128, "DICM", 4) == 0)
        pos = 132;
    // The file meta group is explicit little-endian; its transfer syntax
    // tells how the data set after it is written.
    std::string_view syntax;
    bool meta = false;
    {
        Walker w(bytes, pos, false, false);
        Element e;
        std::size_t end = pos;
        while (w.next(e) && e.group == 0x0002) {
            meta = true;
            if (e.element == 0x0010)
                syntax = text(w.value(e));
            else if (!w.skipValue(e, 0))
                break;
            // `end` follows the last meta element fully passed, so a failed skip leaves `pos`
            // before the bad element.
            end = w.pos();
        }
        if (meta)
            pos = end;
    }
    // Some writers store an implicit data set under an explicit syntax (as
    // GDCM does, the bytes decide); a bare data set tells its byte order too.
    std::vector<std::uint8_t> inflated;
    std::span<const std::uint8_t> dataSet = bytes.subspan(std::min(pos, bytes.size()));
    // The deflated explicit little-endian syntax: the data set after the meta group is raw
    // deflate.
    if (syntax == "1.2.840.10008.1.2.1.99") {
        inflated = inflateStart(dataSet);
        dataSet = inflated;
    }
    if (dataSet.size() < 8)
        return std::nullopt;
    // Without a meta group, the first tag's group decides: group 0008 reads 08 00 little-endian
    // but 00 08 big-endian.
    const bool big = meta ? syntax == "1.2.840.10008.1.2.2" : dataSet[0] == 0 && dataSet[1] != 0;
    // In explicit syntaxes bytes 4 and 5 hold a VR of two capital letters such as "UL"; otherwise
    // they are length bytes.
    const bool implicit = !(upper(dataSet[4]) && upper(dataSet[5]));
    return walkDataSet(dataSet, 0, implicit, big);
}

} // namespace qm
