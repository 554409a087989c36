#pragma once

#include "ocr/EngineContract.h"
#include "text/TextPane.h"

#include <QStringView>

#include <vector>

namespace qm::ocr {

// Words read with less confidence than this are marked in the pane.
inline constexpr float kUnsureConfidence = 60.0f;

// The words of a recognition, through the optional RecognizedWords
// interface; empty when the plug-in does not offer it or a call fails.
std::vector<iev::RecognizedWord> recognizedWords(iev::RecognizedText& text);

// The unsure words as ranges of the pane text made from `engineText` (up to
// its first NUL; every LF, CR or CR LF becomes `lineBreak`, every other
// UTF-16 unit one character).
std::vector<text::TextRange> unsureRanges(const char16_t* engineText,
                                          const std::vector<iev::RecognizedWord>& words,
                                          QStringView lineBreak);

} // namespace qm::ocr
