// Placeholder until the real Gif reader lands: decodes nothing.
#include "image/formats/Readers.h"

namespace qm {

ReadResult readGif(const ReadSource&, int) { return {Picture(), true, 1}; }
int countGifFrames(const ReadSource&) { return 1; }

} // namespace qm
