/*
 * Snaps a number to an option's range grid or to its nearest listed word.
 */
#include "image/scan/ScanOption.h"

#include <algorithm>
#include <cmath>

namespace qm::scan {

double constrainNumber(const ScanOption& option, double value) {
    switch (option.constraint) {
    case ScanOption::Constraint::Range: {
        // The upper bound is at least min because std::clamp needs low <= high.
        double v = std::clamp(value, option.min, std::max(option.min, option.max));
        if (option.quant > 0) {
            v = option.min + std::round((v - option.min) / option.quant) * option.quant;
            // Rounding can pass a max that is off the grid: min 0, max 90, quant 25 and value 90
            // give 100, stepped back to 75.
            if (v > option.max)
                v -= option.quant;
        }
        return v;
    }
    case ScanOption::Constraint::WordList: {
        if (option.words.empty())
            return value;
        return *std::min_element(option.words.begin(), option.words.end(), [&](double a, double b) {
            return std::abs(a - value) < std::abs(b - value);
        });
    }
    default:
        return value;
    }
}

} // namespace qm::scan
