#pragma once

#include "image/Geometry.h"
#include "image/Picture.h"
#include "image/PictureDoc.h"
#include "image/Rotate.h"

#include <string>
#include <string_view>

namespace qm {

// History captions.
inline constexpr std::string_view kCropCaption = "CropSel";
// "Rotate 90.00": the signed angle with two decimals and the given separator.
std::string rotateCaption(double degrees, std::string_view decimalSeparator);

// A quarter turn recorded in the undo list; the redo list is emptied.
// The selection stays (trimmed to the turned picture).
void rotatePicture(PictureDoc& doc, Direction direction, std::string_view decimalSeparator);

// Crops to the selection, recorded as "CropSel", removes the selection and
// empties the redo list. False, with nothing changed, without a selection.
bool cropToSelection(PictureDoc& doc);

// Undo: the shown picture goes to the redo list under the newest undo entry's
// caption and that entry comes back. Nothing happens on an empty undo list.
void undoPicture(PictureDoc& doc);
// Redo mirrors undo.
void redoPicture(PictureDoc& doc);

} // namespace qm
