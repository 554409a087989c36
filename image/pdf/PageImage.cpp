/*
 * Encodes a page picture as a PDF image XObject: the dictionary entries, the compressed bytes and
 * the codec used. Kinds that PDF can hold directly are kept, and any other kind is converted to
 * Rgb24. One-bit pictures become CCITT G4, produced by libtiff writing into an in-memory file
 * through the mem* callbacks. Pictures that looksLikePhoto judges many-coloured become JPEG.
 * Everything else is Flate-compressed with PNG Up prediction. Failures are thrown as Error.
 */
#include "image/pdf/PageImage.h"

#include "base/Error.h"
#include "image/Convert.h"
#include "image/pdf/PdfBuilder.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <memory>
#include <tiffio.h>
#include <unordered_set>
#include <vector>

namespace qm::pdf {

namespace {

// A growable in-memory file for libtiff's client interface.
struct MemoryFile {
    std::string bytes;
    std::size_t pos = 0;
};

// Reads no more than remains, so a position past the end reads 0 bytes.
tsize_t memRead(thandle_t h, tdata_t data, tsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    const std::size_t n =
        std::min(std::size_t(size), f->bytes.size() - std::min(f->pos, f->bytes.size()));
    std::memcpy(data, f->bytes.data() + f->pos, n);
    f->pos += n;
    return tsize_t(n);
}
// Writing past the end grows the string, and any gap left by an earlier seek is filled with zero
// bytes.
tsize_t memWrite(thandle_t h, tdata_t data, tsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    if (f->pos + std::size_t(size) > f->bytes.size())
        f->bytes.resize(f->pos + std::size_t(size));
    std::memcpy(f->bytes.data() + f->pos, data, std::size_t(size));
    f->pos += std::size_t(size);
    return size;
}
// Seeks are not bounds-checked. A position past the end is handled by the read and write
// callbacks.
toff_t memSeek(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    std::size_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->bytes.size() : 0;
    f->pos = base + std::size_t(offset);
    return toff_t(f->pos);
}
int memClose(thandle_t) {
    return 0;
}
toff_t memSize(thandle_t h) {
    return toff_t(static_cast<MemoryFile*>(h)->bytes.size());
}
// Returning 0 tells libtiff that no mapping exists, so it reads through memRead instead.
int memMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void memUnmap(thandle_t, tdata_t, toff_t) {}

// libtiff's G4 encoder, through a one-strip TIFF in memory; the strip is the
// CCITT stream PDF wants.
std::string encodeG4(const Picture& p) {
    MemoryFile file;
    TIFF* tif = TIFFClientOpen("page", "w", &file, memRead, memWrite, memSeek, memClose, memSize,
                               memMap, memUnmap);
    if (!tif)
        throw Error("Cannot encode the page as CCITT G4");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(p.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(p.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // The coder's runs: 0 bits are white. Our 1 is white, so rows are inverted.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // One strip holds all rows, so the first strip's offset and byte count locate the whole G4
    // stream.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(p.height()));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const std::size_t rowBytes = (std::size_t(p.width()) + 7) / 8;
    std::vector<std::uint8_t> row(rowBytes);
    bool ok = true;
    // Rows are taken as (width + 7) / 8 packed bytes, and the first failed write stops the loop.
    for (int y = 0; ok && y < p.height(); ++y) {
        const std::uint8_t* src = p.row(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            row[i] = std::uint8_t(~src[i]);
        ok = TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tif) == 1;
    std::string strip;
    if (ok) {
        // The directory is read back so that libtiff reports where it placed the strip. The strip
        // is copied only if its byte range lies inside the file.
        TIFFSetDirectory(tif, 0);
        const toff_t* offsets = nullptr;
        const toff_t* counts = nullptr;
        if (TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) == 1 &&
            TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) == 1 && offsets && counts &&
            offsets[0] + counts[0] <= file.bytes.size())
            strip = file.bytes.substr(std::size_t(offsets[0]), std::size_t(counts[0]));
        else
            ok = false;
    }
    TIFFClose(tif);
    if (!ok)
        throw Error("Cannot encode the page as CCITT G4");
    return strip;
}

std::string encodeJpeg(const Picture& p) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    // libjpeg's fatal errors become Error exceptions. The catch below destroys the compressor and
    // frees the output buffer before rethrowing.
    jerr.error_exit = [](j_common_ptr) { throw Error("Cannot encode the page as JPEG"); };
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_create_compress(&cinfo);
    try {
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = JDIMENSION(p.width());
        cinfo.image_height = JDIMENSION(p.height());
        // Only Gray8 and Rgb24 reach this function, since looksLikePhoto is false for every other
        // kind, so the rows are 1 or 3 samples per pixel.
        const bool gray = p.kind() == PixelKind::Gray8;
        cinfo.input_components = gray ? 1 : 3;
        cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 85, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            // libjpeg's row type is not const, hence the cast.
            JSAMPROW row = const_cast<JSAMPROW>(p.row(int(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
    } catch (...) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw;
    }
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// Rows packed tightly, 16-bit samples big-endian, each row led by the PNG
// "Up" filter byte (Flate's predictor 15 reads the filter from each row).
std::string packWithUpFilter(const Picture& p, int bytesPerSample) {
    const std::size_t rowBytes =
        (std::size_t(p.width()) * std::size_t(bitsPerPixel(p.kind())) + 7) / 8;
    std::string out;
    out.reserve((rowBytes + 1) * std::size_t(p.height()));
    std::vector<std::uint8_t> previous(rowBytes, 0), current(rowBytes);
    for (int y = 0; y < p.height(); ++y) {
        std::memcpy(current.data(), p.row(y), rowBytes);
        if (bytesPerSample == 2)
            for (std::size_t i = 0; i + 1 < rowBytes; i += 2) {
                std::uint16_t v;
                std::memcpy(&v, &current[i], 2);
                current[i] = std::uint8_t(v >> 8);
                current[i + 1] = std::uint8_t(v);
            }
        out += char(2);
        // Each byte minus the byte above, modulo 256, with zeros above the first row. For example,
        // 10 under 200 becomes 66.
        for (std::size_t i = 0; i < rowBytes; ++i)
            out += char(std::uint8_t(current[i] - previous[i]));
        previous.swap(current);
    }
    return out;
}

// Writes each colour as six hex digits, red, green then blue. For example, (255, 0, 16) becomes
// FF0010.
std::string hexPalette(const std::vector<Rgb>& palette) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "<";
    for (const Rgb& c : palette)
        for (std::uint8_t v : {c.r, c.g, c.b}) {
            out += digits[v >> 4];
            out += digits[v & 15];
        }
    return out + ">";
}

} // namespace

// Looks at every step-th row only. For example, a height of 1000 gives a step of 15, which means
// 67 rows. Gray8 counts as a photo with more than 128 distinct levels, and Rgb24 with more than
// 4096 distinct colours, returning as soon as that many are seen. Every other kind is not a photo.
bool looksLikePhoto(const Picture& p) {
    if (p.kind() != PixelKind::Gray8 && p.kind() != PixelKind::Rgb24)
        return false;
    const int step = std::max(1, p.height() / 64); // a sample of rows is enough
    if (p.kind() == PixelKind::Gray8) {
        std::bitset<256> seen;
        for (int y = 0; y < p.height(); y += step)
            for (int x = 0; x < p.width(); ++x)
                seen.set(p.row(y)[x]);
        return seen.count() > 128;
    }
    std::unordered_set<std::uint32_t> seen;
    for (int y = 0; y < p.height(); y += step) {
        const std::uint8_t* r = p.row(y);
        for (int x = 0; x < p.width(); ++x) {
            seen.insert(std::uint32_t(r[3 * x]) << 16 | std::uint32_t(r[3 * x + 1]) << 8 |
                        r[3 * x + 2]);
            if (seen.size() > 4096)
                return true;
        }
    }
    return false;
}

EncodedImage encodePageImage(const Picture& source) {
    if (source.isEmpty())
        throw Error("A page has no picture");
    Picture p = source;
    switch (p.kind()) {
    case PixelKind::Bw1:
    case PixelKind::Palette8:
    case PixelKind::Gray8:
    case PixelKind::Gray16:
    case PixelKind::Rgb24:
    case PixelKind::Rgb48:
    case PixelKind::Cmyk32:
        break;
    default:
        p = toRgb24(p);
    }
    EncodedImage e;
    e.width = p.width();
    e.height = p.height();
    const std::string size = "/Type /XObject /Subtype /Image /Width " + std::to_string(p.width()) +
                             " /Height " + std::to_string(p.height());
    if (p.kind() == PixelKind::Bw1) {
        // In CCITTFaxDecode, /K -1 selects pure two-dimensional G4 coding.
        e.codec = ImageCodec::CcittG4;
        e.dict = size +
                 " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                 "/DecodeParms << /K -1 /Columns " +
                 std::to_string(p.width()) + " /Rows " + std::to_string(p.height()) + " >>";
        e.data = encodeG4(p);
        return e;
    }
    if (looksLikePhoto(p)) {
        e.codec = ImageCodec::Jpeg;
        e.dict = size + " /ColorSpace " +
                 (p.kind() == PixelKind::Gray8 ? "/DeviceGray" : "/DeviceRGB") +
                 " /BitsPerComponent 8 /Filter /DCTDecode";
        e.data = encodeJpeg(p);
        return e;
    }
    std::string space;
    int colors = 1, bits = 8;
    switch (p.kind()) {
    case PixelKind::Palette8:
        // The highest index is the palette size minus 1; for example, 16 colours give 15. An empty
        // palette is written as one default entry with a highest index of 0, so the lookup string
        // is never empty.
        space = "[/Indexed /DeviceRGB " +
                std::to_string(std::max<int>(1, int(p.palette().size())) - 1) + " " +
                hexPalette(p.palette().empty() ? std::vector<Rgb>{{}} : p.palette()) + "]";
        break;
    case PixelKind::Gray8:
        space = "/DeviceGray";
        break;
    case PixelKind::Gray16:
        space = "/DeviceGray";
        bits = 16;
        break;
    case PixelKind::Rgb48:
        space = "/DeviceRGB";
        colors = 3;
        bits = 16;
        break;
    case PixelKind::Cmyk32:
        space = "/DeviceCMYK";
        colors = 4;
        break;
    default:
        space = "/DeviceRGB";
        colors = 3;
    }
    e.codec = ImageCodec::Flate;
    // The predictor parameters must match how packWithUpFilter packed the rows: colours per pixel,
    // bits per component and columns. Otherwise the decoder would rebuild the rows wrongly.
    e.dict = size + " /ColorSpace " + space + " /BitsPerComponent " + std::to_string(bits) +
             " /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
             std::to_string(colors) + " /BitsPerComponent " + std::to_string(bits) + " /Columns " +
             std::to_string(p.width()) + " >>";
    e.data = deflate(packWithUpFilter(p, bits / 8));
    return e;
}

} // namespace qm::pdf
