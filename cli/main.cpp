// quillmoor-cli: the command-line companion. Loads pictures exactly as the
// application does (same format table, readers and load operation).
#include "cli/Command.h"
#include "cli/OcrCommand.h"
#include "image/formats/metafile/qt/QtMetafileCanvas.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace qm::cli {

namespace {

// One row per subcommand.
const Command kCommands[] = {
    {"info", "FILE [--page N]", "describe a picture file as the application reads it", kInfoHelp,
     &runInfo},
    {"decode", "FILE [--page N] OUT.pam", "decode a picture file into a PAM file", kDecodeHelp,
     &runDecode},
    {"ocr", "FILE... [--page N | --all-pages] [--rect X,Y,W,H] [-j N] [--pdf OUT.pdf]",
     "recognise a picture's text as the application does", kOcrHelp, &runOcr},
};

// Lists each row of kCommands with its name, synopsis and summary, so a new row appears here with
// no other change.
void printOverview(std::ostream& out) {
    out << "Usage: quillmoor-cli COMMAND [ARGS]\n\nCommands:\n";
    for (const Command& c : kCommands)
        out << "  " << c.name << " " << c.synopsis << "\n      " << c.summary << "\n";
    out << "\n`quillmoor-cli COMMAND --help` describes one command.\n"
           "Exit status: 0 done, 1 error, 2 bad arguments, 3 picture not fully decoded.\n";
}

} // namespace

int run(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Checks once whether standard error is a terminal, for the command to use.
    const Streams io{std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0};
    // No arguments is a usage error, so the overview goes to standard error with kUsage; an
    // explicit help request prints to standard output and returns kOk.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printOverview(args.empty() ? std::cerr : std::cout);
        return args.empty() ? kUsage : kOk;
    }
    // Linear search of the table by name; the first matching row wins.
    const auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                                 [&](const Command& c) { return c.name == args[0]; });
    if (it == std::end(kCommands)) {
        std::cerr << "quillmoor-cli: unknown command \"" << args[0] << "\"\n";
        printOverview(std::cerr);
        return kUsage;
    }
    // The command sees only its own arguments, without its name.
    const std::span<const std::string> rest(args.begin() + 1, args.end());
    // A help request for one command prints its synopsis and long help and runs nothing.
    if (wantsHelp(rest)) {
        std::cout << "Usage: quillmoor-cli " << it->name << " " << it->synopsis << "\n\n"
                  << it->help;
        return kOk;
    }
    // Any std::exception escaping a command is reported by its message alone and becomes kFailed;
    // every other status comes from the command itself.
    try {
        return it->run(rest, io);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return kFailed;
    }
}

} // namespace qm::cli

int main(int argc, char** argv) {
    // Metafiles are drawn with Qt; an offscreen GUI object is made only when one is loaded.
    qm::metafile::registerQtMetafileCanvasWithOwnGui();
    return qm::cli::run(argc, argv);
}
