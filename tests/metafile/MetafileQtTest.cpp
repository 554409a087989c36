// Metafiles drawn with the QPainter canvas: colours where shapes, bitmaps and
// text should be, white and transparent elsewhere, and loads by extension.
#include "MetafileWriter.h"

#include "image/formats/LoadOperation.h"
#include "image/formats/Readers.h"
#include "image/formats/metafile/qt/QtMetafileCanvas.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace qm {
namespace {

using testing::EmfWriter;
using testing::WmfWriter;

class MetafileQt : public ::testing::Test {
protected:
    // Creates one application per process, on the offscreen platform so no display is needed. Qt
    // keeps referring to argc and argv, which is why they are static, and the application object
    // is never deleted.
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char arg0[] = "metafile_qt_tests";
            static char* argv[] = {arg0, nullptr};
            new QGuiApplication(argc, argv);
        }
        // Registers the QPainter canvas for every test in this suite.
        metafile::registerQtMetafileCanvas();
    }
};

// Reads three bytes per pixel, so the picture must be Rgb24.
Rgb at(const Picture& p, int x, int y) {
    const std::uint8_t* s = p.row(y) + x * 3;
    return {s[0], s[1], s[2]};
}
int alphaAt(const Picture& p, int x, int y) {
    // A picture without an alpha channel counts every pixel as opaque.
    return p.hasAlpha() ? p.alphaRow(y)[x] : 255;
}

// Pixels darker than mid-gray inside and outside a box.
std::pair<int, int> inkInAndOut(const Picture& p, int l, int t, int r, int b) {
    int in = 0, out = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const Rgb c = at(p, x, y);
            // A pixel counts as ink when its channel sum is below 3 × 128 = 384. The box is
            // half-open: columns l to r-1 and rows t to b-1.
            if (c.r + c.g + c.b < 3 * 128)
                (x >= l && x < r && y >= t && y < b ? in : out)++;
        }
    return {in, out};
}

TEST_F(MetafileQt, WmfShapesDrawOnWhiteWithAlphaWhereNothingWasDrawn) {
    WmfWriter w;
    w.rec(0x02FC, {0, WmfWriter::lo(0xFF0000), WmfWriter::hi(0xFF0000), 0}); // red brush
    w.rec(0x012D, {0});
    w.rec(0x02FA, {5, 0, 0, 0, 0}).rec(0x012D, {1});    // null pen
    // At 1440 units per inch the picture is 96 by 96 pixels, so the 0 to 720 square covers pixels
    // 0 to 48 and (20, 20) is red.
    w.rec(0x0324, {4, 0, 0, 720, 0, 720, 720, 0, 720}); // square over the top-left quarter
    w.rec(0x02FC, {0, WmfWriter::lo(0x0000FF), WmfWriter::hi(0x0000FF), 0}).rec(0x012D, {2});
    // The ellipse fills the box from 48 to 96 pixels, centred at (72, 72). The point (52, 52) sits
    // near the box corner, outside the curve.
    w.rec(0x0418, {1440, 1440, 720, 720}); // ellipse in the bottom-right quarter
    // A pen 30 units wide is 2 pixels, so the line at x = 1440 colours column 95.
    w.rec(0x02FA, {0, 30, 0, WmfWriter::lo(0x00FF00), WmfWriter::hi(0x00FF00)}).rec(0x012D, {3});
    w.rec(0x0214, {0, 1440}).rec(0x0213, {720, 1440}); // green line down the right edge
    const ReadResult r = readWmf({w.file(4, true, 0, 0, 1440, 1440, 1440)}, 0);
    ASSERT_FALSE(r.aborted);
    const Picture& p = r.picture;
    ASSERT_EQ(p.kind(), PixelKind::Rgb24);
    ASSERT_EQ(p.width(), 96);
    EXPECT_EQ(at(p, 20, 20), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(p, 72, 72), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(p, 95, 20), (Rgb{0, 255, 0}));
    EXPECT_EQ(at(p, 52, 52), (Rgb{255, 255, 255})); // just outside the ellipse
    // Pixels nothing drew on are white with alpha 0, while drawn pixels keep alpha 255.
    EXPECT_EQ(alphaAt(p, 52, 52), 0);
    EXPECT_EQ(alphaAt(p, 20, 20), 255);
}

