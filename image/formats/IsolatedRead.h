#pragma once

#include "image/formats/Reader.h"

namespace qm {

// Runs a reader in a child process and takes its picture back through a pipe.
// For libraries that abort() on bad input (assertions left on in their build):
// a crash, or a decode running past `timeoutSeconds`, ends as an aborted load
// instead of taking the application down.
ReadResult readIsolated(ReadFn read, const ReadSource& source, int page, int timeoutSeconds = 60);

// Off: readIsolated decodes in the calling process. For fuzzing, where the
// engine must see the decoder's coverage and crashes.
void setReadIsolation(bool on);

} // namespace qm
