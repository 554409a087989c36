// JPEG 2000 files (JP2) and code streams (J2K, JPC, J2C) through OpenJPEG.
#include "image/formats/ByteReader.h"
#include "image/formats/IsolatedRead.h"
#include "image/formats/Readers.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace qm {

namespace {

struct MemoryStream {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
};

OPJ_SIZE_T readFn(void* buffer, OPJ_SIZE_T size, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    if (s->pos >= s->bytes.size())
        return OPJ_SIZE_T(-1);
    const std::size_t n = std::min<std::size_t>(size, s->bytes.size() - s->pos);
    std::memcpy(buffer, s->bytes.data() + s->pos, n);
    s->pos += n;
    return n;
}

OPJ_OFF_T skipFn(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    if (n < 0) {
        const std::size_t back = std::min<std::size_t>(std::size_t(-n), s->pos);
        s->pos -= back;
        return -OPJ_OFF_T(back);
    }
    const std::size_t ahead =
        std::min<std::size_t>(std::size_t(n), s->bytes.size() - std::min(s->pos, s->bytes.size()));
    s->pos += ahead;
    return OPJ_OFF_T(ahead);
}

OPJ_BOOL seekFn(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    if (n < 0 || std::size_t(n) > s->bytes.size())
        return OPJ_FALSE;
    s->pos = std::size_t(n);
    return OPJ_TRUE;
}

// Anything OpenJPEG says about a short or damaged stream marks the load as cut.
struct Messages {
    bool damaged = false;
};

void warningFn(const char* msg, void* user) {
    static constexpr const char* kSignsOfDamage[] = {
        "runcat", "too short", "not enough", "inconsistent", "stream length", "End of codestream"};
    const std::string m = msg ? msg : "";
    for (const char* sign : kSignsOfDamage)
        if (m.find(sign) != std::string::npos)
            static_cast<Messages*>(user)->damaged = true;
}

void errorFn(const char*, void* user) {
    static_cast<Messages*>(user)->damaged = true;
}
void quietFn(const char*, void*) {}

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// The sample of component c at picture pixel (x, y) of the grid that starts
// at (x0, y0), upsampled, unsigned.
inline int sampleAt(const opj_image_comp_t& c, int x0, int y0, int x, int y) {
    const int cx = std::clamp<int>((x0 + x) / int(c.dx) - int(c.x0), 0, int(c.w) - 1);
    const int cy = std::clamp<int>((y0 + y) / int(c.dy) - int(c.y0), 0, int(c.h) - 1);
    int v = c.data[std::size_t(cy) * c.w + cx];
    if (c.sgnd)
        v += 1 << (c.prec - 1);
    return std::clamp(v, 0, (1 << c.prec) - 1);
}

ReadResult readJpeg2000(const ReadSource& source, OPJ_CODEC_FORMAT format) {
    ReadResult result;
    result.aborted = true;
    MemoryStream mem{source.bytes, 0};
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_default_create(OPJ_TRUE));
    if (!stream)
        return result;
    opj_stream_set_user_data(stream.get(), &mem, nullptr);
    opj_stream_set_user_data_length(stream.get(), source.bytes.size());
    opj_stream_set_read_function(stream.get(), readFn);
    opj_stream_set_skip_function(stream.get(), skipFn);
    opj_stream_set_seek_function(stream.get(), seekFn);

    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(format));
    Messages messages;
    opj_set_info_handler(codec.get(), quietFn, nullptr);
    opj_set_warning_handler(codec.get(), warningFn, &messages);
    opj_set_error_handler(codec.get(), errorFn, &messages);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.get(), &params))
        return result;
    // Decode what a truncated stream holds instead of refusing it.
    opj_decoder_set_strict_mode(codec.get(), OPJ_FALSE);

    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw) || !raw)
        return result;
    std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
    {
        const std::int64_t w = std::int64_t(image->x1) - image->x0;
        const std::int64_t h = std::int64_t(image->y1) - image->y0;
        // Check the size before OpenJPEG allocates the component planes.
        if (w <= 0 || h <= 0 || image->numcomps < 1 ||
            !pictureSizeAllowed(source, w, h, PixelKind::Rgb48))
            return result;
        // Only the first four components are shown; OpenJPEG decodes each
        // component at full size as 32-bit samples, so keep that within 2 GiB.
        const OPJ_UINT32 used = std::min<OPJ_UINT32>(image->numcomps, 4);
        if (std::uint64_t(w) * std::uint64_t(h) * used * 4 > (std::uint64_t(1) << 31))
            return result;
        if (image->numcomps > used) {
            const OPJ_UINT32 first[] = {0, 1, 2, 3};
            if (!opj_set_decoded_components(codec.get(), used, first, OPJ_FALSE))
                return result;
        }
    }

    const bool decoded = opj_decode(codec.get(), stream.get(), image.get()) &&
                         opj_end_decompress(codec.get(), stream.get());
    // Decoding may apply a palette or restrict the area: read the shape now.
    const int comps = int(image->numcomps);
    if (comps < 1)
        return result;
    for (int i = 0; i < comps; ++i)
        if (!image->comps[i].data || image->comps[i].w == 0 || image->comps[i].h == 0 ||
            image->comps[i].dx == 0 || image->comps[i].dy == 0 || image->comps[i].prec == 0 ||
            image->comps[i].prec > 16)
            return result;
    // The picture lives on the reference grid; subsampled components are stretched over it.
    const int width = int(image->x1 - image->x0);
    const int height = int(image->y1 - image->y0);
    if (!pictureSizeAllowed(source, width, height, PixelKind::Rgb48))
        return result;

    const bool cmyk = image->color_space == OPJ_CLRSPC_CMYK && comps >= 4;
    const bool gray = comps < 3;
    const bool alpha = !cmyk && (comps == 2 || comps >= 4);
    const int prec = int(image->comps[0].prec);
    const bool deep = prec > 8 && !cmyk;
    const bool ycc = !gray && !cmyk &&
                     (image->color_space == OPJ_CLRSPC_SYCC ||
                      (image->color_space != OPJ_CLRSPC_SRGB &&
                       (image->comps[1].dx > 1 || image->comps[1].dy > 1)));
    PixelKind kind = gray   ? (deep ? PixelKind::Gray16 : PixelKind::Gray8)
                     : cmyk ? PixelKind::Cmyk32
                            : (deep ? PixelKind::Rgb48 : PixelKind::Rgb24);
    Picture picture(width, height, kind);
    if (alpha)
        picture.addAlpha();

    auto to8 = [](int v, int p) {
        return p == 8 ? v : (p < 8 ? v * 255 / ((1 << p) - 1) : v >> (p - 8));
    };
    auto to16 = [](int v, int p) {
        return p == 16 ? v : int(std::int64_t(v) * 65535 / ((1 << p) - 1));
    };
    const int colourComps = gray ? 1 : cmyk ? 4 : 3;
    const int gx = int(image->x0), gy = int(image->y0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = picture.mutableRow(y);
        auto* out16 = reinterpret_cast<std::uint16_t*>(out);
        for (int x = 0; x < width; ++x) {
            int v[4] = {0, 0, 0, 0};
            for (int c = 0; c < colourComps; ++c)
                v[c] = sampleAt(image->comps[c], gx, gy, x, y);
            if (ycc) {
                const int half = 1 << (image->comps[0].prec - 1);
                const int maxv = (1 << image->comps[0].prec) - 1;
                const double Y = v[0], cb = v[1] - half, cr = v[2] - half;
                v[0] = std::clamp(int(Y + 1.402 * cr + 0.5), 0, maxv);
                v[1] = std::clamp(int(Y - 0.344136 * cb - 0.714136 * cr + 0.5), 0, maxv);
                v[2] = std::clamp(int(Y + 1.772 * cb + 0.5), 0, maxv);
            }
            for (int c = 0; c < colourComps; ++c) {
                const int p = int(image->comps[ycc ? 0 : c].prec);
                if (deep)
                    out16[std::size_t(x) * colourComps + c] = std::uint16_t(to16(v[c], p));
                else
                    out[std::size_t(x) * colourComps + c] = std::uint8_t(to8(v[c], p));
            }
        }
        if (alpha) {
            const opj_image_comp_t& a = image->comps[colourComps];
            std::uint8_t* ao = picture.mutableAlphaRow(y);
            for (int x = 0; x < width; ++x)
                ao[x] = std::uint8_t(to8(sampleAt(a, gx, gy, x, y), int(a.prec)));
        }
    }
    result.picture = std::move(picture);
    result.aborted = !decoded || messages.damaged;
    return result;
}

