#pragma once

#include "text/SaveText.h"

#include <cstddef>
#include <sys/types.h>

namespace qm::text {

// Writes text files safely: the data goes to a new file in the same folder,
// is flushed to disk, and then replaces the target in one rename, so a full
// disk or a crash never leaves a half-written file where a good one was. A
// replaced file keeps its permissions (and owner where allowed); a new file
// gets the permissions a plain create would give.
//
// Entries that cannot be replaced by a rename (devices, pipes, dangling
// links, files with several hard links or another owner) and files in a
// folder we may not create in are written in place.
class LocalFileSystem : public TextFileSystem {
public:
    bool isExistingFile(const QString& fileName) const override;
    void writeFile(const QString& fileName, QByteArrayView data) override;

protected:
    // One write of at most size bytes, as write(2): tests stand in for it to
    // make a write fail part-way.
    virtual ssize_t writeSome(int fd, const char* data, std::size_t size);

private:
    void writeAll(int fd, QByteArrayView data);
};

// The message for a file that cannot be created: the full path and the
// system's reason.
QString cannotCreateFileMessage(const QString& fileName, const QString& reason);

} // namespace qm::text
