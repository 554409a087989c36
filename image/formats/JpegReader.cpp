// Placeholder until the real Jpeg reader lands: decodes nothing.
#include "image/formats/Readers.h"

namespace qm {

ReadResult readJpeg(const ReadSource&, int) { return {Picture(), true, 1}; }

} // namespace qm
