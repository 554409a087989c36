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

// What a file load came to.
struct FileIntake {
    bool read = false;   // a picture, perhaps only part of one, is now shown
    bool aborted = true; // no complete picture
    std::string reason;  // why not, when the load can tell; one sentence, may be empty
};

// Loads a picture file into the view: the file read by its extension, the
// selection removed, a black-and-white picture made 24-bit, the picture
// fitted, both history lists emptied, the buttons and the status line
// refreshed. A damaged file that yields part of a picture loads that part.
// A load that yields no picture at all (unknown extension, unreadable
// format, content beyond reading) touches nothing and says why in the
// result where it can. An error from the load itself (a file that cannot
// be opened) touches nothing either and goes on to the caller.
FileIntake loadImageFileInto(IntakeTarget& target, const std::string& fileName);

// Takes in a picture that came without a file (paste, drop): the same steps
// as a file load that produced this picture.
void takeInPicture(IntakeTarget& target, Picture picture);

// Caption under which the black-and-white conversion records the old picture.
inline constexpr const char* kConvertTo24BitCaption = "ConvertTo24Bit";

} // namespace qm
