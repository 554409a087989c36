#pragma once

#include "image/Picture.h"
#include "image/formats/FormatTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// What a paste or a drop brings in, chosen from the formats a clipboard or a
// drag offers. A local picture file wins (it keeps its own format, pages and
// name); then picture data our readers decode, lossless first; then any other
// picture the toolkit can decode; else nothing.
struct IncomingChoice {
    enum class Kind { Nothing, File, Data, OtherImage };
    Kind kind = Kind::Nothing;
    std::string file;                   // File: a local path
    std::vector<std::string> dataTypes; // Data: MIME types worth trying, best first
};

// `offered`: the MIME types on offer. `uriList` fetches the text/uri-list
// (called only when it is offered). `toolkitImage`: the toolkit can turn
// what is offered into a picture of its own.
IncomingChoice chooseIncoming(std::span<const std::string> offered,
                              const std::function<std::string()>& uriList, bool toolkitImage);

// The local files named by a text/uri-list (RFC 2483: one address a line,
// "#" comments), percent-decoded; other schemes and remote hosts are left out.
std::vector<std::string> localFilesFromUriList(std::string_view uriList);

// True when the load operation reads this name by its extension.
bool isPictureFileName(std::string_view fileName);

// The reader for picture data of this MIME type, if ours decodes it.
std::optional<FormatId> formatForMimeType(std::string_view mimeType);

// Decodes picture data with our own reader for `mimeType`: the picture only
// when it was decoded completely (a paste keeps nothing half-read).
std::optional<Picture> decodeIncomingData(std::string_view mimeType,
                                          std::span<const std::uint8_t> bytes);

} // namespace qm
