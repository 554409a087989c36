/*
 * Writes whole files for the local file system and builds the "Cannot create file" message used
 * when that fails. On Windows QSaveFile writes and commits. Elsewhere writeFile resolves a
 * symbolic link, checks that the target may be written, writes to a randomly named hidden
 * temporary beside it, syncs it, renames it over the target and syncs the folder. When a
 * replacement is impossible or would change links, ownership or file type, it truncates and writes
 * the named file in place. writeAll loops over writeSome, and TempFile cleans up on every early
 * exit.
 */
#include "text/LocalFileSystem.h"

#include "base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <QSaveFile>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qm::text {

namespace {

[[noreturn]] void throwStreamWriteError() {
    throw Error("Stream write error");
}

QString absoluteName(const QString& fileName) {
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

#ifndef _WIN32

// Turns an errno value into the system's text inside the standard message.
[[noreturn]] void throwCannotCreate(const QString& fileName, int errnoValue) {
    const QString reason = QString::fromStdString(systemErrorText(errnoValue));
    throw Error(cannotCreateFileMessage(fileName, reason).toStdString());
}

// Closes a descriptor and removes the temporary file it belongs to unless
// the work got as far as the rename.
class TempFile {
public:
    TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    // Runs on every exception path, so a temporary is removed unless keep() was called after the
    // rename. After close() fd_ is -1, so the descriptor is not closed twice.
    ~TempFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Closes the descriptor; false when the close reports a lost write.
    bool close() {
        // fd_ is cleared before closing, so the destructor never closes it again, whether or not
        // the close succeeds.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void keep() { path_.clear(); }

private:
    int fd_;
    std::string path_;
};

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // For example, "/a" gives "/", "dir/a" gives "dir", and a bare "a" gives ".".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the target, short enough for any file system.
std::string tempNameFor(const std::string& target) {
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // With the base cut to 200 bytes, the name is at most 200 + 2 + 8 + 4 = 214 bytes.
    std::string base = baseOf(target).substr(0, 200);
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix += kDigits[QRandomGenerator::global()->bounded(int(sizeof kDigits - 1))];
    const std::string folder = folderOf(target);
    // For example, "/home/u/x.txt" yields "/home/u/.x.txt.<8 random characters>.tmp". A target at
    // the root gets no doubled slash.
    return (folder == "/" ? std::string() : folder) + "/." + base + "." + suffix + ".tmp";
}

void syncFolder(const std::string& folder) {
    // Syncing the folder makes the rename durable. Failures here are not reported, because the
    // data has already replaced the target.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

#endif

} // namespace

QString cannotCreateFileMessage(const QString& fileName, const QString& reason) {
    return QStringLiteral("Cannot create file \"%1\". %2").arg(absoluteName(fileName), reason);
}

bool LocalFileSystem::isExistingFile(const QString& fileName) const {
    const QFileInfo info(fileName);
    return info.exists() && !info.isDir();
}

#ifdef _WIN32

ssize_t LocalFileSystem::writeSome(int, const char*, std::size_t) {
    return -1;
}
void LocalFileSystem::writeAll(int, QByteArrayView) {}

void LocalFileSystem::writeFile(const QString& fileName, QByteArrayView data) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(cannotCreateFileMessage(fileName, file.errorString()).toStdString());
    // A short write cancels, so the existing file is not replaced.
    if (file.write(data.data(), data.size()) != data.size()) {
        file.cancelWriting();
        throwStreamWriteError();
    }
    if (!file.commit())
        throw Error(cannotCreateFileMessage(fileName, file.errorString()).toStdString());
}

#else

ssize_t LocalFileSystem::writeSome(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}

void LocalFileSystem::writeAll(int fd, QByteArrayView data) {
    const char* at = data.data();
    std::size_t left = std::size_t(data.size());
    while (left > 0) {
        const ssize_t n = writeSome(fd, at, left);
        // An interrupted write is retried. A zero-byte write counts as failure, so the loop cannot
        // spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throwStreamWriteError();
        at += n;
        left -= std::size_t(n);
    }
}

void LocalFileSystem::writeFile(const QString& fileName, QByteArrayView data) {
    const std::string named =
        QFile::encodeName(QFileInfo(fileName).absoluteFilePath()).toStdString();

    // Write through a symbolic link to the file it names.
    std::string target = named;
    struct stat st {};
    // lstat reports on the link itself rather than on what it names.
    bool exists = ::lstat(named.c_str(), &st) == 0;
    bool inPlace = false;
    if (exists && S_ISLNK(st.st_mode)) {
        // realpath follows the whole chain of links; null means it could not be resolved.
        if (char* resolved = ::realpath(named.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
            exists = ::stat(target.c_str(), &st) == 0;
        } else {
            inPlace = true; // dangling: creating through the link is all we can do
        }
    }
    if (exists && S_ISDIR(st.st_mode))
        throwCannotCreate(fileName, EISDIR);
    // Pipes, devices and other special files cannot be replaced by a rename, so they are written
    // in place.
    if (exists && !S_ISREG(st.st_mode))
        inPlace = true;

    if (exists && !inPlace) {
        // A file we may not write must stay refused, even though the folder
        // would let us replace it.
        const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // The probe checks write permission on the file itself, and its errno becomes the reported
        // reason.
        if (probe < 0)
            throwCannotCreate(fileName, errno);
        ::close(probe);
    }

    if (!inPlace) {
        int fd = -1;
        std::string tempPath;
        // Up to 100 names are tried. O_EXCL keeps any existing file from being taken over; only a
        // clash (EEXIST) tries another name, and any other error stops at once.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            tempPath = tempNameFor(target);
            fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        // An existing file in a folder that refuses new entries (EACCES or EPERM) falls back to
        // writing in place. Any other case reports the error.
        if (fd < 0) {
            const int error = errno;
            // A writable file in a folder we may not create in: the old way.
            if (!(exists && (error == EACCES || error == EPERM)))
                throwCannotCreate(fileName, error);
            inPlace = true;
        } else {
            TempFile temp(fd, tempPath);
            // A replacement must not split hard links or hand the file to
            // another owner or group; where it would, write in place.
            const bool sameIdentity =
                !exists ||
                (st.st_nlink <= 1 && ((st.st_uid == ::geteuid() && st.st_gid == ::getegid()) ||
                                      ::fchown(fd, st.st_uid, st.st_gid) == 0));
            // A new file always qualifies. An existing one qualifies only with at most one link
            // and either our effective owner and group or a successful fchown of the temporary to
            // its owner and group.
            if (sameIdentity) {
                if (exists)
                    ::fchmod(fd, st.st_mode & 07777);
                writeAll(fd, data);
                // The contents reach the disk before they replace the old file. A failed close can
                // also report a lost write.
                if (::fsync(fd) != 0 || !temp.close())
                    throwStreamWriteError();
                // rename swaps the target for the temporary in one step. If it fails, the TempFile
                // destructor removes the temporary.
                if (::rename(temp.path().c_str(), target.c_str()) != 0)
                    throwCannotCreate(fileName, errno);
                // From here the temporary is the target, so it must not be unlinked.
                temp.keep();
                syncFolder(folderOf(target));
                return;
            }
            inPlace = true; // the temporary goes with `temp`
        }
    }

    // Opens the name as given, so a dangling link or special file is written through, and
    // truncates the old contents before writing.
    const int fd = ::open(named.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throwCannotCreate(fileName, errno);
    TempFile file(fd, std::string()); // closes, removes nothing
    writeAll(fd, data);
    if (!file.close())
        throwStreamWriteError();
}

#endif

} // namespace qm::text
