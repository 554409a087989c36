#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::cli {

// Exit statuses shared by every subcommand.
enum Exit : int {
    kOk = 0,
    kFailed = 1,     // an error; its text went to stderr
    kUsage = 2,      // bad arguments
    kIncomplete = 3, // the picture could not be fully decoded
};

struct Streams {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false; // progress is shown only then
};

// A subcommand gets the arguments after its name.
using CommandFn = int (*)(std::span<const std::string> args, const Streams& io);

struct Command {
    std::string_view name;
    std::string_view synopsis; // arguments, for the overview
    std::string_view summary;  // one line
    std::string_view help;     // shown by `quillmoor-cli NAME --help`
    CommandFn run;
};

// Subcommands, each in its own file.
int runInfo(std::span<const std::string> args, const Streams& io);
int runDecode(std::span<const std::string> args, const Streams& io);

extern const std::string_view kInfoHelp;
extern const std::string_view kDecodeHelp;

// Shared argument handling: `--page N` anywhere, the rest positional.
struct PictureArgs {
    std::string file;
    int page = 0;
    std::string output; // decode only
};
// Parses `FILE [--page N]` (and `OUT` when wantOutput); writes a message to
// io.err and returns false on bad arguments.
bool parsePictureArgs(std::span<const std::string> args, bool wantOutput, PictureArgs& parsed,
                      const Streams& io);

// Parses `FILE... [--page N]`: one file or more.
bool parsePictureFiles(std::span<const std::string> args, std::vector<std::string>& files,
                       int& page, bool& pageGiven, const Streams& io);

bool wantsHelp(std::span<const std::string> args);

} // namespace qm::cli
