#pragma once

#include "image/Picture.h"
#include "image/PictureDoc.h"

#include <string>

namespace qm {

// What a file load came to.
struct FileIntake {
    bool read = false;   // a picture, perhaps only part of one, is now shown
    bool aborted = true; // no complete picture
    std::string reason;  // why not, when the load can tell; one sentence, may be empty
};

// Loads page `pageIndex` of a picture file into the document: the file read
// by its extension, then the selection removed, the picture replaced (a
// black-and-white one made 24-bit), both history lists emptied and the file
// noted, all told to the observers as one change. A damaged file that yields
// part of a picture loads that part. A load that yields no picture at all
// (unknown extension, unreadable format, content beyond reading) touches
// nothing and says why in the result where it can. An error from the load
// itself (a file that cannot be opened) touches nothing either and goes on
// to the caller. Fitting the view and refreshing the buttons and the status
// line are the window's part, after a load that read a picture.
FileIntake loadImageFileInto(PictureDoc& doc, const std::string& fileName, int pageIndex);

// Takes in a picture that came without a file (paste, drop): the same steps
// as a file load that produced this picture, and no file.
void takeInPicture(PictureDoc& doc, Picture picture);

// Caption under which the black-and-white conversion records the old picture.
inline constexpr const char* kConvertTo24BitCaption = "ConvertTo24Bit";

} // namespace qm
