#pragma once

#include <string>
#include <vector>

namespace iev::plugin {

// The folder of this plug-in's own file.
std::string pluginFolder();

// Folders searched for <language>.traineddata, first match wins: "tessdata"
// beside the plug-in, $TESSDATA_PREFIX, then the system's folders.
std::vector<std::string> modelFolders();

// The first folder holding the model (every part of "deu+eng"), or empty.
std::string findModelFolder(const std::string& language);

// Codes of the language models in any of those folders, sorted, once each.
std::vector<std::string> installedLanguages();

// ":ENG" -> "eng", "deu+ENG" -> "deu+eng"; empty when the text is no language name.
std::string languageCode(const char* language);

} // namespace iev::plugin
