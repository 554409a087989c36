/*
 * Keeps bounded undo and redo lists of picture snapshots, newest at the back of each deque; both
 * lists go through save, which enforces the limit by dropping from the front.
 */
#include "image/PictureHistory.h"

#include <utility>

namespace qm {

namespace {
const std::string* captionAt(const std::deque<PictureHistory::Entry>& list, int index) {
    if (index < 0 || index >= int(list.size()))
        return nullptr;
    // Index 0 is the back: with three entries, index 1 reads list[1].
    return &list[list.size() - 1 - std::size_t(index)].caption;
}
} // namespace

const std::string* PictureHistory::undoCaption(int i) const {
    return captionAt(undo_, i);
}
const std::string* PictureHistory::redoCaption(int i) const {
    return captionAt(redo_, i);
}

void PictureHistory::save(std::deque<Entry>& list, const Picture& picture,
                          const std::string& caption) {
    // A limit of 0 turns saving off.
    if (picture.isEmpty() || picture.width() < 2 || picture.height() < 2 || limit_ == 0)
        return;
    // Copy first: the picture or caption may belong to an entry dropped below.
    Entry entry{picture, caption};
    // With limit 2 and two entries, one is dropped before the push, leaving two.
    while (int(list.size()) >= limit_)
        list.pop_front();
    list.push_back(std::move(entry));
}

void PictureHistory::saveUndo(const Picture& p, const std::string& c) {
    save(undo_, p, c);
}
void PictureHistory::saveRedo(const Picture& p, const std::string& c) {
    save(redo_, p, c);
}

void PictureHistory::removeNewestUndo() {
    if (!undo_.empty())
        undo_.pop_back();
}

void PictureHistory::removeNewestRedo() {
    if (!redo_.empty())
        redo_.pop_back();
}

} // namespace qm
