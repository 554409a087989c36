#pragma once

#include <string>

namespace qm {

// The status bar's text for a picture: " Height: 480 pixels  Width: 640 pixels ".
std::string statusLineText(int width, int height);

} // namespace qm
