/*
 * Turns a file name into a decoded picture. The extension picks a picture format or a video kind,
 * and a reader function is looked up for it. runReader then maps the whole file read-only and
 * hands its bytes to that reader. The mapping lives only for one reader call, so no reader may
 * keep the span after it returns. Open and map failures throw Error naming the full path, while
 * unknown extensions and unreadable formats come back as an outcome holding only a reason.
 */
#include "image/formats/LoadOperation.h"

#include "base/Error.h"
#include "image/formats/Reader.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

// A read-only mapping of a whole file, unmapped and closed on every way out.
class MappedFile {
public:
    // Each failing step throws through fail(), which closes the descriptor first, because a
    // constructor that throws never runs its destructor.
    explicit MappedFile(const std::string& name) {
        fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            fail(name, errno);
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            fail(name, errno);
        // open() with O_RDONLY succeeds on a directory, so a directory is caught here and reported
        // as EISDIR.
        if (S_ISDIR(st.st_mode))
            fail(name, EISDIR);
        size_ = std::size_t(st.st_size);
        // An empty file is not mapped, since mmap rejects a zero length; bytes() then yields an
        // empty span with a null pointer.
        if (size_ > 0) {
            // PROT_READ with MAP_PRIVATE lets readers see the file's bytes but never change the
            // file.
            void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
            if (p == MAP_FAILED)
                fail(name, errno);
            data_ = static_cast<const std::uint8_t*>(p);
        }
    }
    // Each resource is released only if it was acquired: data_ stays null when nothing was mapped,
    // and fd_ is -1 when open failed.
    ~MappedFile() {
        if (data_)
            ::munmap(const_cast<std::uint8_t*>(data_), size_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copies are deleted so that one mapping and one descriptor are never released twice.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

private:
    // data_ is never set before any call to fail(), so only the descriptor needs undoing before
    // the throw.
    [[noreturn]] void fail(const std::string& name, int err) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        throw Error("Cannot open file \"" + fullPath(name) + "\". " + systemErrorText(err));
    }

    int fd_ = -1;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

constexpr char kNoVideos[] = "This build reads no frames of videos";

// aborted keeps its default of true and picture stays empty, so only the reason is filled in.
LoadOutcome nothingRead(std::string reason) {
    LoadOutcome outcome;
    outcome.reason = std::move(reason);
    return outcome;
}

LoadOutcome runReader(ReadFn read, const std::string& fileName, int pageIndex,
                      std::int64_t maxPixels) {
    MappedFile file(fileName);
    ReadResult result;
    // Only std::bad_alloc is turned into an Error naming the file; other exceptions from the
    // reader, a size refusal among them, pass through unchanged.
    try {
        result = read(ReadSource{file.bytes(), fileName, maxPixels}, pageIndex);
    } catch (const std::bad_alloc&) {
        throw Error("Not enough memory to load \"" + fullPath(fileName) + "\"");
    }
    LoadOutcome outcome;
    // A reader that claims success but returns no pixels still counts as aborted. An empty picture
    // is not stored, so the optional stays empty.
    outcome.aborted = result.aborted || result.picture.isEmpty();
    outcome.pageCount = result.pageCount;
    outcome.reason = std::move(result.reason);
    if (!result.picture.isEmpty())
        outcome.picture = std::move(result.picture);
    return outcome;
}

} // namespace

// When absolute() fails, the name is returned as given, so building an error message never fails
// on an odd path.
std::string fullPath(const std::string& fileName) {
    std::error_code ec;
    auto p = std::filesystem::absolute(fileName, ec);
    if (ec)
        return fileName;
    return p.lexically_normal().string();
}

LoadOutcome loadPictureFile(const std::string& fileName, int pageIndex, std::int64_t maxPixels) {
    // An empty name gives a default outcome: aborted, no picture, no reason.
    if (fileName.empty())
        return {};
    const std::string ext = fileExtension(fileName);
    const VideoKind video = videoKindForExtension(ext);
    // AVI goes to the video reader before the format table is consulted; other video kinds are
    // tried only when no picture format claims the extension.
    if (video == VideoKind::Avi) {
        if (ReadFn read = videoReader())
            return runReader(read, fileName, pageIndex, maxPixels);
        return nothingRead(kNoVideos);
    }
    const auto format = formatForExtension(ext);
    if (!format) {
        if (video == VideoKind::DirectShow) {
            if (ReadFn read = videoReader())
                return runReader(read, fileName, pageIndex, maxPixels);
            return nothingRead(kNoVideos);
        }
        if (ext.size() <= 1) // none, or a bare "."
            return nothingRead("The name has no extension to tell its picture format");
        return nothingRead("\"" + ext + "\" is not the extension of a picture format");
    }
    LoadOutcome outcome;
    // A format can have a row yet be marked unreadable. Then no reader runs, and the reason names
    // the row's description.
    const ReaderEntry* reader = formatRow(*format).readable ? readerFor(*format) : nullptr;
    if (reader)
        outcome = runReader(reader->read, fileName, pageIndex, maxPixels);
    else
        outcome.reason = std::string(formatRow(*format).description) + " files are not read";
    // format is set on both paths, so callers learn the format even when no reader ran.
    outcome.format = format;
    return outcome;
}

int countPictureFilePages(const std::string& fileName, std::int64_t maxPixels) {
    try {
        const std::string ext = fileExtension(fileName);
        CountFn count = nullptr;
        ReadFn read = nullptr;
        // Mirrors loadPictureFile: AVI always uses the video counter, other video kinds only when
        // no picture format claims the extension.
        if (videoKindForExtension(ext) == VideoKind::Avi ||
            (!formatForExtension(ext) && videoKindForExtension(ext) != VideoKind::None)) {
            count = videoFrameCounter();
        } else if (const auto format = formatForExtension(ext)) {
            if (const ReaderEntry* r = readerFor(*format); r && formatRow(*format).readable) {
                count = r->countPages;
                read = r->read;
            }
        }
        // A readable format with no page counter counts as one page, and one with neither counts
        // as 0; in both cases the file is never opened.
        if (!count)
            return read ? 1 : 0;
        MappedFile file(fileName);
        return count(ReadSource{file.bytes(), fileName, maxPixels});
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace qm
