#pragma once

#include <QString>

namespace qm {

// The start-up page's full name. It lies beside the program in the build
// tree and in the install's library folder (with the engine plug-in) once
// installed; both are found from the program's own folder, never from the
// working directory. When neither holds it, the name is the one where the
// rest of the program's files are, so the error names the right place.
QString startupPicturePath(const QString& programFolder);

} // namespace qm
