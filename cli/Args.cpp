#include "cli/Command.h"

#include <charconv>
#include <ostream>
#include <vector>

namespace qm::cli {

bool wantsHelp(std::span<const std::string> args) {
    for (const std::string& a : args)
        if (a == "--help" || a == "-h")
            return true;
    return false;
}

bool parsePictureArgs(std::span<const std::string> args, bool wantOutput, PictureArgs& parsed,
                      const Streams& io) {
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--page") {
            if (i + 1 >= args.size()) {
                io.err << "--page needs a number\n";
                return false;
            }
            const std::string& n = args[++i];
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), parsed.page);
            if (ec != std::errc() || end != n.data() + n.size() || parsed.page < 0) {
                io.err << "--page needs a number of 0 or more, not \"" << n << "\"\n";
                return false;
            }
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            io.err << "unknown option \"" << a << "\"\n";
            return false;
        } else {
            positional.push_back(a);
        }
    }
    const std::size_t wanted = wantOutput ? 2 : 1;
    if (positional.size() != wanted) {
        io.err << (positional.size() < wanted ? "missing arguments" : "too many arguments")
               << " (see --help)\n";
        return false;
    }
    parsed.file = positional[0];
    if (wantOutput)
        parsed.output = positional[1];
    return true;
}

} // namespace qm::cli
