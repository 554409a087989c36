/*
 * Drives a shown PictureView with synthetic mouse and wheel events sent to its viewport. The
 * fixture sizes the view, gives it a picture, shows it and processes events. Tests cover fitting
 * to the inner area or width, zoom that keeps the picture point under the centre, the zoom ladder
 * and wheel steps, and painting centred on white. They also cover drawing, moving and resizing an
 * inclusive selection in picture pixels, the selectable switch, trimming on a smaller picture, the
 * animated outline, and clamping the origin when the picture is replaced. Screen points are taken
 * relative to pictureRectInViewport so they follow the centring.
 */
#include "image/widgets/PictureView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cstring>

using namespace qm;

namespace {

// Gray8 has one byte per pixel, so w bytes fill a row.
Picture grayPicture(int w, int h, std::uint8_t value = 0) {
    Picture p(w, h, PixelKind::Gray8);
    for (int y = 0; y < h; ++y)
        std::memset(p.mutableRow(y), value, std::size_t(w));
    return p;
}

// A shown view of a fixed outer size with a picture in it.
struct ViewFixture : public ::testing::Test {
    PictureView view;
    // The size is set before the picture and show; processEvents lets the show, layout and paint
    // events run before the test reads the view.
    void show(int w, int h, Picture p) {
        view.resize(w, h);
        view.setPicture(std::move(p));
        view.show();
        QApplication::processEvents();
    }
    QWidget* vp() { return view.viewport(); }
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        // The acting button is always left; the held-buttons mask is left during press and move
        // and empty on release.
        QMouseEvent e(type, QPointF(pos), vp()->mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(vp(), &e);
    }
    void drag(QPoint from, QPoint to) {
        // The midpoint move makes the press register as a drag before the end point is reached.
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    void click(QPoint at) {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    void wheel(int delta) {
        // Vertical angle delta at viewport point 10,10; 120 is one notch, and a negative value is
        // towards the user.
        QWheelEvent e(QPointF(10, 10), vp()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp(), &e);
    }
    // The viewport's picture at the picture centre of the view.
    QPointF pictureUnderCentre() {
        const QRect pic = view.pictureRectInViewport();
        const double s = view.zoom() / 100.0;
        return {(vp()->width() / 2.0 - pic.x()) / s, (vp()->height() / 2.0 - pic.y()) / s};
    }
};

using PictureViewTest = ViewFixture;

} // namespace

TEST_F(PictureViewTest, NamesForTheWindowAndScreenReaders) {
    EXPECT_EQ(view.objectName(), "ImageEnVect");
    EXPECT_FALSE(view.accessibleName().isEmpty());
    // The one-pixel frame takes 2 pixels from each dimension, so a 500 x 391 view has a 498 x 389
    // inside.
    EXPECT_EQ(view.frameWidth(), 1);
}

TEST_F(PictureViewTest, FitWholeUsesTheInnerAreaAndCentresWithoutScrollBars) {
    show(500, 391, grayPicture(640, 480));
    view.fitWhole();
    QApplication::processEvents();
    // 498/640 gives 77.8125 % and 389/480 gives about 81 %, so the width limits and the picture is
    // 498 wide and about 373 high, centred about 8 pixels down.
    EXPECT_DOUBLE_EQ(view.zoom(), std::min(100.0 * 498 / 640, 100.0 * 389 / 480));
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    const QRect pic = view.pictureRectInViewport();
    EXPECT_EQ(pic.width(), 498);
    EXPECT_NEAR(pic.top(), (389 - pic.height()) / 2, 1);
    // A small picture is enlarged until it touches the edges.
    view.setPicture(grayPicture(50, 20));
    view.fitWhole();
    // 498/50 gives 996 % against 1945 % for the height, so the width limits again.
    EXPECT_DOUBLE_EQ(view.zoom(), 100.0 * 498 / 50);
    // An empty picture leaves the zoom alone.
    const double z = view.zoom();
    view.setPicture(Picture());
    view.fitWhole();
    EXPECT_EQ(view.zoom(), z);
}

TEST_F(PictureViewTest, FitWidthFillsTheClientBesideTheScrollBarWithOneRepaint) {
    // A picture three times taller than wide cannot fit its width without a vertical scroll bar,
    // which narrows the viewport.
    show(500, 391, grayPicture(1000, 3000));
    view.fitWhole();
    QApplication::processEvents();
    int paints = 0;
    // Counts paint events reaching the viewport, so fitWidth may repaint at most once however many
    // layout passes it makes.
    struct Counter : QObject {
        int* n;
        explicit Counter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } counter(&paints);
    vp()->installEventFilter(&counter);
    view.fitWidth();
    QApplication::processEvents();
    EXPECT_TRUE(view.verticalScrollBar()->isVisible());
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_EQ(view.layout().contentWidth, vp()->width());
    EXPECT_EQ(view.layout().clientWidth, vp()->width());
    EXPECT_EQ(view.layout().clientHeight, vp()->height());
    EXPECT_DOUBLE_EQ(view.zoom(), 100.0 * vp()->width() / 1000);
    EXPECT_LE(paints, 1);
    vp()->removeEventFilter(&counter);
}

TEST_F(PictureViewTest, ZoomKeepsThePicturePointUnderTheCentre) {
    show(400, 300, grayPicture(2000, 2000));
    view.setZoom(100);
    view.setZoom(50);
    view.setZoom(100);
    view.horizontalScrollBar()->setValue(700);
    view.verticalScrollBar()->setValue(400);
    const QPointF before = pictureUnderCentre();
    QSignalSpy spy(&view, &PictureView::zoomChanged);
    view.setZoom(250);
    // One zoomChanged per accepted change.
    EXPECT_EQ(spy.count(), 1);
    const QPointF after = pictureUnderCentre();
    EXPECT_NEAR(before.x(), after.x(), 1.0);
    EXPECT_NEAR(before.y(), after.y(), 1.0);
    // Ignored values.
    view.setZoom(0);
    view.setZoom(-5);
    view.setZoom(250);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(view.zoom(), 250);
}

TEST_F(PictureViewTest, LadderSnapsToTheOuterFit) {
    // 500 x 500 outside, 800 x 800 picture: the outer fit is 62.5.
    show(500, 500, grayPicture(800, 800));
    // 500/800 gives 62.5; the outer fit uses the outer size, not the 498 inside.
    EXPECT_DOUBLE_EQ(view.outerFitZoom(), 62.5);
    view.setZoom(50);
    // Stepping up from 50 stops at 62.5 before 75, and stepping down from 75 stops there too.
    view.stepZoom(true);
    EXPECT_DOUBLE_EQ(view.zoom(), 62.5);
    view.stepZoom(true);
    EXPECT_DOUBLE_EQ(view.zoom(), 75);
    view.stepZoom(false);
    EXPECT_DOUBLE_EQ(view.zoom(), 62.5);
    view.stepZoom(false);
    EXPECT_DOUBLE_EQ(view.zoom(), 50);
    // The ladder bottoms out at 1 %.
    view.setZoom(5);
    view.stepZoom(false);
    EXPECT_DOUBLE_EQ(view.zoom(), 1);
    view.stepZoom(false);
    EXPECT_DOUBLE_EQ(view.zoom(), 1);
}

TEST_F(PictureViewTest, WheelTowardsTheUserZoomsIn) {
    show(400, 300, grayPicture(200, 200));
    view.setZoom(100);
    wheel(-120);
    // A notch changes the zoom by 8 % of its current value, rounded: 100 + 8 = 108.
    EXPECT_DOUBLE_EQ(view.zoom(), 108);
    wheel(120);
    EXPECT_DOUBLE_EQ(view.zoom(), 99); // 108 - round(8.64)
    // Half notches add up to one.
    wheel(-60);
    // Two half notches add up to one full notch: 99 + round(7.92) = 107.
    EXPECT_DOUBLE_EQ(view.zoom(), 99);
    wheel(-60);
    EXPECT_DOUBLE_EQ(view.zoom(), 107);
}

TEST_F(PictureViewTest, PaintsThePictureCentredOnWhite) {
    Picture p(100, 50, PixelKind::Rgb24);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            std::uint8_t* px = p.mutableRow(y) + 3 * x;
            px[0] = 200;
            px[1] = 10;
            px[2] = 30;
        }
    // 302 x 202 outside is 300 x 200 inside, so 100 x 50 centred starts at 100,75.
    show(302, 202, std::move(p));
    view.setZoom(100);
    QImage shot(vp()->size(), QImage::Format_RGB32);
    vp()->render(&shot);
    EXPECT_EQ(shot.pixel(5, 5), qRgb(255, 255, 255));
    const QRect pic = view.pictureRectInViewport();
    EXPECT_EQ(pic, QRect(100, 75, 100, 50));
    EXPECT_EQ(shot.pixel(pic.center()), qRgb(200, 10, 30));
    EXPECT_EQ(shot.pixel(pic.left() - 1, pic.top()), qRgb(255, 255, 255));
}

TEST_F(PictureViewTest, DragMakesAnInclusiveRectangleInsideThePicture) {
    show(400, 300, grayPicture(100, 80, 128));
    view.setZoom(200); // 200 x 160 on screen, centred
    const QRect pic = view.pictureRectInViewport();
    QSignalSpy spy(&view, &PictureView::selectionChanged);
    // Each picture pixel is 2 screen pixels, so offsets 21,41 and 60,81 give pixels 10,20 and
    // 30,40, both ends included.
    drag(pic.topLeft() + QPoint(21, 41), pic.topLeft() + QPoint(60, 81));
    ASSERT_TRUE(view.hasSelection());
    EXPECT_EQ(view.selection(), (PixelRect{10, 20, 30, 40}));
    EXPECT_GE(spy.count(), 1);
    // Dragging past the picture's edge stays inside it.
    drag(QPoint(2, 2), QPoint(399, 299));
    EXPECT_EQ(view.selection(), (PixelRect{0, 0, 99, 79}));
}

TEST_F(PictureViewTest, AClickWithoutADragChangesNothingAndADragReplaces) {
    show(400, 300, grayPicture(100, 80));
    view.setZoom(200); // 200 x 160 on screen, centred
    const QPoint o = view.pictureRectInViewport().topLeft();
    click(o + QPoint(30, 30));
    EXPECT_FALSE(view.hasSelection());

    // 10..40 inclusive at 200 % spans screen offsets 20..81.
    view.setSelection({10, 10, 40, 40}); // screen 20..81
    QSignalSpy spy(&view, &PictureView::selectionChanged);
    struct Click {
        const char* where;
        QPoint at;
    } clicks[] = {
        {"inside", o + QPoint(50, 50)},
        {"outside on the picture", o + QPoint(180, 150)},
        {"on a handle", o + QPoint(81, 81)},
        {"beside the picture", QPoint(2, 2)},
    };
    for (const Click& c : clicks) {
        click(c.at);
        EXPECT_TRUE(view.hasSelection()) << c.where;
        EXPECT_EQ(view.selection(), (PixelRect{10, 10, 40, 40})) << c.where;
    }
    // A press that wanders less than the drag threshold is still a click.
    mouse(QEvent::MouseButtonPress, o + QPoint(180, 150), Qt::LeftButton);
    // A one-pixel wander stays under the drag threshold.
    mouse(QEvent::MouseMove, o + QPoint(181, 151), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, o + QPoint(181, 151), Qt::NoButton);
    EXPECT_EQ(view.selection(), (PixelRect{10, 10, 40, 40}));
    // None of the clicks emitted selectionChanged.
    EXPECT_EQ(spy.count(), 0);

    // A drag outside the selection draws a new one in its place.
    drag(o + QPoint(121, 101), o + QPoint(160, 140));
    // Offsets 121,101 and 160,140 halve to 60,50 and 80,70.
    EXPECT_EQ(view.selection(), (PixelRect{60, 50, 80, 70}));
}

TEST_F(PictureViewTest, WhileNotSelectableTheMouseLeavesTheSelectionAlone) {
    show(400, 300, grayPicture(100, 80));
    view.setZoom(200);
    const QPoint o = view.pictureRectInViewport().topLeft();
    // A drag on the way when selecting is turned off ends where it was.
    mouse(QEvent::MouseButtonPress, o + QPoint(20, 20), Qt::LeftButton);
    mouse(QEvent::MouseMove, o + QPoint(60, 60), Qt::LeftButton);
    const PixelRect drawn = view.selection();
    ASSERT_TRUE(view.hasSelection());
    view.setSelectable(false);
    mouse(QEvent::MouseMove, o + QPoint(120, 100), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, o + QPoint(120, 100), Qt::NoButton);
    EXPECT_EQ(view.selection(), drawn);
    // Neither a new drag nor a click outside changes it.
    drag(o + QPoint(100, 100), o + QPoint(180, 150));
    click(o + QPoint(190, 150));
    EXPECT_EQ(view.selection(), drawn);
    view.setSelectable(true);
    drag(o + QPoint(100, 100), o + QPoint(180, 150));
    // Offsets 100,100 and 180,150 halve to 50,50 and 90,75.
    EXPECT_EQ(view.selection(), (PixelRect{50, 50, 90, 75}));
}

TEST_F(PictureViewTest, MoveAndResizeOnceDrawn) {
    show(400, 300, grayPicture(100, 80));
    view.setZoom(200);
    const QPoint o = view.pictureRectInViewport().topLeft();
    // 10..29 spans screen offsets 20..59.
    view.setSelection({10, 10, 29, 29}); // screen 20..59
    // Move by 10 picture pixels right and 5 down, from the middle.
    drag(o + QPoint(40, 40), o + QPoint(60, 50));
    EXPECT_EQ(view.selection(), (PixelRect{20, 15, 39, 34}));
    // Moving far keeps the size and stays inside.
    drag(o + QPoint(60, 50), o + QPoint(400, 400));
    EXPECT_EQ(view.selection(), (PixelRect{80, 60, 99, 79}));
    // Resize by the bottom-right handle.
    view.setSelection({10, 10, 29, 29});
    const QRect s = view.selectionRectInViewport();
    // The handle lands at offset 101,81, which is pixel 50,40.
    drag(s.bottomRight(), o + QPoint(101, 81));
    EXPECT_EQ(view.selection(), (PixelRect{10, 10, 50, 40}));
    // The left edge dragged over the right one turns the rectangle over.
    const QRect s2 = view.selectionRectInViewport();
    // The left edge goes to offset 161, pixel 80, past the right edge at 50, so 50 becomes the
    // left and 80 the right.
    drag(QPoint(s2.left(), s2.center().y()), o + QPoint(161, s2.center().y() - o.y()));
    EXPECT_EQ(view.selection(), (PixelRect{50, 10, 80, 40}));
}

TEST_F(PictureViewTest, SelectionIsTrimmedWhenThePictureShrinks) {
    show(400, 300, grayPicture(100, 80));
    view.setSelection({50, 40, 90, 70});
    QSignalSpy spy(&view, &PictureView::selectionChanged);
    // At 60 x 50 the rectangle is cut to 59,49; at 30 x 30 it starts beyond the picture and
    // vanishes; each change emits once.
    view.setPicture(grayPicture(60, 50));
    EXPECT_EQ(view.selection(), (PixelRect{50, 40, 59, 49}));
    view.setPicture(grayPicture(30, 30));
    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(spy.count(), 2);
    view.removeSelection();
    EXPECT_EQ(spy.count(), 2); // nothing to remove, nothing said
}

TEST_F(PictureViewTest, MarchingAntsRunOnlyWhileASelectionShows) {
    show(400, 300, grayPicture(100, 80));
    QImage a(vp()->size(), QImage::Format_RGB32), b(vp()->size(), QImage::Format_RGB32);
    view.setSelection({10, 10, 60, 60});
    vp()->render(&a);
    // 250 ms gives the outline time to move between the two renders.
    QTest::qWait(250);
    vp()->render(&b);
    EXPECT_NE(a, b) << "outline did not move";
    view.removeSelection();
    vp()->render(&a);
    QTest::qWait(250);
    vp()->render(&b);
    // Without a selection, nothing animates, so both frames match.
    EXPECT_EQ(a, b);
}

TEST_F(PictureViewTest, CropKeepsTheZoomAndLimitsTheOrigin) {
    show(400, 300, grayPicture(2000, 2000));
    view.setZoom(100);
    // Scrolled far into the 2000-pixel picture, so the new, smaller picture forces the origin back
    // to its new maximum.
    view.horizontalScrollBar()->setValue(1500);
    view.verticalScrollBar()->setValue(1600);
    view.setPicture(grayPicture(500, 400));
    EXPECT_EQ(view.zoom(), 100);
    EXPECT_EQ(view.origin().x, view.layout().maxX);
    EXPECT_EQ(view.origin().y, view.layout().maxY);
    EXPECT_LE(view.layout().maxX, 500);
}
