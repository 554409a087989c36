// Fuzz target for what another program puts on the clipboard or drags in:
// the text/uri-list parser and the choice among the offered formats.
//
// Input: [0] a bit set of offered types (uri-list, PNG, BMP, JPEG, WebP,
// plain text; bit 6: the toolkit reads an image), then the uri-list's bytes.
//
// Every local file must be an absolute path without NULs; a chosen file must
// be one of them and a picture name; data types must be among those offered.
#include "image/formats/Incoming.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "incoming check failed: %s\n", what);
    std::abort();
}

constexpr const char* kTypes[] = {"text/uri-list", "image/png",  "image/bmp",
                                  "image/jpeg",    "image/webp", "text/plain"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const std::string list(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::vector<std::string> files = qm::localFilesFromUriList(list);
    for (const std::string& f : files) {
        if (f.empty() || f.front() != '/')
            fail("a local file that is not an absolute path");
        if (f.find('\0') != std::string::npos)
            fail("a NUL inside a file name");
    }

    std::vector<std::string> offered;
    for (std::size_t i = 0; i < std::size(kTypes); ++i)
        if (flags & (1u << i))
            offered.emplace_back(kTypes[i]);
    int fetched = 0;
    const qm::IncomingChoice choice = qm::chooseIncoming(
        offered,
        [&] {
            ++fetched;
            return list;
        },
        (flags & 0x40) != 0);
    if (fetched > 1)
        fail("the uri-list was read more than once");
    switch (choice.kind) {
    case qm::IncomingChoice::Kind::File:
        if (std::find(files.begin(), files.end(), choice.file) == files.end())
            fail("the chosen file is not in the list");
        if (!qm::isPictureFileName(choice.file))
            fail("the chosen file is no picture");
        break;
    case qm::IncomingChoice::Kind::Data:
        for (const std::string& t : choice.dataTypes)
            if (std::find(offered.begin(), offered.end(), t) == offered.end())
                fail("a data type that was not offered");
        break;
    case qm::IncomingChoice::Kind::OtherImage:
        if (!(flags & 0x40))
            fail("the toolkit's image chosen though it reads none");
        break;
    case qm::IncomingChoice::Kind::Nothing:
        break;
    }
    return 0;
}
