#pragma once

#include <string>

namespace qm::pdf {

// A TrueType font program with two glyphs, both empty and 500/1000 em wide:
// the font of the invisible text layer. Every character of the layer is
// drawn with glyph 1; what it stands for comes from the ToUnicode map.
std::string glyphlessFontProgram();

inline constexpr int kGlyphlessAdvance = 500; // per 1000 units of the em

} // namespace qm::pdf
