#pragma once

#include <iosfwd>
#include <string>

namespace qm::cli {

// A one-line report such as "page 3/10" on standard error, redrawn in place.
// Says nothing when standard error is not a terminal (a log or a pipe gets
// no carriage returns) or when there is only one item.
class Progress {
public:
    Progress(std::ostream& err, bool terminal, std::string unit, int total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Item `current` (1-based) is being read.
    void show(int current);
    // Blanks the line; call before writing anything else to the stream.
    void clear();

private:
    std::ostream& err_;
    bool on_;
    std::string unit_;
    int total_;
    std::size_t shown_ = 0; // characters on the line now
};

} // namespace qm::cli
