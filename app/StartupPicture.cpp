/*
 * Resolves the start-up picture's full name from the program's folder alone: the folder itself
 * first, then the library folder one level up under the install subfolder.
 */
#include "app/StartupPicture.h"

#include <QDir>
#include <QFileInfo>

#ifndef QM_DATA_INSTALL_SUBDIR
#define QM_DATA_INSTALL_SUBDIR "lib/quillmoor"
#endif

namespace qm {

namespace {
constexpr char kStartupPicture[] = "quillmoor.png";
constexpr char kPluginFile[] = "libievision.so";
} // namespace

QString startupPicturePath(const QString& programFolder) {
    const QString beside = QDir::cleanPath(programFolder);
    const QString library = QDir::cleanPath(programFolder + QStringLiteral("/../") +
                                            QLatin1String(QM_DATA_INSTALL_SUBDIR));
    const QString name = QLatin1String(kStartupPicture);
    for (const QString& folder : {beside, library})
        if (QFileInfo::exists(folder + u'/' + name))
            return folder + u'/' + name;
    // Installed only when the plug-in is in the library folder and not beside the program; a build
    // tree holding both still picks the program's folder.
    const bool installed = !QFileInfo::exists(beside + u'/' + QLatin1String(kPluginFile)) &&
                           QFileInfo::exists(library + u'/' + QLatin1String(kPluginFile));
    return (installed ? library : beside) + u'/' + name;
}

} // namespace qm
