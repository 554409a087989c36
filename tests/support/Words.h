#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace qm::test {

// The words of a text, white space aside: how recognised text is compared.
inline std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

} // namespace qm::test
