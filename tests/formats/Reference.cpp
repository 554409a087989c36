/*
 * Supplies the reference side of the format tests. It runs ImageMagick's convert as a child
 * process and captures its standard output. Netpbm and PAM streams, from ImageMagick or from
 * encodePam, are parsed into rasters of 16-bit samples with alpha as the last channel.
 * compareRasters compares two such rasters within a tolerance and explains the first difference.
 * Further helpers list the data files and look up each file's status in inventory.tsv. In
 * qm::testing, a second, 8-bit RGBA path serves the PSD test.
 */
#include "tests/formats/Reference.h"

#include "image/Convert.h"
#include "image/Pam.h"
#include "image/formats/Reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::test {

namespace fs = std::filesystem;

namespace {

// Forward-only cursor over a byte view. It never copies the input, so the view must outlive it.
class Scanner {
public:
    explicit Scanner(std::string_view b) : b_(b) {}
    bool atEnd() const { return pos_ >= b_.size(); }
    std::size_t pos() const { return pos_; }
    // Skips whitespace and '#' comments that run to the end of their line, leaving the cursor on
    // the next token or at the end.
    void skipSpaceAndComments() {
        while (pos_ < b_.size()) {
            const char c = b_[pos_];
            if (c == '#') {
                while (pos_ < b_.size() && b_[pos_] != '\n')
                    ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else {
                break;
            }
        }
    }
    // Reads an unsigned decimal after skipping whitespace and comments, and gives nullopt when no
    // digit is there. Once the value reaches 100000000 no more digits are taken, so the value
    // stays well inside long and any further digits are left unread.
    std::optional<long> number() {
        skipSpaceAndComments();
        long v = 0;
        std::size_t start = pos_;
        while (pos_ < b_.size() && std::isdigit(static_cast<unsigned char>(b_[pos_])) &&
               v < 100000000)
            v = v * 10 + (b_[pos_++] - '0');
        if (pos_ == start)
            return std::nullopt;
        return v;
    }
    // Returns the rest of the current line without its '\n' and moves past that newline if there
    // is one.
    std::string line() {
        std::size_t start = pos_;
        while (pos_ < b_.size() && b_[pos_] != '\n')
            ++pos_;
        std::string l(b_.substr(start, pos_ - start));
        if (pos_ < b_.size())
            ++pos_;
        return l;
    }
    // Hands out the next n bytes and advances. When fewer than n remain, it returns false and
    // leaves the cursor where it was.
    bool take(std::size_t n, std::string_view& out) {
        if (b_.size() - pos_ < n)
            return false;
        out = b_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    void skip(std::size_t n) { pos_ += n; }
    char peek() const { return b_[pos_]; }

private:
    std::string_view b_;
    std::size_t pos_ = 0;
};

// Reads width × height × depth binary samples. There are two big-endian bytes per sample when
// maxval exceeds 255, so the bytes 1 and 2 give 258; otherwise there is one byte per sample.
bool readRaw(Scanner& s, PamImage& img) {
    const std::size_t count = std::size_t(img.width) * img.height * img.depth;
    const int bytes = img.maxval > 255 ? 2 : 1;
    std::string_view data;
    if (!s.take(count * bytes, data))
        return false;
    img.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        img.samples[i] =
            bytes == 2
                ? std::uint16_t((std::uint8_t(data[2 * i]) << 8) | std::uint8_t(data[2 * i + 1]))
                : std::uint8_t(data[i]);
    return true;
}

// Parses one image whose magic is P1 to P7 and leaves the scanner just after it, so that
// parsePamStream can continue with the next. P1 to P3 are plain text, P4 to P6 are binary and P7
// is PAM.
std::optional<PamImage> parseOne(Scanner& s) {
    std::string_view magic;
    if (!s.take(2, magic) || magic[0] != 'P' || magic[1] < '1' || magic[1] > '7')
        return std::nullopt;
    PamImage img;
    const char kind = magic[1];
    if (kind == '7') {
        // Drops the rest of the magic line before the PAM header's key lines.
        s.line();
        for (;;) {
            // A header that ends before ENDHDR means the whole image is rejected; keys the parser
            // does not know are ignored.
            if (s.atEnd())
                return std::nullopt;
            std::istringstream l(s.line());
            std::string key;
            l >> key;
            if (key == "ENDHDR")
                break;
            if (key == "WIDTH")
                l >> img.width;
            else if (key == "HEIGHT")
                l >> img.height;
            else if (key == "DEPTH")
                l >> img.depth;
            else if (key == "MAXVAL")
                l >> img.maxval;
            else if (key == "TUPLTYPE")
                l >> img.tuple;
        }
        // Rejects a header that left any required field missing or non-positive.
        if (img.width <= 0 || img.height <= 0 || img.depth <= 0 || img.maxval <= 0)
            return std::nullopt;
        return readRaw(s, img) ? std::optional(img) : std::nullopt;
    }
    const auto w = s.number(), h = s.number();
    if (!w || !h || *w <= 0 || *h <= 0)
        return std::nullopt;
    img.width = int(*w);
    img.height = int(*h);
    // In P1 and P4 a 1 means black, while the BLACKANDWHITE tuple uses 0 for black, so bitmap
    // samples are inverted as they are read.
    const bool bitmap = kind == '1' || kind == '4';
    img.depth = (kind == '3' || kind == '6') ? 3 : 1;
    img.tuple = bitmap ? "BLACKANDWHITE" : img.depth == 3 ? "RGB" : "GRAYSCALE";
    if (bitmap) {
        img.maxval = 1;
    } else {
        const auto m = s.number();
        if (!m || *m <= 0 || *m > 65535)
            return std::nullopt;
        img.maxval = int(*m);
    }
    const std::size_t count = std::size_t(img.width) * img.height * img.depth;
    // Plain formats: every sample is a decimal token, except for bitmaps, where each sample is a
    // single '0' or '1' character.
    if (kind <= '3') {
        img.samples.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (bitmap) { // plain PBM digits may touch each other
                s.skipSpaceAndComments();
                if (s.atEnd() || (s.peek() != '0' && s.peek() != '1'))
                    return std::nullopt;
                img.samples[i] = s.peek() == '0' ? 1 : 0;
                s.skip(1);
            } else {
                const auto v = s.number();
                if (!v)
                    return std::nullopt;
                img.samples[i] = std::uint16_t(*v);
            }
        }
        // Consumes the whitespace after the last sample so the stream loop sees either the next
        // magic or the end.
        s.skipSpaceAndComments();
        return img;
    }
    s.skip(1); // the single whitespace before the raster
    if (bitmap) {
        // Rows are padded to whole bytes and read from the high bit first; a width of 57 gives 8
        // bytes per row, and pixel x comes from bit 0x80 >> (x % 8) of byte x / 8.
        const std::size_t rowBytes = (std::size_t(img.width) + 7) / 8;
        std::string_view data;
        if (!s.take(rowBytes * img.height, data))
            return std::nullopt;
        img.samples.resize(count);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                img.samples[std::size_t(y) * img.width + x] =
                    (std::uint8_t(data[y * rowBytes + x / 8]) & (0x80 >> (x % 8))) ? 0 : 1;
        return img;
    }
    return readRaw(s, img) ? std::optional(img) : std::nullopt;
}

// Maps 0..maxval onto 0..65535 with rounding, clamping samples above maxval; with maxval 255, the
// value 128 gives (128·65535 + 127) / 255 = 32896, and 255 gives 65535.
std::uint16_t scale16(unsigned v, unsigned maxval) {
    return std::uint16_t((std::min(v, maxval) * 65535u + maxval / 2) / maxval);
}

// Reads inventory.tsv once per process; call_once keeps concurrent first calls from racing. Each
// row maps column 0 to column 3, rows with fewer than four columns are skipped, a later duplicate
// path overwrites the earlier one, and a missing file leaves the map empty. std::less<> lets
// lookups use a string_view.
const std::map<std::string, std::string, std::less<>>& inventory() {
    static std::map<std::string, std::string, std::less<>> rows;
    static std::once_flag once;
    std::call_once(once, [] {
        std::ifstream in(formatsDataDir() + "/inventory.tsv");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::vector<std::string> cols;
            std::istringstream l(line);
            std::string col;
            while (std::getline(l, col, '\t'))
                cols.push_back(col);
            if (cols.size() >= 4)
                rows[cols[0]] = cols[3];
        }
    });
    return rows;
}

} // namespace

