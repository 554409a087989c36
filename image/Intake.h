#pragma once

#include "image/Picture.h"
#include "image/PictureHistory.h"

#include <string>

namespace qm {

// What the picture load routine needs of the main window and its picture view.
class IntakeTarget {
public:
    virtual ~IntakeTarget() = default;
    virtual void removeSelection() = 0;
    virtual const Picture& picture() const = 0;
    virtual void setPicture(Picture picture) = 0; // repaints
    virtual PictureHistory& history() = 0;
    virtual int pageIndex() const = 0; // page or frame a load reads
    virtual void fitWhole() = 0;
    virtual void updateUndoRedoButtons() = 0;
    virtual void setStatusLine(const std::string& text) = 0;
};

// Loads a picture file into the view: selection removed, the file read by its
// extension, a black-and-white picture made 24-bit, the picture fitted, both
// history lists emptied, the buttons and the status line refreshed. A load
// that produces nothing (unknown extension, unreadable format, bad content)
// still refits and resets, acting on the picture already shown. Only an
// error from the load itself (a file that cannot be opened) ends it early,
// and goes on to the caller. Returns true when the load was aborted.
bool loadImageFileInto(IntakeTarget& target, const std::string& fileName);

// Takes in a picture that came without a file (paste, drop): the same steps
// as a file load that produced this picture.
void takeInPicture(IntakeTarget& target, Picture picture);

// Caption under which the black-and-white conversion records the old picture.
inline constexpr const char* kConvertTo24BitCaption = "ConvertTo24Bit";

} // namespace qm
