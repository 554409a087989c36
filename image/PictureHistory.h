#pragma once

#include "image/Picture.h"

#include <deque>
#include <string>

namespace qm {

// The undo and redo lists of picture snapshots. Each entry is a full picture
// (shared memory, so taking one is cheap) with a caption.
class PictureHistory {
public:
    struct Entry {
        Picture picture;
        std::string caption;
    };

    // Default limit before it is set, as the picture component has it.
    static constexpr int kDefaultLimit = 1;

    int limit() const { return limit_; }
    void setLimit(int limit) { limit_ = limit < 0 ? 0 : limit; }

    int undoCount() const { return int(undo_.size()); }
    int redoCount() const { return int(redo_.size()); }

    // Caption counted from the newest (0); null outside the list.
    const std::string* undoCaption(int indexFromNewest) const;
    const std::string* redoCaption(int indexFromNewest) const;

    // Saves as the newest entry, dropping the oldest at the limit. Skipped for
    // an empty picture or one under 2 pixels in width or height.
    void saveUndo(const Picture& picture, const std::string& caption);
    void saveRedo(const Picture& picture, const std::string& caption);

    // The newest entry's picture (the entry stays); null on an empty list.
    const Picture* newestUndo() const { return undo_.empty() ? nullptr : &undo_.back().picture; }
    const Picture* newestRedo() const { return redo_.empty() ? nullptr : &redo_.back().picture; }

    void removeNewestUndo();
    void removeNewestRedo();
    void clearUndo() { undo_.clear(); }
    void clearRedo() { redo_.clear(); }

private:
    void save(std::deque<Entry>& list, const Picture& picture, const std::string& caption);

    int limit_ = kDefaultLimit;
    std::deque<Entry> undo_, redo_;
};

} // namespace qm
