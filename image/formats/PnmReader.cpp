// Placeholder until the real Pnm reader lands: decodes nothing.
#include "image/formats/Readers.h"

namespace qm {

ReadResult readPnm(const ReadSource&, int) { return {Picture(), true, 1}; }

} // namespace qm
