// Microsoft HD Photo (JPEG XR) through jxrlib, converted to 24-bit RGB (with
// alpha when the file has it).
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

// True when the file holds all the coded picture its directory announces
// (jxrlib itself decodes a cut file without a word).
bool codedPictureComplete(std::span<const std::uint8_t> bytes) {
    auto u16 = [&](std::size_t at) {
        return at + 2 <= bytes.size() ? std::uint32_t(bytes[at] | (bytes[at + 1] << 8)) : 0u;
    };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    const std::size_t ifd = u32(4);
    const std::uint32_t entries = u16(ifd);
    std::uint64_t offset = 0, count = 0;
    for (std::uint32_t i = 0; i < entries && ifd + 2 + (i + 1) * 12 <= bytes.size(); ++i) {
        const std::size_t e = ifd + 2 + i * 12;
        if (u16(e) == 0xBCC0)
            offset = u32(e + 8);
        else if (u16(e) == 0xBCC1)
            count = u32(e + 8);
    }
    return offset > 0 && count > 0 && offset + count <= bytes.size();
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

} // namespace

// jxrlib is not hardened against damaged files: decode in a child process.
ReadResult readHdPhoto(const ReadSource& source, int page) {
    return readIsolated(&readHere, source, page);
}

} // namespace qm
