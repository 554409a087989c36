// The DICOM module: pictures through GDCM, every transfer syntax it decodes,
// frames as pages, monochrome pictures shown through the file's own window.
// Loaded by the picture core on the first DICOM file (image/formats/DicomReader).
#include "image/formats/dicom/DicomModule.h"
#include "image/formats/DicomRle.h"

#include <gdcmAttribute.h>
#include <gdcmImage.h>
#include <gdcmImageApplyLookupTable.h>
#include <gdcmImageReader.h>
#include <gdcmMediaStorage.h>
#include <gdcmReader.h>
#include <gdcmSequenceOfFragments.h>
#include <gdcmTrace.h>
#include <gdcmWriter.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <span>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace qm {

namespace {

// An input stream over the file's bytes, without copying them.
class MemoryBuffer : public std::streambuf {
public:
    // The get area spans the caller's bytes directly; setg needs char*, hence the const_cast, but
    // no put area is set and overflow is not overridden, so the bytes are only read. The span must
    // outlive every stream built on this buffer.
    explicit MemoryBuffer(std::span<const std::uint8_t> bytes) {
        char* begin = reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }

protected:
    // Lets GDCM seek within the bytes, from the start, the current read position or the end. A
    // target outside [eback, egptr] returns -1, which the stream takes as a failed seek, and the
    // read position stays put. The open mode is ignored because there is only a get area.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        char* target = dir == std::ios_base::beg   ? eback() + off
                       : dir == std::ios_base::cur ? gptr() + off
                                                   : egptr() + off;
        if (target < eback() || target > egptr())
            return pos_type(off_type(-1));
        setg(eback(), target, egptr());
        return pos_type(target - eback());
    }
    // Absolute positions are offsets from the start, so they go through the same range check.
    pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override {
        return seekoff(off_type(pos), std::ios_base::beg, mode);
    }
};

// present stays false unless the file holds both a centre and a usable width; the monochrome path
// then falls back to plain 8-bit or stretching.
struct Window {
    bool present = false;
    double centre = 0, width = 0;
};

// Only the first value of each attribute is used when the file lists several windows. A width
// below 1 counts as no window, which also keeps the later range positive.
Window fileWindow(const gdcm::DataSet& ds) {
    Window w;
    const gdcm::Tag centreTag(0x0028, 0x1050), widthTag(0x0028, 0x1051);
    if (!ds.FindDataElement(centreTag) || !ds.FindDataElement(widthTag))
        return w;
    gdcm::Attribute<0x0028, 0x1050> centre;
    gdcm::Attribute<0x0028, 0x1051> width;
    centre.SetFromDataElement(ds.GetDataElement(centreTag));
    width.SetFromDataElement(ds.GetDataElement(widthTag));
    if (centre.GetNumberOfValues() == 0 || width.GetNumberOfValues() == 0 || width.GetValue(0) < 1)
        return w;
    w.present = true;
    w.centre = centre.GetValue(0);
    w.width = width.GetValue(0);
    return w;
}

// Reads one sample of the format's scalar type in host byte order; memcpy avoids any alignment
// need on p. Unlisted types read as 0, though readFrame refuses float data before it gets here.
double sampleAt(const std::uint8_t* p, const gdcm::PixelFormat& pf) {
    switch (pf.GetScalarType()) {
    case gdcm::PixelFormat::UINT8:
        return *p;
    case gdcm::PixelFormat::INT8:
        return std::int8_t(*p);
    case gdcm::PixelFormat::UINT16: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case gdcm::PixelFormat::INT16: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case gdcm::PixelFormat::UINT32: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case gdcm::PixelFormat::INT32: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return 0;
    }
}

// GDCM writes its warnings to the standard error stream; a picture reader keeps quiet.
void silenceLibrary() {
    // The lambda runs once, on the first call from any reader, under the language's rule for local
    // statics.
    static const bool silenced = [] {
        gdcm::Trace::SetDebug(false);
        gdcm::Trace::SetWarning(false);
        gdcm::Trace::SetError(false);
        return true;
    }();
    (void)silenced;
}

// Frame `page` of RLE pixel data, decoded from its fragment (one a frame).
std::vector<std::uint8_t> rleFrame(const gdcm::DataSet& ds, int page, int width, int height,
                                   int samples, int bytesPerSample) {
    // Every failure gives an empty vector, which readFrame takes as a refusal. page picks the
    // fragment directly, one fragment per frame.
    const gdcm::Tag pixelData(0x7fe0, 0x0010);
    if (!ds.FindDataElement(pixelData))
        return {};
    const gdcm::SequenceOfFragments* fragments =
        ds.GetDataElement(pixelData).GetSequenceOfFragments();
    if (!fragments || std::size_t(page) >= fragments->GetNumberOfFragments())
        return {};
    const gdcm::ByteValue* bytes = fragments->GetFragment(unsigned(page)).GetByteValue();
    if (!bytes || !bytes->GetPointer())
        return {};
    return decodeDicomRleFrame(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->GetPointer()), bytes->GetLength()),
        width, height, samples, bytesPerSample);
}

