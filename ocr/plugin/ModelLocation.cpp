/*
 * Locates Tesseract model files. It builds an ordered list of folders: tessdata beside the
 * plug-in's loaded file, an absolute TESSDATA_PREFIX, then fixed system folders. findModelFolder
 * picks the first folder holding every part of a combined language. installedLanguages lists the
 * codes found across all folders. languageCode turns a language name into a lowercase code fit for
 * file names, which installedLanguages also uses to filter file names.
 */
#include "ocr/plugin/ModelLocation.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace iev::plugin {

namespace {
// stat follows symbolic links, so a link to a model counts. Directories, missing paths and stat
// failures all give false.
bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

std::string pluginFolder() {
    Dl_info info{};
    // Looking up this function's own address gives the path of the loaded object that contains it.
    // The result is empty when the lookup fails or yields no file name.
    if (!dladdr(reinterpret_cast<void*>(&pluginFolder), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    // A path without '/' gives an empty folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<std::string> modelFolders() {
    std::vector<std::string> folders;
    const std::string own = pluginFolder();
    // Skipped when the folder is unknown, so no bare "/tessdata" at the root is searched.
    if (!own.empty())
        folders.push_back(own + "/tessdata");
    // Only an absolute value is taken, used as is with no "/tessdata" added.
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix == '/')
        folders.push_back(prefix);
    // Order is the search priority. A folder listed twice only costs repeated checks, and
    // installedLanguages removes repeated codes.
    for (const char* f :
         {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
          "/usr/share/tessdata", "/usr/local/share/tessdata"})
        folders.push_back(f);
    return folders;
}

std::string findModelFolder(const std::string& language) {
    // Tesseract reads every part of "deu+eng" from one folder: the first
    // folder that holds them all.
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t plus = language.find('+', from);
        // When no '+' is left, plus is npos and substr takes the rest. For example, "deu+eng"
        // gives "deu" then "eng".
        parts.push_back(language.substr(from, plus - from));
        if (plus == std::string::npos)
            break;
        from = plus + 1;
    }
    for (const std::string& folder : modelFolders()) {
        bool all = true;
        for (const std::string& part : parts)
            all = all && isFile(folder + "/" + part + ".traineddata");
        if (all)
            return folder;
    }
    return {};
}

std::vector<std::string> installedLanguages() {
    std::vector<std::string> codes;
    const std::string suffix = ".traineddata";
    for (const std::string& folder : modelFolders()) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            continue;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            // The name must be longer than the suffix, so a file named only ".traineddata" is
            // skipped.
            if (name.size() <= suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string code = name.substr(0, name.size() - suffix.size());
            // Orientation and equation models are no languages to read.
            if (code == "osd" || code == "equ" || languageCode(code.c_str()) != code ||
                !isFile(folder + "/" + name))
                continue;
            codes.push_back(code);
        }
        ::closedir(dir);
    }
    // Sorting before unique merges a code found in several folders into one entry.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

std::string languageCode(const char* language) {
    if (!language)
        return {};
    // One leading ':' is dropped.
    const char* s = language[0] == ':' ? language + 1 : language;
    std::string code;
    bool partStart = true;
    for (; *s; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        // The code becomes part of file names: letters, digits and '_' only,
        // parts joined by single '+'.
        if (c == '+') {
            // A '+' at the start or right after another '+' rejects the name, as with "+eng" or
            // "deu++eng".
            if (partStart)
                return {};
            partStart = true;
        } else if (std::isalnum(c) || c == '_') {
            partStart = false;
        } else {
            return {};
        }
        // Casting to unsigned char first keeps std::isalnum and std::tolower defined for bytes
        // above 127.
        code.push_back(char(std::tolower(c)));
    }
    // partStart still set means empty input or a trailing '+'. For example, "deu+" gives empty, as
    // does any code over 128 characters.
    return partStart || code.size() > 128 ? std::string() : code;
}

} // namespace iev::plugin