ReadResult readJp2Here(const ReadSource& source, int) {
    return readJpeg2000(source, OPJ_CODEC_JP2);
}

bool isJp2(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kJp2Signature[] = {0, 0, 0, 12, 'j', 'P', ' ', ' '};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kJp2Signature, 8) == 0;
}

ReadResult readJ2kHere(const ReadSource& source, int) {
    // Some files named as code streams are JP2 files; the signature decides.
    return readJpeg2000(source, isJp2(source.bytes) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
}

// The picture the code stream's SIZ segment declares. In a JP2 file the code
// stream is the content of its jp2c box.
std::optional<DeclaredPicture> declaredPicture(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    if (isJp2(bytes)) {
        for (;;) {
            const std::size_t start = in.pos();
            std::uint64_t length = in.u32be();
            const std::uint32_t type = in.u32be();
            if (length == 1)
                length = (std::uint64_t(in.u32be()) << 32) | in.u32be();
            if (in.overrun)
                return std::nullopt;
            if (type == 0x6A703263) // jp2c
                break;
            if (length < in.pos() - start || length > in.remaining() + (in.pos() - start))
                return std::nullopt;
            in.seek(start + std::size_t(length));
        }
    }
    constexpr std::uint16_t kSoc = 0xFF4F, kSiz = 0xFF51;
    if (in.u16be() != kSoc || in.u16be() != kSiz)
        return std::nullopt;
    in.skip(4); // Lsiz, Rsiz
    const std::uint32_t xsiz = in.u32be(), ysiz = in.u32be();
    const std::uint32_t x0 = in.u32be(), y0 = in.u32be();
    in.skip(16); // tile size and origin
    const int components = in.u16be();
    if (in.overrun || xsiz <= x0 || ysiz <= y0 || components < 1)
        return std::nullopt;
    // OpenJPEG holds each decoded sample as 32 bits; the reader decodes four
    // components at most.
    return DeclaredPicture{xsiz - x0, ysiz - y0, 1, 4 * std::min(components, 4)};
}

// OpenJPEG's component planes, its tile buffers and code-block data, the
// picture with its alpha plane, and the stream it reads.
constexpr DecodeCost kOpenJpegCost{std::uint64_t(48) << 20, 4, 3, 7};

} // namespace

// A crafted code stream can make OpenJPEG ask for gigabytes in the middle of
// decoding: decode in a child process whose memory is bounded by what the
// declared picture needs.
ReadResult readJp2(const ReadSource& source, int page) {
    return readIsolated(
        &readJp2Here, source, page,
        {isolatedMemoryBound(source, declaredPicture(source.bytes), kOpenJpegCost)});
}
ReadResult readJ2k(const ReadSource& source, int page) {
    return readIsolated(
        &readJ2kHere, source, page,
        {isolatedMemoryBound(source, declaredPicture(source.bytes), kOpenJpegCost)});
}

} // namespace qm
