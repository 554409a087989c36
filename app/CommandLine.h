#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace qm {

// What the program was asked to do by its arguments:
//   quillmoor [FILE...] [--page N]
// Each FILE gets a window of its own; N (0 = first) picks the page or frame
// of a file of several.
struct CommandLine {
    enum class Action {
        Run,  // start the window(s)
        Exit, // print `output` on standard output, exit with 0 (--help, --version)
        Fail, // print `output` on standard error, exit with kUsageStatus
    };
    static constexpr int kUsageStatus = 2;
    // Each file costs a window and a recognizer: a selection of hundreds in a
    // file manager is refused rather than flooding the desktop.
    static constexpr std::size_t kMaxFiles = 10;

    Action action = Action::Run;
    std::vector<QString> files; // absolute paths, in the order given; empty: the start-up page
    int page = 0;
    QString output;
};

// `arguments` without the program name. Relative names are made absolute
// against `workingFolder`, so a window started elsewhere opens the same file.
CommandLine parseCommandLine(const QStringList& arguments, const QString& workingFolder);

QString commandLineUsage();

} // namespace qm
