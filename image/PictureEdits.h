#pragma once

#include "image/Geometry.h"
#include "image/Picture.h"
#include "image/PictureHistory.h"
#include "image/Rotate.h"

#include <string>
#include <string_view>

namespace qm {

// What the picture edits work on: the shown picture, its selection and its
// history. The picture view provides it in the application; tests use a
// plain object.
class PictureDocument {
public:
    virtual ~PictureDocument() = default;
    virtual const Picture& picture() const = 0;
    // Replaces the picture; the zoom stays and a selection is trimmed to it.
    virtual void setPicture(Picture picture) = 0;
    virtual bool hasSelection() const = 0;
    virtual PixelRect selection() const = 0;
    virtual void removeSelection() = 0;
    virtual PictureHistory& history() = 0;
};

// History captions.
inline constexpr std::string_view kCropCaption = "CropSel";
// "Rotate 90.00": the signed angle with two decimals and the given separator.
std::string rotateCaption(double degrees, std::string_view decimalSeparator);

// A quarter turn recorded in the undo list; the redo list is emptied.
// The selection stays (trimmed to the turned picture).
void rotatePicture(PictureDocument& doc, Direction direction, std::string_view decimalSeparator);

// Crops to the selection, recorded as "CropSel", removes the selection and
// empties the redo list. False, with nothing changed, without a selection.
bool cropToSelection(PictureDocument& doc);

// Undo: the shown picture goes to the redo list under the newest undo entry's
// caption and that entry comes back. Nothing happens on an empty undo list.
void undoPicture(PictureDocument& doc);
// Redo mirrors undo.
void redoPicture(PictureDocument& doc);

} // namespace qm
