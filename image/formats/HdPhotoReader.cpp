// Microsoft HD Photo (JPEG XR) through jxrlib, converted to 24-bit RGB (with
// alpha when the file has it).
#include "image/formats/ByteReader.h"
#include "image/formats/IsolatedRead.h"
#include "image/formats/Readers.h"

#include <jxrlib/JXRGlue.h>

#include <cstring>
#include <vector>

namespace qm {

namespace {

// The library's objects, released on every way out.
struct Session {
    PKCodecFactory* factory = nullptr;
    struct WMPStream* stream = nullptr;
    PKImageDecode* decoder = nullptr;
    PKFormatConverter* converter = nullptr;
    ~Session() {
        if (converter)
            converter->Release(&converter);
        if (decoder)
            decoder->Release(&decoder); // also closes the stream it was given
        else if (stream)
            stream->Close(&stream);
        if (factory)
            factory->Release(&factory);
    }
};

bool hasAlpha(const PKPixelFormatGUID& format) {
    PKPixelInfo info{};
    info.pGUIDPixFmt = &format;
    return PixelFormatLookup(&info, LOOKUP_FORWARD) == WMP_errSuccess &&
           (info.grBit & PK_pixfmtHasAlpha);
}

// What the file's directory says: the picture's size and where its coded
// picture lies.
struct Directory {
    std::int64_t width = 0, height = 0;
    std::uint64_t codedOffset = 0, codedBytes = 0;
};

Directory readDirectory(std::span<const std::uint8_t> bytes) {
    constexpr std::uint16_t kWidth = 0xBC80, kHeight = 0xBC81, kOffset = 0xBCC0, kCount = 0xBCC1;
    constexpr std::uint16_t kShort = 3;
    Directory d;
    ByteReader in(bytes, 4);
    in.seek(in.u32le());
    const std::uint32_t entries = in.u16le();
    for (std::uint32_t i = 0; i < entries && in.remaining() >= 12; ++i) {
        const std::uint16_t tag = in.u16le(), type = in.u16le();
        in.skip(4); // count
        const std::size_t at = in.pos();
        const std::uint32_t value = type == kShort ? in.u16le() : in.u32le();
        in.seek(at + 4);
        if (tag == kWidth)
            d.width = value;
        else if (tag == kHeight)
            d.height = value;
        else if (tag == kOffset)
            d.codedOffset = value;
        else if (tag == kCount)
            d.codedBytes = value;
    }
    return d;
}

// True when the file holds all the coded picture its directory announces
// (jxrlib itself decodes a cut file without a word).
bool codedPictureComplete(std::span<const std::uint8_t> bytes) {
    const Directory d = readDirectory(bytes);
    return d.codedOffset > 0 && d.codedBytes > 0 && d.codedOffset + d.codedBytes <= bytes.size();
}

ReadResult readHere(const ReadSource& source, int) {
    ReadResult result;
    result.aborted = true;
    if (source.bytes.size() < 8)
        return result;
    // jxrlib reads through a writable pointer but does not write.
    std::vector<std::uint8_t> bytes(source.bytes.begin(), source.bytes.end());
    Session s;
    if (PKCreateCodecFactory(&s.factory, WMP_SDK_VERSION) < 0 ||
        CreateWS_Memory(&s.stream, bytes.data(), bytes.size()) < 0 ||
        PKImageDecode_Create_WMP(&s.decoder) < 0)
        return result;
    if (s.decoder->Initialize(s.decoder, s.stream) < 0)
        return result;
    s.stream = nullptr; // the decoder owns it now
    I32 width = 0, height = 0;
    s.decoder->GetSize(s.decoder, &width, &height);
    PKPixelFormatGUID format;
    s.decoder->GetPixelFormat(s.decoder, &format);
    const bool alpha = hasAlpha(format);
    if (!pictureSizeAllowed(source, width, height, PixelKind::Rgbx32))
        return result;
    if (s.factory->CreateFormatConverter(&s.converter) < 0 ||
        s.converter->Initialize(s.converter, s.decoder, nullptr,
                                alpha ? GUID_PKPixelFormat32bppRGBA : GUID_PKPixelFormat24bppRGB) <
            0)
        return result;
    const int channels = alpha ? 4 : 3;
    const std::size_t rowBytes = ((std::size_t(width) * channels + 3) / 4) * 4;
    std::vector<std::uint8_t> pixels(rowBytes * std::size_t(height));
    PKRect rect{0, 0, width, height};
    if (s.converter->Copy(s.converter, &rect, pixels.data(), U32(rowBytes)) < 0)
        return result;
    Picture picture(width, height, PixelKind::Rgb24);
    if (alpha)
        picture.addAlpha();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = pixels.data() + rowBytes * std::size_t(y);
        std::uint8_t* out = picture.mutableRow(y);
        if (!alpha) {
            std::memcpy(out, src, std::size_t(width) * 3);
            continue;
        }
        std::uint8_t* a = picture.mutableAlphaRow(y);
        for (int x = 0; x < width; ++x) {
            std::memcpy(out + x * 3, src + x * 4, 3);
            a[x] = src[x * 4 + 3];
        }
    }
    Float dpiX = 0, dpiY = 0;
    s.decoder->GetResolution(s.decoder, &dpiX, &dpiY);
    picture.dpiX = dpiX;
    picture.dpiY = dpiY;
    result.picture = std::move(picture);
    result.aborted = !codedPictureComplete(source.bytes);
    return result;
}

// jxrlib's working buffers, the converted rows and the picture with its alpha
// plane, and the copy of the file it reads.
constexpr DecodeCost kJxrCost{std::uint64_t(32) << 20, 4, 0, 24};

} // namespace

// jxrlib is not hardened against damaged files: decode in a child process
// whose memory is bounded by what the declared picture needs.
ReadResult readHdPhoto(const ReadSource& source, int page) {
    const Directory d = readDirectory(source.bytes);
    std::optional<DeclaredPicture> declared;
    if (d.width > 0 && d.height > 0)
        declared = DeclaredPicture{d.width, d.height, 1, 0};
    return readIsolated(&readHere, source, page, {isolatedMemoryBound(source, declared, kJxrCost)});
}

} // namespace qm
