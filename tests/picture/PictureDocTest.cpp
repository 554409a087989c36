#include "image/PictureDoc.h"

#include <gtest/gtest.h>

#include <vector>

using qm::Picture;
using qm::PictureDoc;
using qm::PictureFile;
using qm::PixelKind;
using qm::PixelRect;

namespace {

// Records what each notification said.
struct Heard {
    std::vector<PictureDoc::Changes> calls;
    explicit Heard(PictureDoc& doc) {
        doc.addObserver([this](PictureDoc::Changes c) { calls.push_back(c); });
    }
};

} // namespace

TEST(PictureDoc, SelectionStaysInsideThePicture) {
    struct Case {
        const char* what;
        PixelRect asked;
        bool kept;
        PixelRect result;
    } cases[] = {
        {"inside", {2, 3, 10, 12}, true, {2, 3, 10, 12}},
        {"over the edges", {-5, -1, 40, 25}, true, {0, 0, 29, 19}},
        {"one pixel", {29, 19, 29, 19}, true, {29, 19, 29, 19}},
        {"beside the picture", {30, 0, 40, 10}, false, {}},
        {"turned inside out", {10, 10, 5, 5}, false, {}},
    };
    for (const Case& c : cases) {
        PictureDoc doc;
        doc.setPicture(Picture(30, 20, PixelKind::Rgb24));
        doc.setSelection({1, 1, 2, 2});
        doc.setSelection(c.asked);
        EXPECT_EQ(doc.hasSelection(), c.kept) << c.what;
        EXPECT_EQ(doc.selection(), c.result) << c.what;
    }
}

TEST(PictureDoc, ANewPictureTrimsTheSelectionInOneNotification) {
    PictureDoc doc;
    doc.setPicture(Picture(30, 20, PixelKind::Rgb24));
    doc.setSelection({5, 5, 25, 15});
    Heard heard(doc);

    doc.setPicture(Picture(20, 30, PixelKind::Rgb24)); // turned
    ASSERT_EQ(heard.calls.size(), 1u);
    EXPECT_EQ(heard.calls[0], PictureDoc::PictureChanged | PictureDoc::SelectionChanged);
    EXPECT_EQ(doc.selection(), (PixelRect{5, 5, 19, 15}));

    doc.setPicture(Picture(4, 4, PixelKind::Rgb24)); // nothing of it left
    EXPECT_FALSE(doc.hasSelection());
    EXPECT_EQ(heard.calls.back(), PictureDoc::PictureChanged | PictureDoc::SelectionChanged);

    doc.setPicture(Picture(8, 8, PixelKind::Rgb24)); // no selection to trim
    EXPECT_EQ(heard.calls.back(), PictureDoc::PictureChanged);
}

TEST(PictureDoc, NothingIsToldWhenNothingChanged) {
    PictureDoc doc;
    doc.setPicture(Picture(30, 20, PixelKind::Rgb24));
    doc.setSelection({0, 2, 3, 4});
    doc.setFile(PictureFile{"/tmp/a.tif", 2, 3});
    Heard heard(doc);
    doc.setSelection({0, 2, 3, 4});
    doc.setSelection({-9, 2, 3, 4}); // clamps to the same rectangle
    doc.setFile(PictureFile{"/tmp/a.tif", 2, 3});
    doc.removeSelection();
    doc.removeSelection();
    EXPECT_EQ(heard.calls, (std::vector<PictureDoc::Changes>{PictureDoc::SelectionChanged}));
}

TEST(PictureDoc, ABatchTellsOnceWhenTheOutermostEnds) {
    PictureDoc doc;
    doc.setPicture(Picture(30, 20, PixelKind::Rgb24));
    Heard heard(doc);
    {
        PictureDoc::Batch outer(doc);
        doc.historyForEdit().saveUndo(doc.picture(), "Rotate 90.00");
        doc.historyEdited();
        {
            PictureDoc::Batch inner(doc);
            doc.setPicture(Picture(20, 30, PixelKind::Rgb24));
        }
        EXPECT_TRUE(heard.calls.empty());
        doc.setFile(std::nullopt); // already none
    }
    EXPECT_EQ(heard.calls, (std::vector<PictureDoc::Changes>{PictureDoc::HistoryChanged |
                                                             PictureDoc::PictureChanged}));
    EXPECT_EQ(doc.history().undoCount(), 1);
    EXPECT_EQ(doc.picture().width(), 20);
}

TEST(PictureDoc, AnInPlaceEditIsTold) {
    PictureDoc doc;
    doc.setPicture(Picture(4, 4, PixelKind::Rgb24));
    Heard heard(doc);
    doc.pictureForEdit().mutableRow(0)[0] = 7;
    doc.pictureEdited();
    EXPECT_EQ(doc.picture().row(0)[0], 7);
    EXPECT_EQ(heard.calls, (std::vector<PictureDoc::Changes>{PictureDoc::PictureChanged}));
}

TEST(PictureDoc, AnObserverRemovedWhileOthersAreToldHearsNoMore) {
    PictureDoc doc;
    doc.setPicture(Picture(4, 4, PixelKind::Rgb24));
    int first = 0, second = 0;
    int secondId = 0;
    const int firstId = doc.addObserver([&](PictureDoc::Changes) {
        ++first;
        doc.removeObserver(secondId);
    });
    secondId = doc.addObserver([&](PictureDoc::Changes) { ++second; });
    doc.setSelection({0, 0, 1, 1});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    doc.removeObserver(firstId);
    doc.removeSelection();
    EXPECT_EQ(first, 1);
}

TEST(PictureDoc, TheFileIsKeptUntilReplaced) {
    PictureDoc doc;
    EXPECT_EQ(doc.file(), nullptr);
    doc.setFile(PictureFile{"/pages/scan.tif", 1, 3});
    ASSERT_NE(doc.file(), nullptr);
    EXPECT_EQ(doc.file()->pageIndex, 1);
    EXPECT_EQ(doc.file()->pageCount, 3);
    doc.setPicture(Picture(2, 2, PixelKind::Rgb24));
    EXPECT_NE(doc.file(), nullptr);
    doc.setFile(std::nullopt);
    EXPECT_EQ(doc.file(), nullptr);
}
