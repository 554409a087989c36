#pragma once

#include <string>

namespace qm {

// The folder of the running program's executable (empty when unknown): the
// plug-in and the modules are looked for beside it and in its install's
// library folder, by absolute path only.
std::string programFolder();

} // namespace qm
