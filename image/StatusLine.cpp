/*
 * Formats the status bar text, with height first and then width, each in pixels.
 */
#include "image/StatusLine.h"

namespace qm {

std::string statusLineText(int width, int height) {
    return " Height: " + std::to_string(height) + " pixels" + "  Width: " + std::to_string(width) +
           " pixels ";
}

} // namespace qm
