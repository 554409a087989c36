#pragma once

#include "image/Geometry.h"
#include "image/Picture.h"
#include "image/PictureHistory.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// The file a picture was read from and which of its pages it is.
struct PictureFile {
    std::string path;
    int pageIndex = 0;
    int pageCount = 1;
    friend bool operator==(const PictureFile&, const PictureFile&) = default;
};

// The picture being worked on: the picture, its selection (inclusive corners,
// always inside the picture), its undo and redo history and the file it came
// from. No widgets: the picture view shows one and edits its selection, the
// intake and the commands change it, and observers hear of every change.
class PictureDoc {
public:
    enum Change : std::uint8_t {
        PictureChanged = 1,
        SelectionChanged = 2,
        HistoryChanged = 4,
        FileChanged = 8,
    };
    using Changes = std::uint8_t;
    using Observer = std::function<void(Changes)>;

    // Changes made while one lives reach the observers once, together, when
    // the outermost ends: an edit that turns the picture and records the old
    // one is one change to whoever repaints.
    class Batch {
    public:
        explicit Batch(PictureDoc& doc) : doc_(doc) { ++doc_.batchDepth_; }
        ~Batch() { doc_.endBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        PictureDoc& doc_;
    };

    PictureDoc() = default;
    // Observers hold on to the document they watch.
    PictureDoc(const PictureDoc&) = delete;
    PictureDoc& operator=(const PictureDoc&) = delete;

    const Picture& picture() const { return picture_; }
    // Replaces the picture; a selection is trimmed to it and removed when
    // nothing of it is left. The history is not touched.
    void setPicture(Picture picture);
    // For changes in place (a kind conversion before recognition): change
    // the picture through this, then call pictureEdited().
    Picture& pictureForEdit() { return picture_; }
    void pictureEdited();

    bool hasSelection() const { return selection_.has_value(); }
    // Empty without a selection.
    PixelRect selection() const { return selection_.value_or(PixelRect{}); }
    // Clamped to the picture; a rectangle with nothing inside removes it.
    void setSelection(const PixelRect& rect);
    void removeSelection();

    const PictureHistory& history() const { return history_; }
    // Change the lists through this, then call historyEdited().
    PictureHistory& historyForEdit() { return history_; }
    void historyEdited() { changed(HistoryChanged); }

    // Null for a picture that came without a file (scan, paste).
    const PictureFile* file() const { return file_ ? &*file_ : nullptr; }
    void setFile(std::optional<PictureFile> file);

    // Returns an id for removeObserver. Observers may read the document but
    // must not change it while they are told.
    int addObserver(Observer observer);
    void removeObserver(int id);

private:
    void changed(Changes changes);
    void endBatch();
    void tell();
    void trimSelection();

    Picture picture_;
    std::optional<PixelRect> selection_;
    PictureHistory history_;
    std::optional<PictureFile> file_;

    struct Registered {
        int id;
        Observer observer;
    };
    std::vector<Registered> observers_;
    int nextObserverId_ = 1;
    int batchDepth_ = 0;
    Changes pending_ = 0;
};

} // namespace qm
