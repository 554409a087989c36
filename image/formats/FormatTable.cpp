/*
 * Looks up rows of kFormatTable and builds the Open dialog's file type list from them. The table's
 * ";"-separated, upper-case extension lists are split by forEachExtension and compared
 * lower-cased. The dialog builder asks a hasReader callback which rows to offer, and joinFilter
 * flattens the resulting entries into a "|"-separated string.
 */
#include "image/formats/FormatTable.h"

#include "image/formats/Reader.h"

#include <algorithm>
#include <cctype>

namespace qm {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An empty list never calls f, and a trailing ";" adds no empty item; "A;;B" yields "A", "", "B".
template <typename F> void forEachExtension(std::string_view list, F f) {
    while (!list.empty()) {
        const auto semi = list.find(';');
        f(list.substr(0, semi));
        if (semi == std::string_view::npos)
            break;
        list.remove_prefix(semi + 1);
    }
}

// For example, "JPG;JPEG" becomes "*.jpg;*.jpeg".
std::string patternList(std::string_view extensions) {
    std::string out;
    forEachExtension(extensions, [&](std::string_view e) {
        if (!out.empty())
            out += ';';
        out += "*." + lower(e);
    });
    return out;
}

} // namespace

const FormatRow& formatRow(FormatId id) {
    for (const auto& row : kFormatTable)
        if (row.id == id)
            return row;
    return kFormatTable[0]; // unreachable: every id has a row
}

std::string fileExtension(std::string_view fileName) {
    const auto slash = fileName.find_last_of('/');
    const auto dot = fileName.find_last_of('.');
    // A dot before the last "/" belongs to a directory, so "a.b/c" has no extension. Only "/"
    // counts as a delimiter, and "Photo.JPG" gives ".jpg".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return lower(fileName.substr(dot));
}

std::optional<FormatId> formatForExtension(std::string_view ext) {
    if (!ext.empty() && ext.front() == '.')
        ext.remove_prefix(1);
    if (ext.empty())
        return std::nullopt;
    const std::string wanted = lower(ext);
    // Rows are tried in table order, so the first row listing an extension wins.
    for (const auto& row : kFormatTable) {
        bool found = false;
        forEachExtension(row.extensions,
                         [&](std::string_view e) { found = found || lower(e) == wanted; });
        if (found)
            return row.id;
    }
    return std::nullopt;
}

VideoKind videoKindForExtension(std::string_view ext) {
    const std::string e = lower(ext);
    if (e == ".avi")
        return VideoKind::Avi;
    if (e == ".wmv" || e == ".mpg" || e == ".mpeg")
        return VideoKind::DirectShow;
    return VideoKind::None;
}

std::vector<FilterEntry> openDialogFilter(const std::function<bool(FormatId)>& hasReader,
                                          bool hasVideo) {
    auto offered = [&](const FormatRow& row) {
        // Write-only rows and rows with no extensions (such as the raw bitmap row) are never
        // offered, whatever hasReader says.
        return row.readable && !row.extensions.empty() && hasReader(row.id);
    };
    std::vector<FilterEntry> entries;

    // Every extension of every offered row, so that a .tiff or .jpeg file shows
    // under the common entry as well; each pattern once.
    std::string common;
    std::vector<std::string> seen;
    auto addCommon = [&](std::string_view extension) {
        std::string pattern = "*." + lower(extension);
        // A linear search keeps each pattern once in the common entry, even when several rows or
        // the video list repeat it.
        if (std::find(seen.begin(), seen.end(), pattern) != seen.end())
            return;
        if (!common.empty())
            common += ';';
        common += pattern;
        seen.push_back(std::move(pattern));
    };
    for (const auto& row : kFormatTable)
        if (offered(row))
            forEachExtension(row.extensions, addCommon);
    if (hasVideo)
        for (std::string_view e : {"avi", "mpg", "mpeg", "wmv"})
            addCommon(e);
    // These two entries always come first, even when nothing is offered and the common pattern
    // list is empty.
    entries.push_back({"Common Graphic Files (" + common + ")", common});
    entries.push_back({"All Files (*.*)", "*.*"});

    auto addRow = [&](const FormatRow& row) {
        const std::string patterns = patternList(row.extensions);
        entries.push_back({std::string(row.description) + " (" + patterns + ")", patterns});
    };
    // JPEG is placed first among the per-format entries, and the loop below skips it so it is not
    // listed twice.
    const FormatRow& jpeg = formatRow(FormatId::Jpeg);
    if (offered(jpeg))
        addRow(jpeg);
    for (const auto& row : kFormatTable)
        if (row.id != FormatId::Jpeg && offered(row))
            addRow(row);

    if (hasVideo) {
        entries.push_back({"Video for Windows (*.avi)", "*.avi"});
        entries.push_back({"Mpeg (*.mpeg;*.mpg)", "*.mpeg;*.mpg"});
        entries.push_back({"Windows Media Video (*.wmv)", "*.wmv"});
    }
    return entries;
}

std::vector<FilterEntry> openDialogFilter() {
    // The callback treats a format as readable when readerFor returns a reader for it.
    return openDialogFilter([](FormatId id) { return readerFor(id) != nullptr; },
                            videoReader() != nullptr);
}

std::string joinFilter(const std::vector<FilterEntry>& entries) {
    std::string out;
    for (const auto& e : entries) {
        if (!out.empty())
            out += '|';
        // For example, two entries give "A (*.a)|*.a|B (*.b)|*.b".
        out += e.text + '|' + e.patterns;
    }
    return out;
}

} // namespace qm
