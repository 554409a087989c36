/*
 * Keeps the picture document's state in step and reports changes. Every mutator records a Change
 * bit through changed, which accumulates in pending_ and is delivered by tell once no Batch is
 * open. setPicture and pictureEdited open their own Batch, so a picture change and the selection
 * trim it causes reach observers as one call.
 */
#include "image/PictureDoc.h"

#include <algorithm>
#include <utility>

namespace qm {

void PictureDoc::setPicture(Picture picture) {
    Batch batch(*this);
    picture_ = std::move(picture);
    changed(PictureChanged);
    trimSelection();
}

void PictureDoc::pictureEdited() {
    Batch batch(*this);
    changed(PictureChanged);
    trimSelection();
}

// Re-applying the stored selection clamps it to the current size and removes it when nothing
// remains.
void PictureDoc::trimSelection() {
    if (selection_)
        setSelection(*selection_);
}

void PictureDoc::setSelection(const PixelRect& rect) {
    const PixelRect r = rect.clampedTo(picture_.width(), picture_.height());
    if (r.isEmpty()) {
        removeSelection();
        return;
    }
    // An unchanged selection raises no notification.
    if (selection_ == r)
        return;
    selection_ = r;
    changed(SelectionChanged);
}

void PictureDoc::removeSelection() {
    if (!selection_)
        return;
    selection_.reset();
    changed(SelectionChanged);
}

void PictureDoc::setFile(std::optional<PictureFile> file) {
    if (file == file_)
        return;
    file_ = std::move(file);
    changed(FileChanged);
}

int PictureDoc::addObserver(Observer observer) {
    const int id = nextObserverId_++;
    observers_.push_back({id, std::move(observer)});
    return id;
}

void PictureDoc::removeObserver(int id) {
    std::erase_if(observers_, [id](const Registered& r) { return r.id == id; });
}

void PictureDoc::changed(Changes changes) {
    pending_ |= changes;
    if (batchDepth_ == 0)
        tell();
}

void PictureDoc::endBatch() {
    if (--batchDepth_ == 0)
        tell();
}

void PictureDoc::tell() {
    if (pending_ == 0)
        return;
    // pending_ is cleared before observers run, so each change is delivered once.
    const Changes changes = std::exchange(pending_, 0);
    // By id: an observer may remove itself or another while it is told.
    std::vector<int> ids;
    for (const Registered& r : observers_)
        ids.push_back(r.id);
    for (int id : ids) {
        const auto it = std::ranges::find(observers_, id, &Registered::id);
        if (it != observers_.end()) {
            // Copied so the call survives an observer removing itself from observers_.
            const Observer observer = it->observer;
            observer(changes);
        }
    }
}

} // namespace qm
