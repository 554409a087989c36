#pragma once

#include "text/Encoding.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace qm::text {

// The save dialog for text files; it remembers the last chosen full name and
// offers it again the next time.
class SaveFileDialog {
public:
    virtual ~SaveFileDialog() = default;
    // The chosen full name (".txt" added to a name typed without an
    // extension), or nothing when the user cancelled.
    virtual std::optional<QString> run() = 0;
};

enum class OverwriteAnswer { Yes, No, Cancel };

// The "Confirm" box asked before an existing file is replaced.
class OverwritePrompt {
public:
    virtual ~OverwritePrompt() = default;
    virtual OverwriteAnswer ask(const QString& fileName) = 0;
};

// The file system as Save Text sees it.
class TextFileSystem {
public:
    virtual ~TextFileSystem() = default;
    // True when an entry of that name exists and is not a folder.
    virtual bool isExistingFile(const QString& fileName) const = 0;
    // Replaces the file's content with data; throws qm::Error with the
    // user-facing message, leaving an existing file as it was.
    virtual void writeFile(const QString& fileName, QByteArrayView data) = 0;
};

// The file name with ".txt" added when it has no extension.
QString withTextExtension(const QString& fileName);

// Save Text: asks for a name, confirms before replacing a file, writes the
// pane's text in the 8-bit encoding, byte for byte. True when the file was
// written; false when the user cancelled. Throws qm::Error.
bool saveText(const QString& paneText, SaveFileDialog& dialog, OverwritePrompt& prompt,
              TextFileSystem& files, const TextCodec8& codec = systemCodec());

} // namespace qm::text
