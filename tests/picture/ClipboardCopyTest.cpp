#include "image/ClipboardCopy.h"
#include "PictureFixtures.h"
#include "image/Dib.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::testing;

namespace {

// Busy for the first `busyTries` tries, then takes the bitmap.
class FakeClipboard : public ClipboardPort {
public:
    explicit FakeClipboard(int busyTries) : busy_(busyTries) {}
    bool tryPlace(const std::vector<std::uint8_t>& bmp) override {
        ++tries;
        if (busy_-- > 0)
            return false;
        placed = bmp;
        return true;
    }
    void pause(int ms) override { pauses.push_back(ms); }

    int tries = 0;
    std::vector<int> pauses;
    std::vector<std::uint8_t> placed;

private:
    int busy_;
};

} // namespace

TEST(ClipboardCopy, PlacesTheSelectionOrTheWholePicture) {
    Picture p = patterned(20, 10, PixelKind::Gray8);
    FakeClipboard whole(0), part(0);
    EXPECT_TRUE(copyPictureToClipboard(p, std::nullopt, whole));
    EXPECT_EQ(whole.placed, encodeBmpFile(p, std::nullopt, 300, 150));
    EXPECT_TRUE(copyPictureToClipboard(p, PixelRect{2, 3, 8, 4}, part));
    EXPECT_EQ(part.placed, encodeBmpFile(p, PixelRect{2, 3, 8, 4}, 300, 150));
    EXPECT_TRUE(whole.pauses.empty());
}

TEST(ClipboardCopy, RetriesABusyClipboardThenGivesUpSilently) {
    const Picture p = patterned(4, 4, PixelKind::Rgb24);
    FakeClipboard lateButFree(9);
    EXPECT_TRUE(copyPictureToClipboard(p, std::nullopt, lateButFree));
    EXPECT_EQ(lateButFree.tries, 10);
    EXPECT_EQ(lateButFree.pauses, std::vector<int>(9, 20));

    FakeClipboard alwaysBusy(1000);
    EXPECT_FALSE(copyPictureToClipboard(p, std::nullopt, alwaysBusy));
    EXPECT_EQ(alwaysBusy.tries, 10);
    EXPECT_TRUE(alwaysBusy.placed.empty());
}

TEST(ClipboardCopy, EmptyPictureTouchesNothing) {
    FakeClipboard clip(0);
    EXPECT_FALSE(copyPictureToClipboard(Picture(), std::nullopt, clip));
    EXPECT_EQ(clip.tries, 0);
}
