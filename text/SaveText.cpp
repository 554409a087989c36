/*
 * Save Text's flow: the dialog supplies the name, an existing file needs Yes from the prompt, and
 * then the codec's bytes go to the file system in one write.
 */
#include "text/SaveText.h"

#include <QFileInfo>

namespace qm::text {

QString withTextExtension(const QString& fileName) {
    // "notes" becomes "notes.txt", while "notes.md" and an empty name stay as they are.
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QStringLiteral(".txt");
}

bool saveText(const QString& paneText, SaveFileDialog& dialog, OverwritePrompt& prompt,
              TextFileSystem& files, const TextCodec8& codec) {
    const std::optional<QString> fileName = dialog.run();
    if (!fileName || fileName->isEmpty())
        return false;
    // No and Cancel both end the save as a cancel.
    if (files.isExistingFile(*fileName) && prompt.ask(*fileName) != OverwriteAnswer::Yes)
        return false;
    files.writeFile(*fileName, codec.encode(paneText));
    return true;
}

} // namespace qm::text
