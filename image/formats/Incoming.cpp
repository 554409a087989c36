/*
 * Decides what a paste or drop brings in and decodes picture data for it. chooseIncoming tries the
 * offered text/uri-list first: localFilesFromUriList extracts local paths, and the first that
 * isPictureFileName accepts wins. Failing that, it lists the offered MIME types of kDataTypes, in
 * table order, that have a reader; failing that, it falls back to the toolkit's own image.
 * decodeIncomingData later turns one of those types plus its bytes into a Picture, keeping only
 * complete decodes. All MIME and scheme comparisons go through lower, so case never matters.
 */
#include "image/formats/Incoming.h"

#include "base/Error.h"
#include "image/formats/Reader.h"

#include <algorithm>
#include <cctype>

namespace qm {

namespace {

// Several aliases map to the same format, for example the three BMP types.
struct DataType {
    std::string_view mime;
    FormatId format;
};

// Best first: lossless and keeping the pixel kind, then lossy.
constexpr DataType kDataTypes[] = {
    {"image/png", FormatId::Png},   {"image/tiff", FormatId::Tiff},    {"image/bmp", FormatId::Bmp},
    {"image/x-bmp", FormatId::Bmp}, {"image/x-ms-bmp", FormatId::Bmp}, {"image/gif", FormatId::Gif},
    {"image/jpeg", FormatId::Jpeg}, {"image/jpg", FormatId::Jpeg},
};

constexpr std::string_view kUriList = "text/uri-list";

// Characters pass through unsigned char so that bytes above 0x7F never reach tolower as negative
// values.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Percent-decoding; nothing for a broken escape or an encoded NUL.
std::optional<std::string> percentDecoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out.push_back(s[i]);
            continue;
        }
        // Two characters must follow the '%'. For example, "a%4" fails, while "%41" becomes "A".
        if (i + 2 >= s.size())
            return std::nullopt;
        const int hi = hexValue(s[i + 1]);
        const int lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return std::nullopt;
        out.push_back(char(hi * 16 + lo));
        i += 2;
    }
    return out;
}

} // namespace

std::vector<std::string> localFilesFromUriList(std::string_view uriList) {
    std::vector<std::string> files;
    std::size_t start = 0;
    // Using <= lets a last line without a newline be read; a trailing newline yields one empty
    // line, which is skipped.
    while (start <= uriList.size()) {
        std::size_t end = uriList.find('\n', start);
        if (end == std::string_view::npos)
            end = uriList.size();
        std::string_view line = uriList.substr(start, end - start);
        start = end + 1;
        // Trims the CR of CRLF line ends and surrounding spaces.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // An address holds no raw control bytes (a NUL would cut the name short).
        if (std::any_of(line.begin(), line.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            continue;
        if (lower(line.substr(0, 5)) != "file:")
            continue;
        std::string_view rest = line.substr(5);
        if (rest.substr(0, 2) == "//") {
            // file://host/path: only this machine's files.
            rest.remove_prefix(2);
            const std::size_t slash = rest.find('/');
            if (slash == std::string_view::npos)
                continue;
            const std::string host = lower(rest.substr(0, slash));
            if (!host.empty() && host != "localhost")
                continue;
            rest.remove_prefix(slash);
        }
        // Only absolute paths are kept; "file:a.png" is dropped.
        if (rest.empty() || rest.front() != '/')
            continue;
        // A line with a broken escape or an encoded NUL is dropped entirely.
        if (const auto path = percentDecoded(rest))
            files.push_back(*path);
    }
    return files;
}

bool isPictureFileName(std::string_view fileName) {
    const std::string ext = fileExtension(fileName);
    if (ext.empty())
        return false;
    // A video name counts only when a video reader is present.
    if (videoKindForExtension(ext) != VideoKind::None)
        return videoReader() != nullptr;
    const auto id = formatForExtension(ext);
    return id && formatRow(*id).readable && readerFor(*id) != nullptr;
}

std::optional<FormatId> formatForMimeType(std::string_view mimeType) {
    const std::string wanted = lower(mimeType);
    for (const DataType& t : kDataTypes)
        if (t.mime == wanted)
            return readerFor(t.format) ? std::optional(t.format) : std::nullopt;
    return std::nullopt;
}

IncomingChoice chooseIncoming(std::span<const std::string> offered,
                              const std::function<std::string()>& uriList, bool toolkitImage) {
    auto offers = [&](std::string_view type) {
        return std::any_of(offered.begin(), offered.end(),
                           [&](const std::string& o) { return lower(o) == type; });
    };
    IncomingChoice choice;
    // The list is fetched only when offered and callable; remaining files are ignored once one
    // qualifies.
    if (offers(kUriList) && uriList) {
        for (const std::string& file : localFilesFromUriList(uriList()))
            if (isPictureFileName(file)) {
                choice.kind = IncomingChoice::Kind::File;
                choice.file = file;
                return choice;
            }
    }
    // Table order keeps the best types first.
    for (const DataType& t : kDataTypes)
        if (offers(t.mime) && formatForMimeType(t.mime))
            choice.dataTypes.emplace_back(t.mime);
    if (!choice.dataTypes.empty())
        choice.kind = IncomingChoice::Kind::Data;
    else if (toolkitImage)
        choice.kind = IncomingChoice::Kind::OtherImage;
    // When nothing qualifies, kind stays Nothing.
    return choice;
}

std::optional<Picture> decodeIncomingData(std::string_view mimeType,
                                          std::span<const std::uint8_t> bytes) {
    const auto id = formatForMimeType(mimeType);
    if (!id || bytes.empty())
        return std::nullopt;
    const ReaderEntry* reader = readerFor(*id);
    try {
        ReadResult r = reader->read(ReadSource{bytes, {}, 0}, 0);
        // A cut-short or empty decode is rejected rather than kept half-read.
        if (r.aborted || r.picture.width() <= 0 || r.picture.height() <= 0)
            return std::nullopt;
        return std::move(r.picture);
    } catch (const std::exception&) {
        return std::nullopt; // too large or out of memory: nothing usable
    }
}

} // namespace qm
