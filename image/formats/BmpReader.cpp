// Placeholder until the real Bmp reader lands: decodes nothing.
#include "image/formats/Readers.h"

namespace qm {

ReadResult readBmp(const ReadSource&, int) { return {Picture(), true, 1}; }

} // namespace qm
