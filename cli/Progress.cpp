/*
 * Redraws the count in place with a carriage return, remembering the widest line drawn so clear
 * can blank it; the destructor clears, so nothing is left behind.
 */
#include "cli/Progress.h"

#include <algorithm>
#include <ostream>

namespace qm::cli {

Progress::Progress(std::ostream& err, bool terminal, std::string unit, int total)
    : err_(err), on_(terminal && total > 1), unit_(std::move(unit)), total_(total) {}

Progress::~Progress() {
    clear();
}

void Progress::show(int current) {
    if (!on_)
        return;
    const std::string line =
        unit_ + " " + std::to_string(std::min(current, total_)) + "/" + std::to_string(total_);
    // Spaces cover a longer line before it, without relying on escape codes.
    err_ << '\r' << line << std::string(shown_ > line.size() ? shown_ - line.size() : 0, ' ')
         << std::flush;
    // Width only grows: "page 9/10" after "page 10/10" is padded back to ten.
    shown_ = std::max(shown_, line.size());
}

void Progress::clear() {
    if (!on_ || shown_ == 0)
        return;
    err_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
    shown_ = 0;
}

} // namespace qm::cli
