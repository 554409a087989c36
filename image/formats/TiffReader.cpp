// Placeholder until the real Tiff reader lands: decodes nothing.
#include "image/formats/Readers.h"

namespace qm {

ReadResult readTiff(const ReadSource&, int) { return {Picture(), true, 1}; }
int countTiffPages(const ReadSource&) { return 1; }

} // namespace qm
