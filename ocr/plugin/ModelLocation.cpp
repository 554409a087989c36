#include "ocr/plugin/ModelLocation.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace iev::plugin {

namespace {
bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

std::string pluginFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&pluginFolder), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<std::string> modelFolders() {
    std::vector<std::string> folders;
    const std::string own = pluginFolder();
    if (!own.empty())
        folders.push_back(own + "/tessdata");
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix == '/')
        folders.push_back(prefix);
    for (const char* f :
         {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
          "/usr/share/tessdata", "/usr/local/share/tessdata"})
        folders.push_back(f);
    return folders;
}

std::string findModelFolder(const std::string& language) {
    for (const std::string& folder : modelFolders())
        if (isFile(folder + "/" + language + ".traineddata"))
            return folder;
    return {};
}

std::string languageCode(const char* language) {
    if (!language)
        return {};
    const char* s = language[0] == ':' ? language + 1 : language;
    std::string code;
    for (; *s; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        // The code becomes part of a file name: letters, digits and '_' only.
        if (!std::isalnum(c) && c != '_')
            return {};
        code.push_back(char(std::tolower(c)));
    }
    return code.size() > 32 ? std::string() : code;
}

} // namespace iev::plugin
