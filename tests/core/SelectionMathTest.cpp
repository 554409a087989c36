/*
 * Tests the geometry for drawing and dragging a pixel selection. It maps a selection to a screen
 * outline for an origin and zoom percentage, and maps screen points back to clamped pixels. It
 * finds which edges a point grabs within a tolerance. It also builds, resizes and moves rectangles
 * kept inside the picture.
 */
#include "image/SelectionMath.h"

#include <gtest/gtest.h>

using namespace qm::selection;
using qm::PixelRect;

TEST(SelectionMath, OutlineCoversTheScreenPixelsOfTheSelectedPixels) {
    struct Case {
        PixelRect selection;
        Placement at;
        Outline expected;
    } cases[] = {
        {{0, 0, 9, 4}, {0, 0, 100}, {0, 0, 9, 4}},
        {{2, 3, 4, 5}, {10, 20, 200}, {14, 26, 19, 31}},       // each pixel two screen pixels
        {{3, 3, 3, 3}, {0, 0, 10}, {0, 0, 0, 0}},              // shrunk below a pixel: still one
        {{1, 1, 2, 2}, {-50, -40, 100}, {-49, -39, -48, -38}}, // scrolled past
    };
    // Bounds are inclusive. Example: pixels 2 to 4 at 200% from origin x 10 run from 10+2*2 = 14
    // to 10+5*2-1 = 19. At 10% a pixel still covers one screen pixel.
    for (const Case& c : cases)
        EXPECT_EQ(outlineOf(c.selection, c.at), c.expected)
            << c.selection.left << "," << c.selection.top << " at " << c.at.zoom;
}

TEST(SelectionMath, ScreenPointsMapToPixelsInsideThePicture) {
    const Placement at{10, 10, 200};
    // At 200%, the point (13,12) lies 3 and 2 past the origin, which halve to pixel (1,1). Points
    // outside clamp to the picture, and an empty picture gives (0,0).
    EXPECT_EQ(pixelAt(10, 10, at, 50, 40), (Pixel{0, 0}));
    EXPECT_EQ(pixelAt(13, 12, at, 50, 40), (Pixel{1, 1}));
    EXPECT_EQ(pixelAt(-100, 9, at, 50, 40), (Pixel{0, 0}));
    EXPECT_EQ(pixelAt(5000, 5000, at, 50, 40), (Pixel{49, 39}));
    EXPECT_EQ(pixelAt(20, 20, at, 0, 0), (Pixel{0, 0})); // no picture
}

TEST(SelectionMath, APointGrabsTheNearestEdgesOrTheWholeRectangle) {
    const Outline o{100, 100, 200, 150};
    struct Case {
        int x, y, edges;
    } cases[] = {
        {100, 100, Left | Top}, {200, 150, Right | Bottom},
        {203, 98, Right | Top}, {97, 125, Left},
        {150, 153, Bottom},     {150, 125, All},
        {95, 125, None},        {150, 40, None},
        {104, 125, Left}, // within the tolerance inside
    };
    // Within 4 screen pixels of an edge a point grabs that edge, so 97 grabs Left and 95 grabs
    // nothing. A point farther inside grabs All.
    for (const Case& c : cases)
        EXPECT_EQ(edgesAt(o, c.x, c.y, 4), c.edges) << c.x << "," << c.y;
    // A rectangle narrower than the tolerance: the nearer edge wins.
    EXPECT_EQ(edgesAt({10, 10, 12, 40}, 11, 25, 4), Left);
    EXPECT_EQ(edgesAt({10, 10, 12, 40}, 12, 25, 4), Right);
}

TEST(SelectionMath, DragsMakeOrderedRectanglesInsideThePicture) {
    // spanned orders the two corners whatever the drag direction.
    EXPECT_EQ(spanned({8, 2}, {3, 9}), (PixelRect{3, 2, 8, 9}));
    EXPECT_EQ(spanned({4, 4}, {4, 4}), (PixelRect{4, 4, 4, 4}));

    const PixelRect start{10, 10, 20, 20};
    EXPECT_EQ(adjusted(start, Right | Bottom, {30, 25}), (PixelRect{10, 10, 30, 25}));
    // Dragging an edge past the opposite one reorders the rectangle rather than inverting it.
    EXPECT_EQ(adjusted(start, Left, {25, 0}), (PixelRect{20, 10, 25, 20})); // past the right edge
    EXPECT_EQ(adjusted(start, Top, {0, 15}), (PixelRect{10, 15, 20, 20}));

    // The top left goes to the rounded point, 2.4 to 2 and 3.6 to 4, keeping the 10-pixel extent.
    // A point that would push the rectangle out is clamped, so y 95 gives top 89 and bottom 99.
    EXPECT_EQ(moved(start, 2.4, 3.6, 100, 100), (PixelRect{2, 4, 12, 14}));
    EXPECT_EQ(moved(start, -5, 95, 100, 100), (PixelRect{0, 89, 10, 99}));
    EXPECT_EQ(moved({0, 0, 99, 49}, 3, 3, 100, 50), (PixelRect{0, 0, 99, 49})); // fills it
}