// Parses concatenated images, as ImageMagick writes one per frame. Any malformed image fails the
// whole stream, while input that holds only whitespace gives an empty vector rather than nullopt.
std::optional<std::vector<PamImage>> parsePamStream(std::string_view bytes) {
    Scanner s(bytes);
    std::vector<PamImage> images;
    for (;;) {
        s.skipSpaceAndComments();
        if (s.atEnd())
            break;
        auto img = parseOne(s);
        if (!img)
            return std::nullopt;
        images.push_back(std::move(*img));
    }
    return images;
}

std::optional<Raster> toRaster(const PamImage& img) {
    std::string tuple = img.tuple;
    bool alpha = false;
    // An "_ALPHA" suffix adds one alpha sample after the colour samples; for example "RGB_ALPHA"
    // needs depth 4.
    if (tuple.size() > 6 && tuple.ends_with("_ALPHA")) {
        alpha = true;
        tuple.resize(tuple.size() - 6);
    }
    int colours = 0;
    Raster r;
    if (tuple == "BLACKANDWHITE" || tuple == "GRAYSCALE") {
        colours = 1;
    } else if (tuple == "RGB") {
        colours = 3;
    } else if (tuple == "CMYK") {
        colours = 4;
        r.cmyk = true;
    } else {
        return std::nullopt;
    }
    // A depth that does not fit the tuple type is refused rather than read with the wrong stride.
    if (img.depth != colours + (alpha ? 1 : 0))
        return std::nullopt;
    r.width = img.width;
    r.height = img.height;
    const int n = r.channels();
    const std::size_t pixels = std::size_t(img.width) * img.height;
    r.samples.assign(pixels * n, 0);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint16_t* in = img.samples.data() + i * img.depth;
        std::uint16_t* out = r.samples.data() + i * n;
        const unsigned m = unsigned(img.maxval);
        if (colours == 1) {
            // Gray is copied into the first three output channels, so gray and RGB references
            // compare alike.
            out[0] = out[1] = out[2] = scale16(in[0], m);
        } else {
            for (int c = 0; c < colours; ++c)
                out[c] = scale16(in[c], m);
        }
        // Without alpha in the input, the last channel is set to 65535, fully opaque.
        out[n - 1] = alpha ? scale16(in[colours], m) : 65535;
    }
    return r;
}