TEST_F(MetafileQt, EmfBitmapLandsInItsRectangleRightSideUp) {
    const auto dib = testing::dib24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
    EmfWriter e;
    // The destination (100, 100) sized 400 device units covers pixels 10 to 50. Each bitmap pixel
    // fills a 20-pixel quadrant, which is why the test samples at 15 and 45.
    e.rec(81,
          {0, 0, 0, 0, 100, 100, 0, 0, 2, 2, 80, 40, 120, std::int64_t(dib.size() - 40), 0,
           0x00CC0020, 400, 400},
          dib);
    const ReadResult r = readEmf({e.file(0, 0, 2540, 2540)}, 0);
    ASSERT_FALSE(r.aborted);
    const Picture& p = r.picture;
    EXPECT_EQ(at(p, 15, 15), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(p, 45, 15), (Rgb{0, 255, 0}));
    EXPECT_EQ(at(p, 15, 45), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(p, 45, 45), (Rgb{255, 255, 0}));
    EXPECT_EQ(alphaAt(p, 5, 5), 0);
    EXPECT_EQ(alphaAt(p, 80, 80), 0);
}

TEST_F(MetafileQt, TextInkLiesWhereTheAlignmentPutsIt) {
    struct Case {
        const char* name;
        int align;
        int l, t, r, b; // where the ink of "HHHH" at 32 px must lie
    };
    const Case cases[] = {
        {"right baseline", 2 | 24, 0, 70, 100, 100},
        {"left top", 0, 100, 100, 220, 140},
        {"centre bottom", 6 | 8, 30, 60, 170, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfWriter e;
        std::vector<std::uint8_t> font;
        for (std::int64_t v : {std::int64_t(-320), std::int64_t(0), std::int64_t(0),
                               std::int64_t(0), std::int64_t(700)})
            testing::put32(font, v);
        font.resize(20 + 8 + 64, 0);
        e.rec(82, {1}, font).rec(37, {1}).rec(22, {c.align}).rec(18, {1});
        e.text(1000, 1000, u"HHHH");
        const ReadResult r = readEmf({e.file(0, 0, 5080, 5080)}, 0); // 192 x 192
        ASSERT_FALSE(r.aborted);
        const auto [in, out] = inkInAndOut(r.picture, c.l, c.t, c.r, c.b);
        // More than 200 ink pixels must lie in the box and none outside it, so the test checks
        // both position and extent.
        EXPECT_GT(in, 200);
        EXPECT_EQ(out, 0);
    }
}

TEST_F(MetafileQt, OpaqueBackgroundFillsBehindText) {
    WmfWriter w;
    w.rec(0x0201, {WmfWriter::lo(0xFFFF00), WmfWriter::hi(0xFFFF00)}); // yellow
    w.rec(0x0102, {2});                                                // opaque
    // The background is filled yellow behind the two characters near the top-left, while the far
    // area at (60, 60) stays untouched and transparent.
    w.rec(0x0521, {2, 'i' | ('i' << 8), 100, 100});
    const ReadResult r = readWmf({w.file(0, true, 0, 0, 1440, 1440, 1440)}, 0);
    ASSERT_FALSE(r.aborted);
    int yellow = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            yellow += at(r.picture, x, y) == Rgb{255, 255, 0};
    EXPECT_GT(yellow, 30);
    EXPECT_EQ(alphaAt(r.picture, 60, 60), 0);
}

TEST_F(MetafileQt, LoadsByExtensionThroughTheReaderTable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WmfWriter w;
    w.rec(0x041B, {1440, 1440, 0, 0});
    EmfWriter e;
    e.rec(43, {0, 0, 959, 959});
    const std::pair<std::string, std::vector<std::uint8_t>> files[] = {
        {"page.wmf", w.file(0, true, 0, 0, 1440, 1440, 1440)},
        {"PAGE.EMF", e.file(0, 0, 2540, 2540)}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const LoadOutcome o = loadPictureFile(path, 0);
        EXPECT_FALSE(o.aborted);
        ASSERT_TRUE(o.picture);
        EXPECT_EQ(o.picture->width(), 96);
        // The rectangle covers the whole picture, so its interior shows the default brush and its
        // edge at column 0 shows the default pen.
        EXPECT_EQ(at(*o.picture, 48, 48), (Rgb{255, 255, 255})); // default white brush
        EXPECT_EQ(at(*o.picture, 0, 48), (Rgb{0, 0, 0}));        // black pen
    }
}

TEST_F(MetafileQt, TruncatedFileKeepsWhatWasDrawn) {
    WmfWriter w;
    // The brush colour is 0, and the result shows it as black.
    w.rec(0x02FC, {0, 0, 0, 0}).rec(0x012D, {0});
    w.rec(0x041B, {720, 720, 0, 0});
    w.rec(0x041B, {1440, 1440, 720, 720});
    auto bytes = w.file(1, true, 0, 0, 1440, 1440, 1440);
    // Cutting into the second rectangle aborts the load, but the first rectangle, covering pixels
    // 0 to 48, stays in the picture. The area at (80, 80) stays transparent because the second
    // rectangle is never drawn.
    bytes.resize(bytes.size() - 10); // into the second rectangle
    const ReadResult r = readWmf({bytes}, 0);
    EXPECT_TRUE(r.aborted);
    ASSERT_EQ(r.picture.width(), 96);
    EXPECT_EQ(at(r.picture, 20, 20), (Rgb{0, 0, 0}));
    EXPECT_EQ(alphaAt(r.picture, 80, 80), 0);
}

TEST_F(MetafileQt, MutatedFilesDrawWithoutCrashing) {
    WmfWriter w;
    w.rec(0x02FA, {0, 3, 0, 0, 0}).rec(0x012D, {0}).rec(0x0324, {3, 0, 0, 1440, 0, 1440, 1440});
    w.rec(0x0A32, {720, 720, 2, 6, 0, 0, 100, 100, 'A' | ('b' << 8), 10, 10});
    w.rec(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 720, 720, 360, 360},
          testing::dib24(2, 2, {1, 2, 3, 4}));
    EmfWriter e;
    e.rec(35, {EmfWriter::f32(1), 0, 0, EmfWriter::f32(1), 0, 0});
    e.rec(3, {0, 0, 0, 0, 3, 0, 0, 960, 0, 960, 960}).text(10, 10, u"xy", {5, 5});
    e.rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 30, 30},
          testing::dib24(2, 2, {1, 2, 3, 4}));
    const std::vector<std::uint8_t> seeds[] = {w.file(1, true, 0, 0, 1440, 1440, 1440),
                                               e.file(0, 0, 2540, 2540)};
    std::mt19937 rng(11);
    for (int round = 0; round < 600; ++round) {
        const bool isEmf = round % 2;
        auto bytes = seeds[isEmf];
        // Unlike the core mutation test, this one never truncates the file. It also checks that
        // any picture it returns is Rgb24.
        for (int k = 0, flips = 1 + int(rng() % 8); k < flips; ++k)
            bytes[rng() % bytes.size()] = std::uint8_t(rng());
        const ReadSource src{bytes, {}, 1 << 20};
        const ReadResult r = isEmf ? readEmf(src, 0) : readWmf(src, 0);
        if (!r.picture.isEmpty()) {
            EXPECT_EQ(r.picture.kind(), PixelKind::Rgb24);
        }
    }
}

} // namespace
} // namespace qm
