#pragma once

#include <string>
#include <vector>

namespace iev::plugin {

// The folder of this plug-in's own file.
std::string pluginFolder();

// Folders searched for <language>.traineddata, first match wins: "tessdata"
// beside the plug-in, $TESSDATA_PREFIX, then the system's folders.
std::vector<std::string> modelFolders();

// The first folder holding the model, or empty.
std::string findModelFolder(const std::string& language);

// ":ENG" -> "eng"; empty when the text is no language name.
std::string languageCode(const char* language);

} // namespace iev::plugin
