/*
 * Parses the arguments of picture commands: splitPageOption takes `--page N` wherever it appears,
 * rejects any other word starting with '-', and passes the rest on as positional arguments.
 * parsePictureArgs then wants exactly one file, or a file and an output, while parsePictureFiles
 * wants one or more files. Each error writes one line to io.err and returns false.
 */
#include "cli/Command.h"

#include <charconv>
#include <ostream>
#include <vector>

namespace qm::cli {

namespace {

// `--page N` anywhere, the rest positional.
bool splitPageOption(std::span<const std::string> args, int& page, bool& pageGiven,
                     std::vector<std::string>& positional, const Streams& io) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--page") {
            if (i + 1 >= args.size()) {
                io.err << "--page needs a number\n";
                return false;
            }
            const std::string& n = args[++i];
            // The whole word must parse and be 0 or more, so "3x" and "-1" are rejected; a
            // repeated --page keeps the last value.
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), page);
            if (ec != std::errc() || end != n.data() + n.size() || page < 0) {
                io.err << "--page needs a number of 0 or more, not \"" << n << "\"\n";
                return false;
            }
            pageGiven = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            io.err << "unknown option \"" << a << "\"\n";
            return false;
        } else {
            positional.push_back(a);
        }
    }
    return true;
}

} // namespace

bool wantsHelp(std::span<const std::string> args) {
    for (const std::string& a : args)
        if (a == "--help" || a == "-h")
            return true;
    return false;
}

bool parsePictureArgs(std::span<const std::string> args, bool wantOutput, PictureArgs& parsed,
                      const Streams& io) {
    std::vector<std::string> positional;
    bool pageGiven = false;
    // Without --page, parsed.page keeps whatever value the caller set before.
    if (!splitPageOption(args, parsed.page, pageGiven, positional, io))
        return false;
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

bool parsePictureFiles(std::span<const std::string> args, std::vector<std::string>& files,
                       int& page, bool& pageGiven, const Streams& io) {
    // Files are appended, so a list that is not empty on entry keeps its entries.
    if (!splitPageOption(args, page, pageGiven, files, io))
        return false;
    if (files.empty()) {
        io.err << "missing arguments (see --help)\n";
        return false;
    }
    return true;
}

} // namespace qm::cli
