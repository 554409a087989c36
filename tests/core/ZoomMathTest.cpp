#include "image/ZoomMath.h"

#include <gtest/gtest.h>

using namespace qm::zoom;

namespace {

struct LadderCase {
    double zoom, enlarged, reduced;
};

// Every value off or on the ladder steps onto it; no snap point.
const LadderCase kLadder[] = {
    {1, 5, 1},      {5, 10, 1},      {6, 10, 5},      {24.5, 30, 20},    {25, 50, 20},
    {100, 125, 75}, {299, 400, 275}, {300, 400, 275}, {301, 400, 300},   {400, 500, 300},
    {0.5, 5, 1},    {275, 300, 250}, {26, 50, 25},    {1000, 1100, 900},
};

} // namespace

TEST(ZoomLadder, StepsOntoTheLadderWithoutSnap) {
    for (const auto& c : kLadder) {
        EXPECT_DOUBLE_EQ(ladderStep(c.zoom, true, 0), c.enlarged) << "Enlarge from " << c.zoom;
        EXPECT_DOUBLE_EQ(ladderStep(c.zoom, false, 0), c.reduced) << "Reduce from " << c.zoom;
    }
}

TEST(ZoomLadder, WalksTheWholeLadderUpAndDown) {
    double z = 1;
    std::vector<double> up;
    while (z < 700) {
        z = ladderStep(z, true, 0);
        up.push_back(z);
    }
    const std::vector<double> expectUp = {5,   10,  15,  20,  25,  50,  75,  100, 125, 150,
                                          175, 200, 225, 250, 275, 300, 400, 500, 600, 700};
    EXPECT_EQ(up, expectUp);
    std::vector<double> down;
    z = 100;
    for (int i = 0; i < 9; ++i) {
        z = ladderStep(z, false, 0);
        down.push_back(z);
    }
    EXPECT_EQ(down, (std::vector<double>{75, 50, 25, 20, 15, 10, 5, 1, 1}));
}

TEST(ZoomLadder, SnapsOnceToTheWholePictureZoom) {
    const double f = 62.5;
    EXPECT_DOUBLE_EQ(ladderStep(50, true, f), 62.5);
    EXPECT_DOUBLE_EQ(ladderStep(75, false, f), 62.5);
    EXPECT_DOUBLE_EQ(ladderStep(62.5, true, f), 75);
    EXPECT_DOUBLE_EQ(ladderStep(62.5, false, f), 50);
    // Outside the step's span, or sharing the zoom's integer part: no snap.
    EXPECT_DOUBLE_EQ(ladderStep(100, true, f), 125);
    EXPECT_DOUBLE_EQ(ladderStep(62.9, true, f), 75);
    // A value on the ladder itself is not strictly between.
    EXPECT_DOUBLE_EQ(ladderStep(50, true, 75), 75);
    // Reduce under 6 goes to 1 without a snap.
    EXPECT_DOUBLE_EQ(ladderStep(5, false, 3), 1);
}

TEST(ZoomWheel, StepIsEightPercentOfTheZoomRoundedAtLeastOne) {
    EXPECT_EQ(wheelStep(100), 8);
    EXPECT_EQ(wheelStep(1), 1);
    EXPECT_EQ(wheelStep(6.25), 1);  // 0.5 rounds up
    EXPECT_EQ(wheelStep(31.25), 3); // 2.5 rounds away from zero
    EXPECT_EQ(wheelStep(400), 32);
    EXPECT_EQ(wheelStep(1e15), 1000000000); // stays within int
}

TEST(ZoomFit, WholePictureZoomIsTheSmallerRatioAndNotCapped) {
    EXPECT_DOUBLE_EQ(wholeFitZoom(498, 389, 5000, 7000), 100.0 * 389 / 7000);
    EXPECT_DOUBLE_EQ(wholeFitZoom(498, 389, 7000, 5000), 100.0 * 498 / 7000);
    EXPECT_DOUBLE_EQ(wholeFitZoom(498, 389, 100, 50), 498); // small pictures grow
    EXPECT_EQ(wholeFitZoom(498, 389, 0, 50), 0);
    EXPECT_EQ(wholeFitZoom(498, 389, 50, 0), 0);
}

TEST(ZoomFit, WholeFitLeavesNoScrollBars) {
    const ViewFrame frame{498, 389, 15, 15};
    for (auto [w, h] : {std::pair{5000, 7000}, {7000, 5000}, {640, 480}, {3, 1}, {1, 2000}}) {
        const Layout l = layoutFor(frame, w, h, wholeFitZoom(498, 389, w, h));
        EXPECT_FALSE(l.hbar) << w << "x" << h;
        EXPECT_FALSE(l.vbar) << w << "x" << h;
        EXPECT_TRUE(l.contentWidth == 498 || l.contentHeight == 389) << w << "x" << h;
    }
}

