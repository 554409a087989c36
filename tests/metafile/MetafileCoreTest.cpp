// The record players without a rasteriser: a recording canvas shows where
// shapes, text and bitmaps land; damaged files end quietly.
#include "MetafileWriter.h"

#include "image/formats/Readers.h"
#include "image/formats/metafile/MetafileCanvas.h"

#include <gtest/gtest.h>

#include <random>

namespace qm {
namespace {

using metafile::PointD;
using testing::EmfWriter;
using testing::WmfWriter;

// The recording canvas writes everything it receives into this one global record, because the
// factory builds the canvas with no other link back to the test. SetUp clears it before each test,
// and the damaged-file loop clears it before each file. Pens from filled shapes and from lines
// share one vector, in call order, so a pen index does not line up with a shape index.
struct Recorded {
    int canvases = 0;
    int width = 0, height = 0;
    std::vector<std::vector<PointD>> lines;
    std::vector<std::vector<std::vector<PointD>>> shapes;
    std::vector<metafile::BrushDef> brushes;
    std::vector<metafile::PenDef> pens;
    std::vector<metafile::TextDef> texts;
    std::vector<std::pair<metafile::RectD, Picture>> images;
    std::vector<bool> clipped;
};
Recorded gRec;

class RecordingCanvas : public metafile::MetafileCanvas {
public:
    // Stores only whether a clip was set (a rectangle) or lifted (null), so tests can check the
    // order of clip changes but not their geometry.
    void setClip(const metafile::RectD* rect) override { gRec.clipped.push_back(rect != nullptr); }
    void polygons(std::span<const std::vector<PointD>> shape, bool, const metafile::BrushDef& b,
                  const metafile::PenDef& p) override {
        gRec.shapes.emplace_back(shape.begin(), shape.end());
        gRec.brushes.push_back(b);
        gRec.pens.push_back(p);
    }
    void polyline(std::span<const PointD> points, const metafile::PenDef& p) override {
        gRec.lines.emplace_back(points.begin(), points.end());
        gRec.pens.push_back(p);
    }
    void text(const metafile::TextDef& t) override { gRec.texts.push_back(t); }
    void image(const metafile::RectD& dest, const Picture& bitmap, metafile::BlitMode) override {
        gRec.images.emplace_back(dest, bitmap);
    }
    // Returns a blank picture of the size the reader asked for, so the reader's result reports the
    // computed size without any rasterising.
    Picture finish() override {
        Picture p(gRec.width, gRec.height, PixelKind::Rgb24);
        return p;
    }
};

// Counts every canvas request, so a test can prove the reader refused an input before asking for a
// canvas.
std::unique_ptr<metafile::MetafileCanvas> makeRecording(int w, int h) {
    ++gRec.canvases;
    gRec.width = w, gRec.height = h;
    return std::make_unique<RecordingCanvas>();
}

class MetafileCore : public ::testing::Test {
protected:
    void SetUp() override {
        gRec = {};
        // Installs the recording factory for each test; TearDown removes it, so no later test
        // draws into this global.
        metafile::setCanvasFactory(&makeRecording);
    }
    void TearDown() override { metafile::setCanvasFactory(nullptr); }
    static ReadResult wmf(const std::vector<std::uint8_t>& b) { return readWmf({b, {}, 0}, 0); }
    static ReadResult emf(const std::vector<std::uint8_t>& b) { return readEmf({b, {}, 0}, 0); }
};

// Coordinates are doubles after mapping, so they are compared to within a hundredth of a pixel.
void expectPoint(PointD p, double x, double y) {
    EXPECT_NEAR(p.x, x, 0.01);
    EXPECT_NEAR(p.y, y, 0.01);
}

TEST_F(MetafileCore, PlaceableHeaderGivesSizeAt96DpiAndMapsTheBoxOntoThePicture) {
    WmfWriter w;
    // With a box of left 100, top 200, right 1540, bottom 920 at 1440 units per inch, the 1440 by
    // 720 unit box becomes 96 by 48 pixels. The MoveTo point (100, 200) is the box's top-left
    // corner and lands on (0, 0); the LineTo point (1540, 920) lands on (96, 48).
    w.rec(0x0214, {200, 100}).rec(0x0213, {920, 1540}); // MoveTo, LineTo (y, x)
    const ReadResult r = wmf(w.file(0, true, 100, 200, 1540, 920, 1440));
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(r.picture.width(), 96);
    EXPECT_EQ(r.picture.height(), 48);
    ASSERT_EQ(gRec.lines.size(), 1u);
    expectPoint(gRec.lines[0][0], 0, 0);
    expectPoint(gRec.lines[0][1], 96, 48);
}

TEST_F(MetafileCore, WindowRecordsRemapTheDrawingAndSaveDcRestoresThem) {
    WmfWriter w;
    // The window is 1000 wide and 500 high over a 96 by 48 picture, so one unit is 0.096 pixels
    // across and down.
    w.rec(0x020B, {0, 0}).rec(0x020C, {500, 1000}); // window org, ext (y, x)
    w.rec(0x001E, {});                              // SaveDC
    // After the extent becomes 100 by 50, the polyline end (10, 5) maps to 10/100 × 96 = 9.6 and
    // 5/50 × 48 = 4.8.
    w.rec(0x020C, {50, 100});                       // zoom in 10x
    w.rec(0x0325, {2, 0, 0, 10, 5});                // polyline (count, x, y...)
    w.rec(0x0127, {0xFFFF});                        // RestoreDC(-1)
    // After the restore the 1000 by 500 window is back, so (500, 250) maps to 48, 24. A zoom that
    // survived the restore would push this point far outside the picture.
    w.rec(0x0325, {2, 0, 0, 500, 250});
    const ReadResult r = wmf(w.file(0, true, 0, 0, 1440, 720, 1440));
    EXPECT_FALSE(r.aborted);
    ASSERT_EQ(gRec.lines.size(), 2u);
    expectPoint(gRec.lines[0][1], 9.6, 4.8);
    expectPoint(gRec.lines[1][1], 48, 24);
}

TEST_F(MetafileCore, WmfWithoutPlaceableHeaderTakesItsSizeFromTheWindow) {
    WmfWriter w;
    // With no placeable header, the picture is the window extent, 200 by 150, at one pixel per
    // unit. The window origin (20, 10) maps to (0, 0), and (220, 160) lands on the far corner.
    w.rec(0x020B, {10, 20}).rec(0x020C, {150, 200}).rec(0x0325, {2, 20, 10, 220, 160});
    const ReadResult r = wmf(w.file(0, false));
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(r.picture.width(), 200);
    EXPECT_EQ(r.picture.height(), 150);
    ASSERT_EQ(gRec.lines.size(), 1u);
    expectPoint(gRec.lines[0][0], 0, 0);
    expectPoint(gRec.lines[0][1], 200, 150);
}

TEST_F(MetafileCore, WmfObjectsTakeTheLowestFreeSlotAndSelectionPicksThem) {
    WmfWriter w;
    w.rec(0x02FA, {0, 3, 0, WmfWriter::lo(0xFF0000), WmfWriter::hi(0xFF0000)}); // pen -> 0
    w.rec(0x02FC, {0, WmfWriter::lo(0x00FF00), WmfWriter::hi(0x00FF00), 0});    // brush -> 1
    // Deleting the pen frees slot 0, so the blue brush created next takes slot 0 while the green
    // one stays in slot 1.
    w.rec(0x01F0, {0});                                                         // delete pen
    w.rec(0x02FC, {0, WmfWriter::lo(0x0000FF), WmfWriter::hi(0x0000FF), 0});    // brush -> 0
    // Slot 1 is selected last, so the green brush is the one in force when the rectangle is drawn.
    // Only one brush is recorded because only one shape is drawn.
    w.rec(0x012D, {0}).rec(0x012D, {1});
    w.rec(0x041B, {100, 100, 0, 0}); // rectangle bottom, right, top, left
    const ReadResult r = wmf(w.file(2, true, 0, 0, 1440, 1440, 1440));
    EXPECT_FALSE(r.aborted);
    ASSERT_EQ(gRec.brushes.size(), 1u);
    EXPECT_EQ(gRec.brushes[0].color, (Rgb{0, 255, 0}));
}

TEST_F(MetafileCore, WmfExtTextOutCarriesFontColourAlignmentAndAdvances) {
    WmfWriter w;
    std::vector<std::uint8_t> font = {1, 0, 0, 0, 0, 0, 0, 0}; // italic, rest zero
    const std::string face = "DejaVu Serif";
    font.insert(font.end(), face.begin(), face.end());
    // The face name is padded with zeros to a fixed 32-byte field after the 8 flag bytes.
    font.resize(8 + 32, 0);
    // height -240 (character height), width, escapement, orientation, weight 700
    std::vector<std::uint8_t> fontRec;
    for (int v : {-240, 0, 0, 0, 700})
        testing::put16(fontRec, v);
    fontRec.insert(fontRec.end(), font.begin(), font.end());
    w.rec(0x02FB, {}, fontRec).rec(0x012D, {0});
    w.rec(0x0209, {WmfWriter::lo(0x123456), WmfWriter::hi(0x123456)});
    w.rec(0x012E, {6 | 24}); // centre, baseline
    w.rec(0x0102, {1});      // transparent
    // ExtTextOut y, x, count, options, "Ab", dx 100, 120
    w.rec(0x0A32, {720, 1440, 2, 0, 'A' | ('b' << 8), 100, 120});
    // The box is 2880 by 1440 units at 1440 per inch, so the picture is 192 by 96 and one unit is
    // 1/15 pixel.
    const ReadResult r = wmf(w.file(1, true, 0, 0, 2880, 1440, 1440)); // 192 x 96
    EXPECT_FALSE(r.aborted);
    ASSERT_EQ(gRec.texts.size(), 1u);
    const auto& t = gRec.texts[0];
    EXPECT_EQ(t.text, u"Ab");
    // The reference point (1440, 720) in units lands at 96, 48 pixels.
    expectPoint(t.reference, 96, 48);
    // The height is written as -240; 240/15 = 16 pixels. The negative sign is why cellHeight is
    // false.
    EXPECT_NEAR(t.font.height, 16, 0.01);
    EXPECT_FALSE(t.font.cellHeight);
    EXPECT_EQ(t.font.face, face);
    EXPECT_EQ(t.font.weight, 700);
    EXPECT_TRUE(t.font.italic);
    EXPECT_EQ(t.color, (Rgb{0x12, 0x34, 0x56}));
    // The alignment value 6 | 24 = 30 reaches the canvas unchanged.
    EXPECT_EQ(t.align, 30);
    EXPECT_FALSE(t.opaque);
    ASSERT_EQ(t.advances.size(), 2u);
    // The second advance of 120 units is 120/15 = 8 pixels.
    EXPECT_NEAR(t.advances[1], 8, 0.01);
}

TEST_F(MetafileCore, WmfStretchDibPlacesTheBitmapRightSideUp) {
    const auto dib = testing::dib24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    WmfWriter w;
    // rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDst, xDst
    w.rec(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 720, 720, 360, 360}, dib);
    const ReadResult r = wmf(w.file(0, true, 0, 0, 1440, 1440, 1440));
    EXPECT_FALSE(r.aborted);
    ASSERT_EQ(gRec.images.size(), 1u);
    const auto& [dest, pic] = gRec.images[0];
    EXPECT_NEAR(dest.left, 24, 0.01);
    EXPECT_NEAR(dest.right, 72, 0.01);
    ASSERT_EQ(pic.width(), 2);
    // The first byte of the top row is red, so the bottom-up rows of the bitmap were flipped
    // before reaching the canvas.
    EXPECT_EQ(pic.row(0)[0], 255); // top-left red
    EXPECT_EQ(pic.row(1)[2], 255); // bottom-left blue
}

TEST_F(MetafileCore, EmfFrameAndReferenceDeviceGiveTheSize) {
    EmfWriter e;
    e.rec(27, {0, 0}).rec(54, {960, 480});              // device units of a 960 dpi reference
    // A frame of 2540 by 1270 hundredths of a millimetre is 1 by 0.5 inch, so 96 by 48 pixels; the
    // reference point (960, 480) therefore lands on the far corner.
    const ReadResult r = emf(e.file(0, 0, 2540, 1270)); // 1 x 0.5 inch
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(r.picture.width(), 96);
    EXPECT_EQ(r.picture.height(), 48);
    ASSERT_EQ(gRec.lines.size(), 1u);
    expectPoint(gRec.lines[0][1], 96, 48);
}

TEST_F(MetafileCore, EmfMapModesAndWorldTransform) {
    EmfWriter e;
    e.rec(17, {8});                             // MM_ANISOTROPIC
    // A window of 1000 over a viewport of 960 scales logical units by 0.96 into device units, and
    // each device unit is 1/10 pixel.
    e.rec(9, {1000, 1000}).rec(11, {960, 960}); // window, viewport extents
    // The point (500, 250) becomes 480, 240 device units, and then 48, 24 pixels.
    e.rec(4, {0, 0, 0, 0, 2, 0, 0, 500, 250});  // polyline
    e.rec(35,
          {EmfWriter::f32(2), 0, 0, EmfWriter::f32(2), EmfWriter::f32(10), 0}); // scale 2, move 10
    // Under the world transform, (0, 0) becomes (10, 0), then 9.6 device units and 0.96 pixels.
    // The point (100, 50) becomes (210, 100), then 201.6, 96 device units and 20.16, 9.6 pixels.
    e.rec(87, {0, 0, 0, 0, 2, 0, 100 | (50 << 16)}); // polyline16 (0,0),(100,50)
    e.rec(36, {0, 0, 0, 0, 0, 0, 1});                // back to identity
    e.rec(17, {3});                                  // MM_HIMETRIC: 0.01 mm, y up
    // In this mode (1000, -500) is 10 mm across and 5 mm down because y grows upward, so the end
    // is at 96/25.4 pixels per mm times 10 and 5.
    e.rec(4, {0, 0, 0, 0, 2, 0, 0, 1000, -500});
    const ReadResult r = emf(e.file(0, 0, 2540, 2540)); // 96 x 96, device 960 x 960
    EXPECT_FALSE(r.aborted);
    ASSERT_EQ(gRec.lines.size(), 3u);
    expectPoint(gRec.lines[0][1], 48, 24);
    expectPoint(gRec.lines[1][0], 0.96, 0);
    expectPoint(gRec.lines[1][1], 20.16, 9.6);
    expectPoint(gRec.lines[2][1], 96.0 / 25.4 * 10, 96.0 / 25.4 * 5);
}

TEST_F(MetafileCore, EmfTextDibAndPathReachTheCanvas) {
    const auto dib = testing::dib24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    EmfWriter e;
    std::vector<std::uint8_t> font;
    for (std::int64_t v : {std::int64_t(-200), std::int64_t(0), std::int64_t(900), std::int64_t(0),
                           std::int64_t(400)})
        testing::put32(font, v);
    font.insert(font.end(), {0, 1, 0, 0, 0, 0, 0, 0}); // underline
    for (char16_t c : std::u16string(u"Liberation Sans"))
        testing::put16(font, c);
    // The record carries 20 bytes of sizes, 8 flag bytes and a 64-byte face field of 32 UTF-16
    // characters, padded with zeros.
    font.resize(20 + 8 + 64, 0);
    e.rec(82, {3}, font).rec(37, {3});
    // The font height of -200 device units becomes 20 pixels, and the escapement of 900 becomes an
    // angle of 90 degrees. The text at 480, 480 lands at 48, 48.
    e.text(480, 480, u"Hi", {100, 100});
    // StretchDIBits: bounds, dest, src, offBmi, cbBmi, offBits, cbBits, usage, rop, dest size
    e.rec(81,
          {0, 0, 0, 0, 100, 200, 0, 0, 2, 2, 80, 40, 120, std::int64_t(dib.size() - 40), 0,
           0x00CC0020, 300, 300},
          dib);
    // The path records build an open triangle and close it. The path is filled only after brush
    // slot 7 is created and selected.
    e.rec(59, {}).rec(27, {0, 0}).rec(54, {100, 0}).rec(54, {100, 100}).rec(61, {}).rec(60, {});
    e.rec(39, {7, 0, EmfWriter::color(0x336699), 0}).rec(37, {7});
    e.rec(62, {0, 0, 0, 0});
    const ReadResult r = emf(e.file(0, 0, 2540, 2540));
    EXPECT_FALSE(r.aborted);
    ASSERT_EQ(gRec.texts.size(), 1u);
    EXPECT_EQ(gRec.texts[0].text, u"Hi");
    EXPECT_EQ(gRec.texts[0].font.face, "Liberation Sans");
    EXPECT_TRUE(gRec.texts[0].font.underline);
    EXPECT_NEAR(gRec.texts[0].font.angle, 90, 0.01);
    EXPECT_NEAR(gRec.texts[0].font.height, 20, 0.01);
    expectPoint(gRec.texts[0].reference, 48, 48);
    ASSERT_EQ(gRec.images.size(), 1u);
    EXPECT_NEAR(gRec.images[0].first.left, 10, 0.01);
    EXPECT_NEAR(gRec.images[0].first.bottom, 50, 0.01);
    EXPECT_EQ(gRec.images[0].second.row(0)[0], 255);
    ASSERT_EQ(gRec.shapes.size(), 1u);
    EXPECT_EQ(gRec.brushes[0].color, (Rgb{0x33, 0x66, 0x99}));
    EXPECT_EQ(gRec.shapes[0][0].size(), 4u); // three points, closed
}

TEST_F(MetafileCore, EmfClipRectanglesAndClipPathsLimitDrawingAndRestoreDcLiftsThem) {
    EmfWriter e;
    e.rec(33, {});                   // SaveDC
    e.rec(30, {100, 100, 500, 500}); // IntersectClipRect
    // This rectangle is drawn inside the path, so it defines the path's outline and reaches no
    // canvas drawing call.
    e.rec(59, {}).rec(43, {0, 0, 300, 300}).rec(60, {});
    e.rec(67, {1});  // SelectClipPath, intersect
    e.rec(34, {-1}); // RestoreDC
    const ReadResult r = emf(e.file(0, 0, 2540, 2540));
    EXPECT_FALSE(r.aborted);
    // The clip rectangle and the clip path each set a clip, and the restore lifts it, which gives
    // set, set, cleared.
    EXPECT_EQ(gRec.clipped, (std::vector<bool>{true, true, false}));
}

// Damaged files: each stops quietly with the aborted flag.
struct Damage {
    const char* name;
    bool emf;
    std::vector<std::uint8_t> bytes;
};

std::vector<Damage> damagedFiles() {
    WmfWriter w;
    w.rec(0x0324, {3, 0, 0, 1440, 0, 1440, 1440}).rec(0x0418, {1440, 1440, 0, 0});
    const auto goodWmf = w.file(0, true, 0, 0, 1440, 1440, 1440);
    EmfWriter e;
    e.rec(3, {0, 0, 0, 0, 3, 0, 0, 960, 0, 960, 960}).rec(42, {0, 0, 960, 960});
    const auto goodEmf = e.file(0, 0, 2540, 2540);

    std::vector<Damage> out;
    out.push_back({"wmf cut in a record", false, {goodWmf.begin(), goodWmf.end() - 12}});
    out.push_back({"emf cut in a record", true, {goodEmf.begin(), goodEmf.end() - 30}});
    auto bigRecord = goodWmf;
    // A placeable header of 22 bytes and a standard header of 18 bytes put the first record's size
    // at offset 40. Setting it to 0xFFFF makes that record claim far more bytes than the file
    // holds.
    bigRecord[22 + 18] = 0xFF, bigRecord[22 + 19] = 0xFF; // first record's size
    out.push_back({"wmf record past the end", false, bigRecord});
    auto zeroRecord = goodEmf;
    zeroRecord[88 + 4] = 0, zeroRecord[88 + 5] = 0;
    out.push_back({"emf record of size 0", true, zeroRecord});
    WmfWriter many;
    // The point count 0x7FFF is far more than the record's payload holds, and the next record's
    // fields are set to 0xFFFF.
    many.rec(0x0324, {0x7FFF, 0, 0, 10, 10}).rec(0x0538, {0xFFFF, 0xFFFF, 0xFFFF});
    out.push_back({"wmf absurd counts", false, many.file(0, true, 0, 0, 1440, 1440, 1440, false)});
    EmfWriter manyE;
    // The counts claim about two billion points, and cutting the last 8 bytes also removes the
    // file's end.
    manyE.rec(3, {0, 0, 0, 0, 0x7FFFFFFF, 1, 1}).rec(8, {0, 0, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 5});
    auto cutE = manyE.file(0, 0, 2540, 2540);
    cutE.resize(cutE.size() - 8);
    out.push_back({"emf absurd counts, no end", true, cutE});
    out.push_back({"emf huge frame", true, EmfWriter().file(0, 0, 2000000000, 2000000000)});
    out.push_back(
        {"wmf huge box", false, WmfWriter().file(0, true, -32768, -32768, 32767, 32767, 1)});
    // The first 40 bytes are exactly the two headers, so records are expected but none follow.
    out.push_back({"wmf header only", false, {goodWmf.begin(), goodWmf.begin() + 40}});
    out.push_back({"emf header cut", true, {goodEmf.begin(), goodEmf.begin() + 60}});
    return out;
}

TEST_F(MetafileCore, DamagedFilesStopQuietlyWithTheAbortedFlag) {
    for (const Damage& d : damagedFiles()) {
        SCOPED_TRACE(d.name);
        // Clears the record for each file, because all the damaged files run inside one test.
        gRec = {};
        const ReadResult r = d.emf ? emf(d.bytes) : wmf(d.bytes);
        EXPECT_TRUE(r.aborted);
    }
}

TEST_F(MetafileCore, AHugeClaimedFrameMakesNoCanvas) {
    const ReadResult r = emf(EmfWriter().file(0, 0, 2000000000, 2000000000));
    EXPECT_TRUE(r.aborted);
    // The frame claims about 20 km on each side; the reader refuses it before asking for any
    // canvas, so the counter stays at zero.
    EXPECT_TRUE(r.picture.isEmpty());
    EXPECT_EQ(gRec.canvases, 0);
}

TEST_F(MetafileCore, WithoutACanvasTheRecordsAreWalkedAndTheLoadIsAborted) {
    // Overrides the factory SetUp installed, so the reader has nowhere to draw.
    metafile::setCanvasFactory(nullptr);
    WmfWriter w;
    w.rec(0x0325, {2, 0, 0, 10, 10});
    const ReadResult r = wmf(w.file(0, true, 0, 0, 1440, 1440, 1440));
    EXPECT_TRUE(r.aborted);
    EXPECT_TRUE(r.picture.isEmpty());
}

TEST_F(MetafileCore, MutatedFilesNeverCrash) {
    WmfWriter w;
    w.rec(0x02FA, {0, 3, 0, 0, 0}).rec(0x012D, {0}).rec(0x0324, {3, 0, 0, 1440, 0, 1440, 1440});
    w.rec(0x0A32, {720, 720, 2, 6, 0, 0, 100, 100, 'A' | ('b' << 8), 10, 10});
    w.rec(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 720, 720, 360, 360},
          testing::dib24(2, 2, {1, 2, 3, 4}));
    EmfWriter e;
    e.rec(3, {0, 0, 0, 0, 3, 0, 0, 960, 0, 960, 960}).text(10, 10, u"xy", {5, 5});
    e.rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 30, 30},
          testing::dib24(2, 2, {1, 2, 3, 4}));
    const std::vector<std::uint8_t> seeds[] = {w.file(1, true, 0, 0, 1440, 1440, 1440),
                                               e.file(0, 0, 2540, 2540)};
    // The fixed seed makes every run mutate the same bytes, so a crash can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        const bool isEmf = round % 2;
        auto bytes = seeds[isEmf];
        // Overwrites one to eight random bytes of a copy of the seed, alternating between the two
        // formats.
        const int flips = 1 + int(rng() % 8);
        for (int k = 0; k < flips; ++k)
            bytes[rng() % bytes.size()] = std::uint8_t(rng());
        // In about a quarter of the rounds the file is also cut to a random shorter length,
        // possibly to nothing. The cut comes after the byte writes, so the modulo never divides by
        // zero.
        if (rng() % 4 == 0)
            bytes.resize(rng() % bytes.size());
        const ReadSource src{bytes, {}, 1 << 20};
        (void)(isEmf ? readEmf(src, 0) : readWmf(src, 0));
    }
}

} // namespace
} // namespace qm