// Turns an exception thrown while reading into a plain failure, so callers only test the result.
bool readImage(gdcm::ImageReader& reader) {
    silenceLibrary();
    try {
        return reader.Read();
    } catch (const std::exception&) {
        return false;
    }
}

// RT Dose files of one frame may leave out Number of Frames; GDCM then fails
// an assertion while working out the frame spacing. Such a file is read again
// with the element added. Empty for every other file.
std::string withNumberOfFrames(std::span<const std::uint8_t> source) {
    // A first read stops before the pixel data, so most files are turned away without decoding it;
    // only an RT Dose file lacking Number of Frames but holding (3004,000c) goes on. That file is
    // read whole, given Number of Frames 1 and written back into a string. Any failure or
    // exception gives the empty string, and the caller then reads the original bytes.
    silenceLibrary();
    try {
        MemoryBuffer headBuffer(source);
        std::istream headStream(&headBuffer);
        gdcm::Reader head;
        head.SetStream(headStream);
        if (!head.ReadUpToTag(gdcm::Tag(0x7fe0, 0x0010)))
            return {};
        const gdcm::DataSet& ds = head.GetFile().GetDataSet();
        gdcm::MediaStorage ms;
        ms.SetFromFile(head.GetFile());
        if (ms != gdcm::MediaStorage::RTDoseStorage ||
            ds.FindDataElement(gdcm::Tag(0x0028, 0x0008)) ||
            !ds.FindDataElement(gdcm::Tag(0x3004, 0x000c)))
            return {};
        MemoryBuffer buffer(source);
        std::istream stream(&buffer);
        gdcm::Reader whole;
        whole.SetStream(stream);
        if (!whole.Read())
            return {};
        gdcm::Attribute<0x0028, 0x0008> frames;
        frames.SetValue(1);
        whole.GetFile().GetDataSet().Replace(frames.GetAsDataElement());
        std::ostringstream out;
        gdcm::Writer writer;
        writer.SetStream(out);
        writer.SetFile(whole.GetFile());
        writer.CheckFileMetaInformationOff();
        return writer.Write() ? out.str() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

// Reads the picture of `source` into `reader`, through `patched` when the
// file needs mending first.
bool openImage(std::span<const std::uint8_t> source, gdcm::ImageReader& reader,
               std::string& patched) {
    // patched belongs to the caller, so the mended bytes live as long as the caller's reader.
    patched = withNumberOfFrames(source);
    const std::span<const std::uint8_t> bytes =
        patched.empty()
            ? source
            : std::span(reinterpret_cast<const std::uint8_t*>(patched.data()), patched.size());
    MemoryBuffer buffer(bytes);
    std::istream stream(&buffer);
    reader.SetStream(stream);
    return readImage(reader);
}

// A two-dimensional image is one frame, and a third dimension of 0 still counts as one; an
// unreadable file gives 0.
int countFrames(std::span<const std::uint8_t> source) {
    gdcm::ImageReader reader;
    std::string patched;
    if (!openImage(source, reader, patched))
        return 0;
    const unsigned* dims = reader.GetImage().GetDimensions();
    return reader.GetImage().GetNumberOfDimensions() == 3 ? int(std::max(1u, dims[2])) : 1;
}

// Frame `page` into `sink`; false when it was not delivered whole.
bool readFrame(std::span<const std::uint8_t> source, int page, const QmDicomSink& sink,
               int& pageCount) {
    gdcm::ImageReader reader;
    std::string patched;
    if (!openImage(source, reader, patched))
        return false;
    // GDCM's filters keep counted references to their input, so they work on
    // the reader's own image and each other's output, never on a local copy.
    gdcm::ImageApplyLookupTable lut;
    // current follows the reader's image, then the lookup filter's output when palette colour is
    // expanded.
    const gdcm::Image* current = &reader.GetImage();
    const unsigned* dims = current->GetDimensions();
    const int width = int(dims[0]), height = int(dims[1]);
    const int frames = current->GetNumberOfDimensions() == 3 ? int(std::max(1u, dims[2])) : 1;
    // Set before the page check, so a caller asking for a page out of range still learns how many
    // there are.
    pageCount = frames;
    // The size check covers all frames at once, since GetBuffer below decodes every frame: a 512 x
    // 512 file of 100 frames is asked about 512 x 51200.
    if (page < 0 || page >= frames ||
        !sink.allowed(sink.context, width, std::int64_t(height) * frames))
        return false;

    // Palette colour is expanded to RGB before the format checks, so those checks see the expanded
    // samples.
    if (current->GetPhotometricInterpretation() == gdcm::PhotometricInterpretation::PALETTE_COLOR) {
        lut.SetInput(*current);
        if (!lut.Apply())
            return false;
        current = &lut.GetOutput();
    }
    const gdcm::Image& image = *current;
    const gdcm::PhotometricInterpretation pi = image.GetPhotometricInterpretation();
    const gdcm::PixelFormat pf = image.GetPixelFormat();
    // GDCM asserts on sample sizes that are not whole bytes; refuse them first.
    if (pf.GetBitsAllocated() == 0 || pf.GetBitsAllocated() % 8 != 0 || pf.GetBitsAllocated() > 32)
        return false;
    const int samples = pf.GetSamplesPerPixel();
    // GetPixelSize covers all samples of a pixel: 16-bit RGB gives 6 / 3 = 2 bytes a sample.
    const int bytesPerSample = pf.GetPixelSize() / std::max(1, samples);
    // Only grey or three-sample colour with integer samples of 1 to 4 bytes goes on, the types
    // sampleAt reads.
    if ((samples != 1 && samples != 3) || bytesPerSample < 1 || bytesPerSample > 4 ||
        pf.GetScalarType() == gdcm::PixelFormat::FLOAT32 ||
        pf.GetScalarType() == gdcm::PixelFormat::FLOAT64)
        return false;
    std::vector<std::uint8_t> pixels;
    const std::uint8_t* frame = nullptr;
    // Planar configuration 1 stores whole planes one after another (all R, then all G, then all
    // B); 0 interleaves each pixel's samples.
    bool planar = image.GetPlanarConfiguration() == 1;
    // Only three-sample RLE data wider than a byte takes this path; 8-bit colour and grey RLE
    // still go through GDCM.
    if (samples == 3 && bytesPerSample > 1 &&
        reader.GetFile().GetHeader().GetDataSetTransferSyntax() ==
            gdcm::TransferSyntax::RLELossless) {
        // GDCM's RLE decoder puts the bytes of colour samples wider than 8
        // bits in the wrong places (the colours come out shifted): this
        // frame is decoded here instead.
        pixels =
            rleFrame(reader.GetFile().GetDataSet(), page, width, height, samples, bytesPerSample);
        if (pixels.empty())
            return false;
        frame = pixels.data();
        // The frame decoded here is read as interleaved whatever the file declares.
        planar = false;
    } else {
        // GetBuffer decodes all frames into one buffer and the frame is found by offset: a 256 x
        // 256 frame of 16-bit grey is 131072 bytes, so page 2 starts at 262144. A buffer shorter
        // than all frames is refused before any indexing.
        pixels.resize(image.GetBufferLength());
        const std::size_t frameBytes = std::size_t(width) * height * samples * bytesPerSample;
        if (pixels.size() < frameBytes * frames ||
            !image.GetBuffer(reinterpret_cast<char*>(pixels.data())))
            return false;
        frame = pixels.data() + frameBytes * std::size_t(page);
        if (bytesPerSample == 4 && reader.GetFile().GetHeader().GetDataSetTransferSyntax() ==
                                       gdcm::TransferSyntax::ExplicitVRBigEndian) {
            // GDCM turns big-endian 32-bit samples around as two 16-bit
            // halves, leaving the halves in the file's order.
            std::uint8_t* p = pixels.data() + frameBytes * std::size_t(page);
            // With file bytes B0 B1 B2 B3 (B0 most significant), GDCM leaves B1 B0 B3 B2; swapping
            // byte 0 with 2 and 1 with 3 gives B3 B2 B1 B0, the little-endian order.
            for (std::size_t i = 0; i + 4 <= frameBytes; i += 4) {
                std::swap(p[i], p[i + 2]);
                std::swap(p[i + 1], p[i + 3]);
            }
        }
    }

    // Colour frames always go out as 8-bit RGB, width x 3 bytes in each row.
    if (samples == 3) {
        // Colour: interleaved or planar, RGB or full-range YCbCr.
        const bool ybr = pi == gdcm::PhotometricInterpretation::YBR_FULL ||
                         pi == gdcm::PhotometricInterpretation::YBR_FULL_422;
        std::ptrdiff_t stride = 0;
        std::uint8_t* rows = sink.rows(sink.context, width, height, kQmDicomRgb24, &stride);
        if (!rows)
            return false;
        const std::size_t plane = std::size_t(width) * height;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* out = rows + std::ptrdiff_t(y) * stride;
            for (int x = 0; x < width; ++x) {
                const std::size_t i = std::size_t(y) * width + x;
                double v[3];
                for (int c = 0; c < 3; ++c) {
                    // With width 4 and height 2 (plane 8), green of pixel 5 sits at 8 + 5 = 13
                    // when planar and at 5 x 3 + 1 = 16 when interleaved.
                    const std::size_t at = planar ? (c * plane + i) : (i * 3 + c);
                    const double s = sampleAt(frame + at * bytesPerSample, pf);
                    // Samples wider than a byte are scaled from 0 to 2^BitsStored - 1 onto 0 to
                    // 255: with 12 bits stored, 4095 gives 255 and 2048 gives about 127.53,
                    // rounded to 128 below.
                    v[c] = bytesPerSample == 1
                               ? s
                               : s / (std::ldexp(1.0, pf.GetBitsStored()) - 1) * 255.0;
                }
                if (ybr) {
                    // Full-range YCbCr to RGB with chroma centred on 128, applied after scaling so
                    // it works on the 0 to 255 scale for any sample width.
                    const double Y = v[0], cb = v[1] - 128, cr = v[2] - 128;
                    v[0] = Y + 1.402 * cr;
                    v[1] = Y - 0.344136 * cb - 0.714136 * cr;
                    v[2] = Y + 1.772 * cb;
                }
                // Converted colours can fall outside 0 to 255, so each is rounded and clamped to a
                // byte.
                for (int c = 0; c < 3; ++c)
                    out[x * 3 + c] = std::uint8_t(std::clamp(std::lround(v[c]), 0L, 255L));
            }
        }
        return true;
    }

    // Monochrome: modality values through the file's window; without one,
    // 8-bit data stays as it is and deeper data is stretched over its range.
    const double slope = image.GetSlope(), intercept = image.GetIntercept();
    const Window window = fileWindow(reader.GetFile().GetDataSet());
    const bool inverted = pi == gdcm::PhotometricInterpretation::MONOCHROME1;
    const std::size_t count = std::size_t(width) * height;
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = sampleAt(frame + i * bytesPerSample, pf) * slope + intercept;

    // plain8 passes unsigned 8-bit data with an identity rescale straight through: t = v / 255 is
    // turned back into v below, changed only by MONOCHROME1 inversion.
    const bool plain8 = !window.present && bytesPerSample == 1 && slope == 1 && intercept == 0 &&
                        pf.GetScalarType() == gdcm::PixelFormat::UINT8;
    double low, high;
    if (window.present) {
        // Centre 40 and width 400 give low = 40 - 0.5 - 199.5 = -160 and high = 40 - 0.5 + 199.5 =
        // 239, so values at or below -160 come out black and at or above 239 white.
        low = window.centre - 0.5 - (window.width - 1) / 2;
        high = window.centre - 0.5 + (window.width - 1) / 2;
    } else {
        // Without a window the stretch spans this frame's own lowest and highest values, so frames
        // of one file may be stretched differently.
        const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
        low = *mn;
        high = *mx;
    }
    // Stretched data goes out as 16-bit grey to keep the source's depth; windowed and plain data
    // go out as 8-bit.
    const bool deep = !window.present && !plain8;
    std::ptrdiff_t stride = 0;
    std::uint8_t* rows =
        sink.rows(sink.context, width, height, deep ? kQmDicomGray16 : kQmDicomGray8, &stride);
    if (!rows)
        return false;
    // The floor keeps a flat frame from dividing by zero: with all values equal every t is 0,
    // black, or white when inverted.
    const double range = std::max(high - low, 1e-9);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = rows + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            const double v = values[std::size_t(y) * width + x];
            // plain8 ignores low and high; other values map into 0 to 1 and clamp, so values
            // beyond the window saturate.
            double t = plain8 ? v / 255.0 : std::clamp((v - low) / range, 0.0, 1.0);
            if (inverted)
                t = 1.0 - t;
            if (deep)
                reinterpret_cast<std::uint16_t*>(out)[x] = std::uint16_t(std::lround(t * 65535.0));
            else
                out[x] = std::uint8_t(std::lround(t * 255.0));
        }
    }
    return true;
}

} // namespace

} // namespace qm

// Null data or sink gives 0 without reading, and a std::exception ends as 0 too. *pageCount is
// written whenever given, 0 if the file could not be opened.
extern "C" __attribute__((visibility("default"))) int
qm_dicom_read_frame(const std::uint8_t* data, std::size_t size, int page, const QmDicomSink* sink,
                    int* pageCount) {
    int count = 0;
    bool whole = false;
    try {
        whole = data && sink && qm::readFrame(std::span(data, size), page, *sink, count);
    } catch (const std::exception&) {
        whole = false;
    }
    if (pageCount)
        *pageCount = count;
    return whole ? 1 : 0;
}

// Null data counts as 0 frames, as does an unreadable file or a std::exception while reading it.
extern "C" __attribute__((visibility("default"))) int
qm_dicom_count_frames(const std::uint8_t* data, std::size_t size) {
    try {
        return data ? qm::countFrames(std::span(data, size)) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}
