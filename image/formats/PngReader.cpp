// Placeholder until the real Png reader lands: decodes nothing.
#include "image/formats/Readers.h"

namespace qm {

ReadResult readPng(const ReadSource&, int) { return {Picture(), true, 1}; }

} // namespace qm
