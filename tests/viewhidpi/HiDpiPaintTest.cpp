#include "image/PictureRenderer.h"
#include "image/widgets/PictureView.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <vector>

using namespace qm;

// On a screen of twice the density the view draws the picture at the
// device's own resolution: what it shows at 100 % is what the renderer draws
// at 200 %, not the 100 % drawing enlarged.
TEST(PictureViewHiDpi, DrawsAtDevicePixels) {
    Picture stripes(60, 40, PixelKind::Gray8); // one-pixel stripes: blurred by any enlargement
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.mutableRow(y)[x] = std::uint8_t((x + y / 3) % 2 ? 255 : 0);

    PictureView view;
    view.resize(200, 150);
    view.setPicture(stripes);
    view.setZoom(100);
    view.show();
    QApplication::processEvents();
    ASSERT_EQ(view.viewport()->devicePixelRatioF(), 2.0);

    const QImage shown = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.width(), 2 * view.viewport()->width());
    const QRect pic = view.pictureRectInViewport();

    PictureRenderer renderer;
    renderer.setPicture(&stripes);
    std::vector<std::uint32_t> expected(std::size_t(120 * 80));
    renderer.render(200, 0, 0, 120, 80, expected.data(), 120);
    int differing = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            differing += (shown.pixel(2 * pic.x() + x, 2 * pic.y() + y) & 0xffffff) !=
                         (expected[std::size_t(y) * 120 + x] & 0xffffff);
    EXPECT_EQ(differing, 0);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