TEST(ZoomFit, FitWidthTakesTheSecondPassBesideTheScrollBar) {
    const ViewFrame frame{498, 389, 15, 15};
    // A tall page: the first pass fills the width and brings a vertical bar,
    // the second fits the width beside it.
    FitWidthZooms z = fitWidthZooms(frame, 498, 5000, 7000);
    EXPECT_DOUBLE_EQ(z.first, 100.0 * 498 / 5000);
    EXPECT_DOUBLE_EQ(z.second, 100.0 * 483 / 5000);
    Layout l = layoutFor(frame, 5000, 7000, z.second);
    EXPECT_TRUE(l.vbar);
    EXPECT_FALSE(l.hbar);
    EXPECT_EQ(l.contentWidth, l.clientWidth);
    // A wide strip: the vertical bar the view had goes, the second pass widens.
    z = fitWidthZooms(frame, 483, 4000, 100);
    EXPECT_DOUBLE_EQ(z.first, 100.0 * 483 / 4000);
    EXPECT_DOUBLE_EQ(z.second, 100.0 * 498 / 4000);
    EXPECT_EQ(fitWidthZooms(frame, 498, 0, 10).first, 0);
}

TEST(ZoomLayout, ScrollBarsAppearAsNeededAndCentreSmallPictures) {
    const ViewFrame frame{200, 100, 10, 10};
    Layout l = layoutFor(frame, 100, 50, 100);
    EXPECT_FALSE(l.hbar);
    EXPECT_FALSE(l.vbar);
    EXPECT_EQ(l.offsetX, 50);
    EXPECT_EQ(l.offsetY, 25);
    // Taller only: vertical bar, width centred beside it.
    l = layoutFor(frame, 100, 300, 100);
    EXPECT_TRUE(l.vbar);
    EXPECT_FALSE(l.hbar);
    EXPECT_EQ(l.clientWidth, 190);
    EXPECT_EQ(l.offsetX, 45);
    EXPECT_EQ(l.maxY, 200);
    // Width 195 fits without bars only; the vertical bar forces the horizontal one.
    l = layoutFor(frame, 195, 300, 100);
    EXPECT_TRUE(l.vbar);
    EXPECT_TRUE(l.hbar);
    EXPECT_EQ(l.maxX, 5);
    EXPECT_EQ(l.maxY, 210);
}

TEST(ZoomLayout, HugeZoomsStayWithinIntRange) {
    const Layout l = layoutFor({200, 100, 10, 10}, 5000, 7000, 1e12);
    EXPECT_LE(l.contentHeight, int(kMaxContentExtent));
    EXPECT_GT(l.maxY, 0);
    EXPECT_LE(maxZoom(5000, 7000) * 7000 / 100, kMaxContentExtent);
}

TEST(ZoomCentre, PicturePointUnderTheCentreStaysThere) {
    const ViewFrame frame{400, 300, 10, 10};
    const double z0 = 100, z1 = 200;
    const Layout before = layoutFor(frame, 1000, 1000, z0);
    const Origin o{300, 500};
    const Layout after = layoutFor(frame, 1000, 1000, z1);
    const Origin n = originAfterZoom(before, o, z0, after, z1);
    const double cx0 = (o.x + before.clientWidth / 2.0) / z0;
    const double cx1 = (n.x + after.clientWidth / 2.0) / z1;
    const double cy0 = (o.y + before.clientHeight / 2.0) / z0;
    const double cy1 = (n.y + after.clientHeight / 2.0) / z1;
    EXPECT_NEAR(cx0, cx1, 0.01);
    EXPECT_NEAR(cy0, cy1, 0.01);
}

TEST(ZoomCentre, OriginIsLimitedToTheNewScrollRange) {
    const ViewFrame frame{400, 300, 10, 10};
    const Layout before = layoutFor(frame, 1000, 1000, 100);
    // Scrolled to the bottom right, then reduced: origin clamps to the range.
    const Origin n = originAfterZoom(before, {before.maxX, before.maxY}, 100,
                                     layoutFor(frame, 1000, 1000, 50), 50);
    const Layout after = layoutFor(frame, 1000, 1000, 50);
    EXPECT_EQ(n, (Origin{after.maxX, after.maxY}));
    // Reduced below the view: centred, origin 0.
    const Layout small = layoutFor(frame, 1000, 1000, 20);
    EXPECT_EQ(originAfterZoom(before, {200, 200}, 100, small, 20), (Origin{0, 0}));
    // Top left stays top left when enlarging from a centred small picture.
    const Origin fromSmall = originAfterZoom(small, {0, 0}, 20, before, 100);
    EXPECT_EQ(fromSmall, (Origin{305, 355}));
}