// Brings a decoded picture into the same raster form as ImageMagick's output by encoding it as PAM
// and parsing that back. Any failure, or a stream with more than one image, gives a default
// Raster.
Raster rasterOf(const Picture& picture) {
    const auto images = parsePamStream(encodePam(picture));
    if (!images || images->size() != 1)
        return {};
    return toRaster(images->front()).value_or(Raster{});
}

// Runs argv[0], found through PATH, with its standard output captured and its standard error
// discarded. The output is read to the end before waitpid, so a child that fills the pipe cannot
// block forever. The status is set only for a normal exit, and a failed exec exits with 127.
RunResult runProgram(const std::vector<std::string>& argv) {
    RunResult result;
    int fds[2];
    if (::pipe(fds) != 0)
        return result;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        if (int devnull = ::open("/dev/null", O_WRONLY); devnull >= 0)
            ::dup2(devnull, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string& out = result.out;
    char buffer[1 << 16];
    for (;;) {
        // Reads retry after EINTR; end of file or any other error ends the capture with what has
        // arrived so far.
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, std::size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

// Keeps the output only when the program exits with status 0.
std::optional<std::string> runCapture(const std::vector<std::string>& argv) {
    RunResult run = runProgram(argv);
    if (run.status != 0)
        return std::nullopt;
    return std::move(run.out);
}

// With coalesce, every frame of the file is requested and page is ignored; without it, only frame
// `page` is requested through the file[page] suffix. The exit status is not checked, and any frame
// whose tuple type toRaster refuses makes the whole result nullopt.
std::optional<std::vector<Raster>> imageMagickDecode(const std::string& file, int page,
                                                     bool coalesce) {
    std::vector<std::string> argv{"convert"};
    if (coalesce) {
        argv.push_back(file);
        argv.push_back("-coalesce");
    } else {
        argv.push_back(file + "[" + std::to_string(page) + "]");
    }
    // Keep the file's samples: no colour management, full 16-bit output.
    argv.insert(argv.end(), {"-depth", "16", "pam:-"});
    // ImageMagick exits with 1 after mere warnings; its picture counts if it
    // wrote one.
    const RunResult run = runProgram(argv);
    if (run.out.empty())
        return std::nullopt;
    const auto images = parsePamStream(run.out);
    if (!images || images->empty())
        return std::nullopt;
    std::vector<Raster> rasters;
    for (const PamImage& img : *images) {
        auto r = toRaster(img);
        if (!r)
            return std::nullopt;
        rasters.push_back(std::move(*r));
    }
    return rasters;
}

// Returns an empty string when the rasters match within the tolerance; otherwise it returns a
// description of the first pixel that failed, in row-major order, along with the worst colour and
// alpha differences seen over every compared pixel.
std::string compareRasters(const Raster& a, const Raster& b, Tolerance t) {
    std::ostringstream why;
    if (a.width != b.width || a.height != b.height) {
        why << "size " << a.width << "x" << a.height << ", reference " << b.width << "x"
            << b.height;
        return why.str();
    }
    if (a.cmyk != b.cmyk)
        return a.cmyk ? "CMYK, reference RGB" : "RGB, reference CMYK";
    const int n = a.channels();
    const std::size_t pixels = std::size_t(a.width) * a.height;
    int worstColour = 0, worstAlpha = 0;
    std::string first;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint16_t* p = a.samples.data() + i * n;
        const std::uint16_t* q = b.samples.data() + i * n;
        // With skipOurTransparent, pixels where our alpha is 0 are left out entirely, whatever the
        // reference holds there.
        if (t.skipOurTransparent && p[n - 1] == 0)
            continue;
        const int da = std::abs(int(p[n - 1]) - int(q[n - 1]));
        worstAlpha = std::max(worstAlpha, da);
        bool bad = da > t.alpha;
        // Colour is compared unless both sides are fully transparent. With a colour tolerance of
        // 514, a difference of 514 passes and 515 fails.
        if (p[n - 1] != 0 || q[n - 1] != 0) {
            for (int c = 0; c < n - 1; ++c) {
                const int d = std::abs(int(p[c]) - int(q[c]));
                worstColour = std::max(worstColour, d);
                bad = bad || d > t.colour;
            }
        }
        if (bad && first.empty()) {
            std::ostringstream f;
            // The index becomes coordinates through the raster width; with width 32, index 70 is
            // (6,2).
            f << "first difference at (" << i % a.width << "," << i / a.width << "): ours";
            for (int c = 0; c < n; ++c)
                f << " " << p[c];
            f << ", reference";
            for (int c = 0; c < n; ++c)
                f << " " << q[c];
            first = f.str();
        }
    }
    if (first.empty())
        return {};
    why << first << "; largest colour difference " << worstColour << ", alpha " << worstAlpha;
    return why.str();
}

namespace {
// A missing or unreadable file gives an empty vector.
std::vector<std::uint8_t> fileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}
} // namespace

// When the load operation knows the extension, the file goes through it as in the application.
// Otherwise the bytes go straight to the reader of `format`. An empty picture counts as aborted,
// and the picture is kept only when it is non-empty.
LoadOutcome loadForTest(const std::string& file, int page, FormatId format) {
    if (formatForExtension(fileExtension(file)))
        return loadPictureFile(file, page);
    const ReaderEntry* reader = readerFor(format);
    LoadOutcome out;
    if (!reader)
        return out;
    const std::vector<std::uint8_t> bytes = fileBytes(file);
    ReadResult r = reader->read(ReadSource{bytes, file}, page);
    out.aborted = r.aborted || r.picture.isEmpty();
    out.pageCount = r.pageCount;
    out.format = format;
    if (!r.picture.isEmpty())
        out.picture = std::move(r.picture);
    return out;
}

// Follows the same choice as loadForTest. It gives 0 when no reader exists for the format, and 1
// when the reader has no page counter.
int countPagesForTest(const std::string& file, FormatId format) {
    if (formatForExtension(fileExtension(file)))
        return countPictureFilePages(file);
    const ReaderEntry* reader = readerFor(format);
    if (!reader)
        return 0;
    if (!reader->countPages)
        return 1;
    const std::vector<std::uint8_t> bytes = fileBytes(file);
    return reader->countPages(ReadSource{bytes, file});
}

std::string formatsDataDir() {
    return std::string(QM_TESTDATA) + "/formats";
}

// Walks the subfolder recursively and matches extensions after lowercasing them, so ".JPG" matches
// ".jpg". Paths come back relative to the formats folder and sorted, so the test order and names
// stay stable. An iteration error ends the walk with the files found so far.
std::vector<std::string> dataFiles(std::string_view sub,
                                   const std::vector<std::string>& extensions) {
    std::vector<std::string> files;
    const fs::path root = formatsDataDir();
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root / sub, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
            files.push_back(it->path().lexically_relative(root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// An empty string for a file missing from the inventory, which expectationFor treats as a plain
// match.
std::string identifyStatus(std::string_view relativePath) {
    const auto& rows = inventory();
    const auto it = rows.find(relativePath);
    return it == rows.end() ? std::string() : it->second;
}

// Replaces every character that is not a letter or digit, so "gif/giflib/fire.gif" becomes
// "gif_giflib_fire_gif", a name googletest accepts.
std::string testNameFor(std::string_view relativePath) {
    std::string name;
    for (const char c : relativePath)
        name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name;
}

} // namespace qm::test

namespace qm::testing {

// Converts the picture row by row through convertRowToRgb24 and adds the picture's alpha, or 255
// when it has none.
Rgba toRgba(const Picture& picture) {
    Rgba out{picture.width(), picture.height(), {}};
    out.pixels.resize(std::size_t(out.width) * out.height * 4);
    std::vector<std::uint8_t> row(std::size_t(out.width) * 3);
    for (int y = 0; y < out.height; ++y) {
        convertRowToRgb24(picture, y, 0, out.width, row.data());
        std::uint8_t* o = out.pixels.data() + std::size_t(y) * out.width * 4;
        for (int x = 0; x < out.width; ++x) {
            o[x * 4 + 0] = row[std::size_t(x) * 3 + 0];
            o[x * 4 + 1] = row[std::size_t(x) * 3 + 1];
            o[x * 4 + 2] = row[std::size_t(x) * 3 + 2];
            o[x * 4 + 3] = picture.hasAlpha() ? picture.alphaRow(y)[x] : 255;
        }
    }
    return out;
}

// Makes two runs of convert: one prints the frame size and one dumps 8-bit sRGB RGBA bytes. A byte
// count that does not match the size gives an empty Rgba.
Rgba decodeWithImageMagick(const std::string& file, int frame) {
    Rgba out;
    const std::string input = file + "[" + std::to_string(frame) + "]";
    const auto size = test::runCapture({"convert", input, "-format", "%w %h", "info:"});
    if (!size)
        return out;
    std::istringstream(*size) >> out.width >> out.height;
    const auto pixels =
        test::runCapture({"convert", input, "-colorspace", "sRGB", "-depth", "8", "rgba:-"});
    if (!pixels || pixels->size() != std::size_t(out.width) * out.height * 4)
        return {};
    out.pixels.assign(pixels->begin(), pixels->end());
    return out;
}

// Returns -1 when the sizes differ. Pixels transparent on both sides are skipped; otherwise the
// largest difference is taken over all four channels, alpha included.
int largestDifference(const Rgba& a, const Rgba& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return -1;
    int largest = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        if (a.pixels[i + 3] == 0 && b.pixels[i + 3] == 0)
            continue;
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])));
    }
    return largest;
}

// Walks only as far as the shorter buffer. A pixel transparent on both sides adds only its alpha
// difference, and the mean is over the samples actually compared, or 0 when none were.
Difference compare(const Rgba& a, const Rgba& b) {
    Difference d;
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.pixels.size() && i + 3 < b.pixels.size(); i += 4) {
        const bool transparent = a.pixels[i + 3] == 0 && b.pixels[i + 3] == 0;
        for (int c = 0; c < 4; ++c) {
            if (transparent && c < 3)
                continue;
            const int diff = std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c]));
            d.maxDiff = std::max(d.maxDiff, diff);
            sum += diff;
            ++n;
        }
    }
    d.meanDiff = n ? sum / double(n) : 0;
    return d;
}

} // namespace qm::testing
