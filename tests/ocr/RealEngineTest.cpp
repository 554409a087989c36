// The Tesseract plug-in itself: every kind of picture it accepts, its
// failures, and the error rate on real pages.
#include "image/Convert.h"
#include "image/Rotate.h"
#include "image/formats/LoadOperation.h"
#include "ocr/HandOver.h"
#include "ocr/OcrCommand.h"
#include "tests/ocr/OcrFixtures.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace qm {
namespace {

using test::LoggingCursor;
using test::StringPane;
using test::WatchedDoc;

const std::string kData = std::string(QM_TESTDATA) + "/ocr/";

// The binding and recognizer are created once for this suite and the suites derived from it, and
// deleted at the end. All tests therefore run on one recognizer, one after another, and each must
// leave it usable.
class RealEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        binding = new EngineBinding({QM_REAL_PLUGIN});
        // Without the plug-in nothing here can run, so the load problem is reported and the suite
        // stops.
        ASSERT_TRUE(binding->EngineAvailable()) << binding->loadProblem();
        // Other tests show the leading colon and case of this string are accepted ("xyz" is
        // reported for ":XYZ"), while a flag value of 1 is refused.
        recognizer = new iev::ComPtr<iev::TIEVisionOCR>(binding->CreateRecognizer(":ENG", 0));
    }
    static void TearDownTestSuite() {
        delete recognizer;
        delete binding;
    }

    // Loads a page as the application does (1-bit pages become RGB on load).
    static Picture load(const std::string& name) {
        LoadOutcome out = loadPictureFile(kData + name, 0);
        // An empty Picture tells callers the file could not be loaded. The error-rate test relies
        // on this to leave such pages out.
        if (!out.picture)
            return {};
        Picture p = *out.picture;
        return p.kind() == PixelKind::Bw1 ? toRgb24(p) : p;
    }

    // Runs the full OCR command on a watched document, with an optional selection, and returns the
    // pane's text. Engine errors come out as EngineError.
    static QString recognize(Picture picture, std::optional<PixelRect> selection = {}) {
        WatchedDoc view(std::move(picture));
        if (selection)
            view.select(*selection);
        StringPane pane;
        LoggingCursor cursor;
        // LF line breaks let the tests split the result on '\n'.
        ocr::runOcrCommand(*binding, recognizer->get(), view, pane, cursor,
                           {&text::systemCodec(), text::kLineBreakLf});
        return pane.text();
    }

    // The engine asked for a rectangle directly: a picture document keeps
    // its selection inside the picture, so this is how one beyond it arrives.
    static void recognizeRect(Picture picture, const PixelRect& r) {
        bool changed = false;
        // The picture is converted for the engine the same way the command converts it. The
        // changed flag is not used here.
        const std::optional<ocr::HandOverRecord> record = ocr::prepareHandOver(picture, changed);
        ASSERT_TRUE(record);
        iev::ComPtr<iev::EngineImage> image;
        binding->check(binding->library()->CreateEngineImage(
            record->width, record->height, record->sampleType, record->channels, record->rowStride,
            record->pixels, record->reserved, image.put()));
        // The recognizer is prepared before every Recognize, as the command does. The cancel tests
        // show that preparing also drops a cancel left over from an earlier run.
        ocr::PrepareRecognizer(*binding, *recognizer->get());
        iev::ComPtr<iev::RecognizedText> text;
        // check turns a failing status into an EngineError carrying the engine's description;
        // FailuresComeBackWithAClearDescription catches it.
        binding->check(recognizer->get()->Recognize(
            image.get(), ocr::recognitionRect(true, r, picture.width(), picture.height()), 0,
            text.put()));
    }

    static inline EngineBinding* binding = nullptr;
    static inline iev::ComPtr<iev::TIEVisionOCR>* recognizer = nullptr;
};

// Returns an empty string if the file cannot be opened. Otherwise the contents are decoded as
// UTF-8.
QString readText(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

TEST_F(RealEngine, ReadsAPageFromEveryPixelKind) {
    // phototest as 1-bit; every other kind is made from it with the same look.
    LoadOutcome out = loadPictureFile(kData + "tesseract-ocr-test/phototest.tif", 0);
    ASSERT_TRUE(out.picture);
    // The 1-bit page is the source for every other kind; its RGB copy supplies one gray value per
    // pixel.
    const Picture bw = *out.picture;
    ASSERT_EQ(bw.kind(), PixelKind::Bw1);
    const Picture rgb = toRgb24(bw);
    auto make = [&](PixelKind kind) {
        if (kind == PixelKind::Bw1)
            return bw;
        Picture p(bw.width(), bw.height(), kind);
        for (int y = 0; y < bw.height(); ++y) {
            const std::uint8_t* s = rgb.row(y);
            std::uint8_t* d = p.mutableRow(y);
            for (int x = 0; x < bw.width(); ++x) {
                // The first byte of each RGB pixel is used as the page's gray value v.
                const std::uint8_t v = s[x * 3];
                switch (kind) {
                case PixelKind::Gray8:
                    d[x] = v;
                    break;
                case PixelKind::Palette8:
                    // Any non-zero v becomes index 1. The palette set below makes index 0 black
                    // and index 1 white.
                    d[x] = v ? 1 : 0;
                    break;
                case PixelKind::Gray16:
                    // Multiplying by 257 stretches 0..255 over the full 16-bit range: 255 becomes
                    // 65535 and 0 stays 0.
                    reinterpret_cast<std::uint16_t*>(d)[x] = std::uint16_t(v * 257);
                    break;
                case PixelKind::GrayFloat32:
                    reinterpret_cast<float*>(d)[x] = v / 255.0f;
                    break;
                case PixelKind::Rgb24:
                case PixelKind::CieLab24:
                    // CieLab24 gets v in its first channel only, with 0 in the other two; Rgb24
                    // gets v in all three.
                    d[x * 3] = v, d[x * 3 + 1] = kind == PixelKind::CieLab24 ? 0 : v,
                          d[x * 3 + 2] = kind == PixelKind::CieLab24 ? 0 : v;
                    break;
                case PixelKind::Cmyk32:
                    // Only the fourth byte is written, as 255 - v: white (v 255) gives 0 and black
                    // (v 0) gives 255.
                    d[x * 4 + 3] = std::uint8_t(255 - v);
                    break;
                case PixelKind::Rgb48:
                    for (int c = 0; c < 3; ++c)
                        reinterpret_cast<std::uint16_t*>(d)[x * 3 + c] = std::uint16_t(v * 257);
                    break;
                case PixelKind::Rgbx32:
                    d[x * 4] = d[x * 4 + 1] = d[x * 4 + 2] = v,
                          d[x * 4 + 3] = 0; // fourth byte not alpha
                    break;
                default:
                    break;
                }
            }
        }
        if (kind == PixelKind::Palette8)
            p.setPalette({{0, 0, 0}, {255, 255, 255}});
        return p;
    };
    const QString reference = readText(kData + "tesseract-ocr-test/phototest.tif.gt.txt");
    // Each kind in the table is tried except None. A kind the lambda does not fill is still handed
    // over and read.
    for (const PixelKindInfo& info : kPixelKinds) {
        if (info.kind == PixelKind::None)
            continue;
        SCOPED_TRACE(std::string(info.name));
        const QString text = recognize(make(info.kind));
        // A character error rate under 2% means every kind reaches the engine looking like the
        // same page.
        EXPECT_LT(test::characterErrorRate(reference, text), 0.02) << text.toStdString();
    }
}

TEST_F(RealEngine, AOneBitPageReadsAsItsWidenedCopyWhateverItsWidth) {
    // Widths that leave part of a 32-bit word at the end of each row: those
    // last columns once came over inverted, a black bar beside the text.
    for (const char* name : {"tesseract-ocr-test/324.tif", "tesseract-ocr-test/433.tif",
                             "tesseract-ocr-test/256.tif"}) {
        SCOPED_TRACE(name);
        LoadOutcome out = loadPictureFile(kData + name, 0);
        ASSERT_TRUE(out.picture);
        const Picture bw = *out.picture;
        ASSERT_EQ(bw.kind(), PixelKind::Bw1);
        // Each file must actually have a width that is not a multiple of 32, or the case would
        // test nothing.
        ASSERT_NE(bw.width() % 32, 0);
        // The non-empty check stops two empty readings from passing the equality below.
        const QString wide = recognize(toRgb24(bw));
        EXPECT_FALSE(wide.trimmed().isEmpty());
        EXPECT_EQ(recognize(bw), wide);
    }
}

TEST_F(RealEngine, ReadsOnlyTheSelectedPart) {
    // The first line of phototest ("This is a lot of 12 point text ..."), rows 92..121.
    const Picture page = load("tesseract-ocr-test/phototest.tif");
    const QString whole = recognize(page);
    // The first line of the whole-page reading is what the selected strip must give.
    const QString firstLine = whole.section('\n', 0, 0);
    ASSERT_TRUE(firstLine.startsWith("This is a lot")) << whole.toStdString();
    // The selection takes 7 rows of margin above the line (85 against 92) and 4 below it (125
    // against 121).
    const QString part = recognize(page, PixelRect{0, 85, page.width() - 1, 125});
    EXPECT_EQ(part.trimmed(), firstLine.trimmed());
}

TEST_F(RealEngine, FailuresComeBackWithAClearDescription) {
    const Picture page = load("tesseract.js/simple.png");
    struct Case {
        Picture picture;
        std::optional<PixelRect> selection;
        iev::IevStatus status;
        const char* words;
    } cases[] = {
        {Picture(), std::nullopt, iev::kBadPicture, "no picture"},
        {page, PixelRect{page.width() - 5, 0, page.width() + 10, 10}, iev::kBadRectangle,
         "does not lie within"},
        {page, PixelRect{-3, 0, 10, 10}, iev::kBadRectangle, "does not lie within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        try {
            if (c.selection)
                recognizeRect(c.picture, *c.selection);
            else
                recognize(c.picture);
            // Reaching this line means no EngineError was thrown.
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.status(), c.status);
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
    }
    // The recognizer still works afterwards.
    EXPECT_EQ(recognize(page).trimmed(), "Tesseract.js");
}

TEST_F(RealEngine, RecordsOutsideTheContractAreRefused) {
    iev::EngineLibrary* lib = binding->library();
    std::uint8_t pixels[64] = {};
    struct Case {
        std::int32_t w, h;
        std::uint32_t type;
        std::int32_t ch, stride;
        const void* px;
        std::uint32_t reserved;
    } cases[] = {
        {0, 0, 0, 1, 0, pixels, 0},  {4, 4, 7, 1, 4, pixels, 0},
        {4, 4, 0, 2, 8, pixels, 0},  {4, 4, 0xA0000001, 3, 4, pixels, 0},
        {4, 4, 0, 1, 2, pixels, 0},  {4, 4, 0, 1, 4, nullptr, 0},
        {4, 4, 0, 1, 4, pixels, 1},  {40000, 1, 0, 1, 40000, pixels, 0},
        {-4, 4, 0, 1, 4, pixels, 0},
    };
    for (const Case& c : cases) {
        // The output starts out non-null, so the check below proves a refused call clears it.
        iev::EngineImage* image = reinterpret_cast<iev::EngineImage*>(1);
        EXPECT_TRUE(iev::failed(
            lib->CreateEngineImage(c.w, c.h, c.type, c.ch, c.stride, c.px, c.reserved, &image)))
            << c.w << " " << c.type << " " << c.ch;
        EXPECT_EQ(image, nullptr);
        EXPECT_THROW(binding->check(iev::kBadPicture), EngineError); // a description was left
    }
}

TEST_F(RealEngine, MissingLanguageIsReported) {
    try {
        binding->CreateRecognizer(":XYZ", 0);
        ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
        // The status and message report the requested language in lower case.
        EXPECT_EQ(e.status(), iev::kLanguageMissing);
        EXPECT_NE(std::string(e.what()).find("\"xyz\" is not installed"), std::string::npos)
            << e.what();
    }
    // A name that looks like a file path, and a non-zero flag, are both refused with an
    // EngineError.
    EXPECT_THROW(binding->CreateRecognizer(":../../etc/passwd", 0), EngineError);
    EXPECT_THROW(binding->CreateRecognizer(":ENG", 1), EngineError);
}

// Pages as users bring them, made from phototest (a clean 1-bit page).

Picture grayOf(const Picture& rgb) {
    // Copies the first byte of each RGB pixel into one gray byte. It expects an RGB picture whose
    // channels are equal.
    Picture g(rgb.width(), rgb.height(), PixelKind::Gray8);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            g.mutableRow(y)[x] = rgb.row(y)[x * 3];
    return g;
}

Picture turned(Picture p, int quarters) {
    // quarters is the number of clockwise quarter turns: 2 turns the page upside down, 3 is a
    // quarter anticlockwise.
    for (int i = 0; i < quarters; ++i)
        p = rotate90(p, Direction::Clockwise);
    return p;
}

// Where a point of the upright page lands on the page skewed by `degrees`
// (clockwise) on a canvas `margin` pixels wider on each side.
struct Skew {
    double degrees;
    int margin, width, height;
    void forward(double x, double y, double& ox, double& oy) const {
        // The angle goes from degrees to radians. The point is then rotated about the page centre
        // and shifted by the margin, so with degrees 0 a point (x, y) lands at (x + margin, y +
        // margin).
        const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
        const double dx = x - width / 2.0, dy = y - height / 2.0;
        ox = dx * c - dy * s + width / 2.0 + margin;
        oy = dx * s + dy * c + height / 2.0 + margin;
    }
};

Picture skewed(const Picture& gray, const Skew& k) {
    Picture out(gray.width() + 2 * k.margin, gray.height() + 2 * k.margin, PixelKind::Gray8);
    // Each output pixel is mapped back to the source: rotating by minus the angle about the canvas
    // centre, then removing the margin, gives the source pixel.
    const Skew back{-k.degrees, 0, out.width(), out.height()};
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            double sx = 0, sy = 0;
            // The pixel centre is used, and floor takes the nearest source pixel with no blending.
            back.forward(x + 0.5, y + 0.5, sx, sy);
            const int ix = int(std::floor(sx - k.margin)), iy = int(std::floor(sy - k.margin));
            out.mutableRow(y)[x] = ix >= 0 && iy >= 0 && ix < gray.width() && iy < gray.height()
                                       ? gray.row(iy)[ix]
                                       : 255;
        }
    return out;
}

// A shadow over the left of the page: the ground falls from white to dark
// gray, the ink with it, so no single threshold separates them.
Picture shadowed(const Picture& gray) {
    Picture out(gray.width(), gray.height(), PixelKind::Gray8);
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x) {
            // t rises from 0 at 20% of the width to 1 at 70%, and the smoothstep t*t*(3-2t) gives
            // a ground from 70 on the left to 255 on the right.
            const double t = std::clamp((double(x) / gray.width() - 0.2) / 0.5, 0.0, 1.0);
            const double ground = 70 + 185 * t * t * (3 - 2 * t);
            const double v = gray.row(y)[x] / 255.0;
            // Ink is 35% of the local ground. Ink on the right is then about 89, brighter than the
            // paper on the far left at 70.
            out.mutableRow(y)[x] = std::uint8_t(ground * (0.35 + 0.65 * v));
        }
    return out;
}

Picture lightOnDark(const Picture& gray) {
    Picture out(gray.width(), gray.height(), PixelKind::Gray8);
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            out.mutableRow(y)[x] = std::uint8_t(40 + (255 - gray.row(y)[x]) * 200 / 255);
    return out;
}

// Every second row of a 1-bit page, with specks: a 200 x 100 dpi fax.
Picture fax(const Picture& bw) {
    // Only every second row is kept, so the page ends up half as tall, matching the 100 dpi
    // vertical resolution set below.
    Picture out(bw.width(), bw.height() / 2, PixelKind::Bw1);
    std::uint32_t seed = 12345;
    for (int y = 0; y < out.height(); ++y) {
        std::copy_n(bw.row(2 * y), out.stride(), out.mutableRow(y));
        for (int x = 0; x < out.width(); ++x) {
            // A linear congruential step from a fixed seed places the specks, so the same page is
            // read on every run.
            seed = seed * 1664525u + 1013904223u;
            if ((seed >> 8) % 100 == 0) // about one pixel in a hundred
                out.mutableRow(y)[x / 8] &= std::uint8_t(~(0x80 >> (x % 8)));
        }
    }
    Picture rgb = toRgb24(out); // as opening the file does
    rgb.dpiX = 200;
    rgb.dpiY = 100;
    return rgb;
}

// Type a third of its size: letters only a few pixels high.
Picture shrunk(const Picture& gray, int by) {
    // Each output pixel is the mean of a by x by block. Rows and columns left over past a whole
    // block are dropped.
    Picture out(gray.width() / by, gray.height() / by, PixelKind::Gray8);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int sum = 0;
            for (int j = 0; j < by; ++j)
                for (int i = 0; i < by; ++i)
                    sum += gray.row(y * by + j)[x * by + i];
            out.mutableRow(y)[x] = std::uint8_t(sum / (by * by));
        }
    return out;
}

TEST_F(RealEngine, ReadsPagesAsUsersBringThem) {
    const Picture page = load("tesseract-ocr-test/phototest.tif");
    const Picture gray = grayOf(page);
    const QString reference = readText(kData + "tesseract-ocr-test/phototest.tif.gt.txt");
    LoadOutcome bw = loadPictureFile(kData + "tesseract-ocr-test/phototest.tif", 0);
    ASSERT_TRUE(bw.picture);
    struct Case {
        const char* what;
        Picture picture;
    } cases[] = {
        {"turned a quarter clockwise", turned(page, 1)},
        {"upside down", turned(page, 2)},
        {"turned a quarter anticlockwise", turned(page, 3)},
        {"skewed 6 degrees", skewed(gray, {6, 40, gray.width(), gray.height()})},
        {"skewed -12 degrees", skewed(gray, {-12, 80, gray.width(), gray.height()})},
        {"shadow over the left half", shadowed(gray)},
        {"light text on a dark ground", lightOnDark(gray)},
        {"fax at 200 x 100 dpi with specks", fax(*bw.picture)},
        {"small type", shrunk(gray, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy made before reading lets the check below show the command left the document's
        // picture as it was.
        const Picture before = c.picture;
        WatchedDoc view(c.picture);
        StringPane pane;
        LoggingCursor cursor;
        ocr::runOcrCommand(*binding, recognizer->get(), view, pane, cursor,
                           {&text::systemCodec(), text::kLineBreakLf});
        // 3% allows for the damage these pages have, a little more than the 2% a clean page is
        // held to.
        EXPECT_LT(test::characterErrorRate(reference, pane.text()), 0.03)
            << pane.text().toStdString();
        EXPECT_TRUE(view.picture() == before) << "the picture in the view changed";
    }
}

// Keeps its own copy of the word's text next to the engine's raw record.
struct Word {
    std::u16string text;
    iev::RecognizedWord word;
};

// The words of a whole-picture recognition, through the optional interface.
std::vector<Word> wordsOf(const EngineBinding& binding, iev::TIEVisionOCR& recognizer,
                          Picture picture, std::u16string* text = nullptr) {
    bool changed = false;
    // The picture is handed over as the command would hand it. The rectangle below covers the
    // whole picture.
    const std::optional<ocr::HandOverRecord> r = ocr::prepareHandOver(picture, changed);
    EXPECT_TRUE(r);
    iev::ComPtr<iev::EngineImage> image;
    binding.check(binding.library()->CreateEngineImage(r->width, r->height, r->sampleType,
                                                       r->channels, r->rowStride, r->pixels,
                                                       r->reserved, image.put()));
    ocr::PrepareRecognizer(binding, recognizer);
    iev::ComPtr<iev::RecognizedText> result;
    binding.check(recognizer.Recognize(image.get(), {0, 0, picture.width(), picture.height()}, 0,
                                       result.put()));
    const char16_t* all = nullptr;
    binding.check(result->GetText(0, &all));
    if (text)
        *text = all ? all : u"";
    iev::ComPtr<iev::RecognizedWords> words;
    // Word boxes come through a separate interface obtained from the result.
    binding.check(
        result->QueryInterface(iev::kIidRecognizedWords, reinterpret_cast<void**>(words.put())));
    std::int32_t n = 0;
    binding.check(words->GetWordCount(&n));
    std::vector<Word> out;
    for (std::int32_t i = 0; i < n; ++i) {
        iev::RecognizedWord w{};
        binding.check(words->GetWord(i, &w));
        out.push_back({w.text, w});
    }
    iev::RecognizedWord past{};
    // One index past the last word must be refused with kInvalidArg.
    EXPECT_EQ(words->GetWord(n, &past), iev::kInvalidArg);
    return out;
}

// The upright box as it lies after `quarters` clockwise quarter turns of a
// width x height page.
iev::RecognizedWord turnedBox(iev::RecognizedWord w, int width, int height, int quarters) {
    // One clockwise turn maps (x, y) to (height - y, x), and width and height swap. On a 100 x 50
    // page, a box with left 10, right 20, top 5 and bottom 15 becomes left 35, right 45, top 10,
    // bottom 20 on a 50 x 100 page.
    for (int i = 0; i < quarters; ++i) {
        const iev::RecognizedWord t = w;
        w.left = height - t.bottom, w.right = height - t.top;
        w.top = t.left, w.bottom = t.right;
        std::swap(width, height);
    }
    return w;
}

TEST_F(RealEngine, WordsComeWithTheirPlaceOnTheHandedOverPicture) {
    const Picture page = load("tesseract-ocr-test/phototest.tif");
    std::u16string text;
    const std::vector<Word> upright = wordsOf(*binding, *recognizer->get(), page, &text);
    // More than 50 words are needed before the per-word checks below mean much.
    ASSERT_GT(upright.size(), 50u);
    int lastLine = 0;
    for (const Word& w : upright) {
        // Offsets point at the word in the text; lines go down the page.
        ASSERT_GE(w.word.textOffset, 0) << std::string(w.text.begin(), w.text.end());
        // Each word's offset must point at that same word in the whole text.
        EXPECT_EQ(text.substr(std::size_t(w.word.textOffset), w.text.size()), w.text);
        EXPECT_GE(w.word.line, lastLine);
        lastLine = w.word.line;
        EXPECT_GT(w.word.confidence, 50.0f);
        EXPECT_LT(w.word.left, w.word.right);
        EXPECT_LT(w.word.top, w.word.bottom);
    }
    EXPECT_GE(upright.back().word.line, 5);
    EXPECT_EQ(upright.front().text, u"This");

    // Turned pages: each word's box is the upright box turned with the page.
    for (int quarters = 1; quarters < 4; ++quarters) {
        SCOPED_TRACE(quarters);
        const std::vector<Word> words =
            wordsOf(*binding, *recognizer->get(), turned(page, quarters));
        ASSERT_EQ(words.size(), upright.size());
        int near = 0;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const iev::RecognizedWord want =
                turnedBox(upright[i].word, page.width(), page.height(), quarters);
            const iev::RecognizedWord& got = words[i].word;
            // A word counts when its text matches and all four edges are within 3 pixels of the
            // upright box turned with the page.
            near += words[i].text == upright[i].text && std::abs(got.left - want.left) <= 3 &&
                    std::abs(got.right - want.right) <= 3 && std::abs(got.top - want.top) <= 3 &&
                    std::abs(got.bottom - want.bottom) <= 3;
        }
        // At least 90% of the words must match, which allows for a few words read differently on a
        // turned page.
        EXPECT_GE(near, int(words.size()) * 9 / 10);
    }

    // A skewed page: each upright word's centre, skewed, lies in its box.
    const Picture gray = grayOf(page);
    // A 7 degree skew with a 50-pixel margin. The same Skew maps upright word centres into the
    // skewed page.
    const Skew k{7, 50, gray.width(), gray.height()};
    const std::vector<Word> words = wordsOf(*binding, *recognizer->get(), skewed(gray, k));
    int inside = 0;
    for (const Word& u : upright) {
        double cx = 0, cy = 0;
        // The upright box centre is carried onto the skewed page, and a word with the same text
        // whose box holds it is looked for.
        k.forward((u.word.left + u.word.right) / 2.0, (u.word.top + u.word.bottom) / 2.0, cx, cy);
        for (const Word& w : words)
            if (w.text == u.text && cx >= w.word.left && cx < w.word.right && cy >= w.word.top &&
                cy < w.word.bottom) {
                ++inside;
                break;
            }
    }
    EXPECT_GE(inside, int(upright.size()) * 9 / 10);
}

TEST_F(RealEngine, SelectedPartOfATurnedPageKeepsItsBoxesInPicturePixels) {
    // This page is upside down, so its first lines are at the bottom.
    const Picture page = turned(load("tesseract-ocr-test/phototest.tif"), 2);
    // The lower half of the upside-down page holds the first lines.
    WatchedDoc view(page);
    const PixelRect half{0, page.height() / 2, page.width() - 1, page.height() - 1};
    view.select(half);
    StringPane pane;
    LoggingCursor cursor;
    ocr::runOcrCommand(*binding, recognizer->get(), view, pane, cursor,
                       {&text::systemCodec(), text::kLineBreakLf});
    // Reading only the bottom half must still begin with the page's first line, so the selected
    // part was read the right way up.
    EXPECT_TRUE(pane.text().startsWith("This is a lot of 12 point text"))
        << pane.text().toStdString();
}

// Pages in other languages, rendered here with ImageMagick.
TEST_F(RealEngine, ReadsTheLanguagesAskedFor) {
    iev::ComPtr<iev::EngineLanguages> languages;
    // The language list comes through an optional interface of the library.
    ASSERT_EQ(binding->library()->QueryInterface(iev::kIidEngineLanguages,
                                                 reinterpret_cast<void**>(languages.put())),
              iev::kOk);
    std::int32_t n = 0;
    binding->check(languages->GetLanguageCount(&n));
    std::vector<std::string> codes;
    for (std::int32_t i = 0; i < n; ++i) {
        const char* code = nullptr;
        binding->check(languages->GetLanguageCode(i, &code));
        codes.push_back(code);
    }
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    for (const char* want : {"eng", "deu", "fra"})
        EXPECT_NE(std::find(codes.begin(), codes.end(), want), codes.end()) << want;
    // Besides the sorted list holding eng, deu and fra, "osd" must not be offered as a language.
    EXPECT_EQ(std::find(codes.begin(), codes.end(), "osd"), codes.end());
    const char* none = "x";
    // An index past the end fails with kInvalidArg and sets the output to null.
    EXPECT_EQ(languages->GetLanguageCode(n, &none), iev::kInvalidArg);
    EXPECT_EQ(none, nullptr);

    const std::string file = ::testing::TempDir() + "quillmoor-deu.png";
    const std::string line = "Die Bürger grüßen die Straßenbahn über der Brücke";
    const std::string cmd = "convert -density 300 -font "
                            "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf -pointsize 12 "
                            "label:'" +
                            line + "' -bordercolor white -border 60 '" + file + "' 2>/dev/null";
    // If the command fails, the test is skipped rather than failed, since it needs an outside tool
    // to render the page.
    if (std::system(cmd.c_str()) != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    LoadOutcome out = loadPictureFile(file, 0);
    ASSERT_TRUE(out.picture);
    // A plain lower-case code and a colon-prefixed upper-case list joined by "+" must both read
    // the German line exactly.
    for (const char* language : {"deu", ":DEU+ENG"}) {
        SCOPED_TRACE(language);
        iev::ComPtr<iev::TIEVisionOCR> german = binding->CreateRecognizer(language, 0);
        WatchedDoc view(*out.picture);
        StringPane pane;
        LoggingCursor cursor;
        ocr::runOcrCommand(*binding, german.get(), view, pane, cursor,
                           {&text::systemCodec(), text::kLineBreakLf});
        EXPECT_EQ(pane.text().trimmed(), QString::fromUtf8(line));
    }
    // Plus lists with an empty member are refused.
    EXPECT_THROW(binding->CreateRecognizer("deu++eng", 0), EngineError);
    EXPECT_THROW(binding->CreateRecognizer("deu+", 0), EngineError);
}

// Error rates (white space collapsed) must stay within what was measured with
// the model the build ships, plus a little room for other builds of Tesseract.
// A page no reader of this build can load is reported, not counted.
TEST_F(RealEngine, ErrorRateOnTestPagesStaysWithinBounds) {
    // The tesseract command's rate for each page, from baseline.tsv.
    std::map<std::string, double> command;
    {
        std::ifstream baseline(kData + "baseline.tsv");
        std::string line;
        while (std::getline(baseline, line)) {
            // Blank lines and lines starting with '#' are skipped. A data row needs at least six
            // tab-separated fields, and its sixth field holds the rate.
            if (line.empty() || line[0] == '#')
                continue;
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string cell; std::getline(fields, cell, '\t');)
                f.push_back(cell);
            // The header row, whose first field is "image", is skipped.
            if (f.size() > 5 && f[0] != "image")
                command[f[0]] = std::stod(f[5]);
        }
    }
    // The baseline must cover more than 30 pages, or the bounds below would check too little.
    ASSERT_GT(command.size(), 30u);
    std::ifstream manifest(kData + "manifest.tsv");
    ASSERT_TRUE(manifest);
    std::string line;
    // The manifest's first line is a header.
    std::getline(manifest, line);
    double total = 0;
    int pages = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string image, transcript;
        std::getline(fields, image, '\t');
        std::getline(fields, transcript, '\t');
        const Picture picture = load(image);
        // A page this build cannot load is printed and left out of both the total and the page
        // count.
        if (picture.isEmpty()) {
            std::printf("%-40s not loaded by this build\n", image.c_str());
            continue;
        }
        const double cer =
            test::characterErrorRate(readText(kData + transcript), recognize(picture));
        // An image missing from the baseline reads as 0 through the map's operator[], so its error
        // rate must then stay at or below 0.02.
        std::printf("%-40s %.4f (command %.4f)\n", image.c_str(), cer, command[image]);
        // No page reads worse than with the tesseract command and Debian's
        // model, apart from pages neither reads (turned a quarter or half
        // turn, tiny page numbers): their rate is measured at 1.0.
        if (command[image] < 0.5) {
            // Each page may be at most 0.02 worse than the command's rate.
            EXPECT_LE(cer, command[image] + 0.02) << image;
        }
        total += cer;
        ++pages;
    }
    // At least 25 pages must have loaded for the mean below to count.
    ASSERT_GE(pages, 25);
    // Measured: 0.108 over all 37 pages (the four unreadable ones at 1.0).
    EXPECT_LT(total / pages, 0.12);
}

// Pages of several parts, the parts pasted on a white gray page.
struct Part {
    std::string name;
    int x, y;
};

// The page is filled white first. Each part's gray copy is then pasted at its offset, cut off at
// the page's right and bottom edges. A part that fails to load is recorded as a failure and left
// out.
Picture pasted(const std::vector<Part>& parts, int width, int height) {
    Picture page(width, height, PixelKind::Gray8);
    for (int y = 0; y < height; ++y)
        std::fill_n(page.mutableRow(y), width, std::uint8_t(255));
    for (const Part& part : parts) {
        LoadOutcome out = loadPictureFile(kData + part.name, 0);
        EXPECT_TRUE(out.picture) << part.name;
        if (!out.picture)
            continue;
        const Picture rgb = toRgb24(*out.picture);
        const Picture g = grayOf(rgb);
        for (int y = 0; y < g.height() && part.y + y < height; ++y)
            for (int x = 0; x < g.width() && part.x + x < width; ++x)
                page.mutableRow(part.y + y)[part.x + x] = g.row(y)[x];
    }
    return page;
}

// The pool's size for the recognitions that follow (1: one instance).
void useInstances(int n) {
    ::setenv("QUILLMOOR_OCR_THREADS", std::to_string(n).c_str(), 1);
}

// These tests need at least two cores. TearDown removes the instance count so later tests get the
// default.
class PooledReading : public RealEngine {
protected:
    void SetUp() override {
        if (std::thread::hardware_concurrency() < 2)
            GTEST_SKIP() << "one core: pages are read on one instance";
    }
    void TearDown() override { ::unsetenv("QUILLMOOR_OCR_THREADS"); }
};

TEST_F(PooledReading, TextAndWordsEqualOneInstancesReading) {
    const struct {
        const char* what;
        Picture page;
    } cases[] = {
        {"one column", load("tesseract-ocr-test/phototest.tif")},
        {"two columns", pasted({{"tesseract-ocr-test/phototest.tif", 0, 0},
                                {"tesseract.js/escape_chars.png", 760, 40},
                                {"pytesseract/test_la.png", 760, 300}},
                               1240, 480)},
        {"several blocks", pasted({{"pytesseract/test_la.png", 120, 0},
                                   {"tesseract-ocr-test/phototest.tif", 0, 140},
                                   {"tesseract.js/escape_chars.png", 100, 700}},
                                  700, 900)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useInstances(1);
        std::u16string oneText, poolText;
        // The same page is read with one instance and then with two, on the same shared
        // recognizer.
        const std::vector<Word> one = wordsOf(*binding, *recognizer->get(), c.page, &oneText);
        useInstances(2);
        const std::vector<Word> pool = wordsOf(*binding, *recognizer->get(), c.page, &poolText);
        EXPECT_EQ(QString::fromStdU16String(poolText), QString::fromStdU16String(oneText));
        ASSERT_EQ(pool.size(), one.size());
        // More than 20 words are needed before the per-word comparison means much.
        ASSERT_GT(one.size(), 20u);
        for (std::size_t i = 0; i < one.size(); ++i) {
            SCOPED_TRACE(i);
            const iev::RecognizedWord &a = one[i].word, &b = pool[i].word;
            EXPECT_EQ(pool[i].text, one[i].text);
            EXPECT_NEAR(b.left, a.left, 2);
            EXPECT_NEAR(b.top, a.top, 2);
            EXPECT_NEAR(b.right, a.right, 2);
            EXPECT_NEAR(b.bottom, a.bottom, 2);
            EXPECT_EQ(b.line, a.line);
            EXPECT_EQ(b.block, a.block);
            // Line, block and text offset must match exactly; only box edges and confidence may
            // differ a little.
            EXPECT_EQ(b.textOffset, a.textOffset);
            EXPECT_NEAR(b.confidence, a.confidence, 10.0f); // the LSTM sees less context
        }
    }
}

TEST_F(PooledReading, CancelEndsAPooledReadingWithAbortAndTheNextReadsWhole) {
    // Three copies of the page stacked in a 640 x 1440 picture make a reading long enough to stop.
    Picture page = pasted({{"tesseract-ocr-test/phototest.tif", 0, 0},
                           {"tesseract-ocr-test/phototest.tif", 0, 480},
                           {"tesseract-ocr-test/phototest.tif", 0, 960}},
                          640, 1440);
    bool changed = false;
    const std::optional<ocr::HandOverRecord> r = ocr::prepareHandOver(page, changed);
    ASSERT_TRUE(r);
    iev::ComPtr<iev::EngineImage> image;
    binding->check(binding->library()->CreateEngineImage(r->width, r->height, r->sampleType,
                                                         r->channels, r->rowStride, r->pixels,
                                                         r->reserved, image.put()));
    iev::TIEVisionOCR& ocr = *recognizer->get();
    useInstances(2);
    // Cancelled while the page is made ready, as the pool starts (the bar is at
    // 10 % once the layout is found), and once it is well at work.
    for (const int afterPercent : {1, 11, 40}) {
        SCOPED_TRACE(afterPercent);
        // Preparing again before each run clears the previous run's cancel, so each run starts
        // fresh.
        ocr::PrepareRecognizer(*binding, ocr);
        iev::ComPtr<iev::RecognizedText> result;
        std::atomic<bool> finished{false};
        std::thread canceller([&] {
            std::int32_t percent = 0;
            while (!finished && percent < afterPercent) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ocr.GetProgress(&percent);
            }
            ocr.RequestCancel();
        });
        const iev::IevStatus status =
            ocr.Recognize(image.get(), {0, 0, page.width(), page.height()}, 0, result.put());
        // Setting this after Recognize returns lets the canceller's loop end even if the
        // percentage was never reached.
        finished = true;
        canceller.join();
        EXPECT_EQ(status, iev::kAbort);
        // An aborted reading must leave no result object.
        EXPECT_FALSE(result);
    }
    // The recognizer reads the page whole afterwards, progress to the end.
    ocr::PrepareRecognizer(*binding, ocr);
    iev::ComPtr<iev::RecognizedText> result;
    ASSERT_EQ(ocr.Recognize(image.get(), {0, 0, page.width(), page.height()}, 0, result.put()),
              iev::kOk);
    std::int32_t percent = 0;
    ocr.GetProgress(&percent);
    EXPECT_EQ(percent, 100);
    const char16_t* text = nullptr;
    binding->check(result->GetText(0, &text));
    const QString all = QString::fromStdU16String(text);
    // Each copy of the page holds "lazy fox" four times, so three copies give 12.
    EXPECT_EQ(all.count("lazy fox"), 12);
}

// The engine asked from another thread while it reads, as the window asks it:
// on one instance and on the pool.
class ReadingFromAfar : public RealEngine {
protected:
    void SetUp() override {
        // Four copies of a test page, one under the other: long enough to stop.
        std::vector<Part> parts;
        for (int i = 0; i < 4; ++i)
            parts.push_back({"tesseract-ocr-test/phototest.tif", 0, i * 480});
        // Four stacked copies give a 640 x 1920 page. Its image is made once in SetUp and used by
        // every run in the test.
        page = pasted(parts, 640, 4 * 480);
        bool changed = false;
        const std::optional<ocr::HandOverRecord> r = ocr::prepareHandOver(page, changed);
        ASSERT_TRUE(r);
        binding->check(binding->library()->CreateEngineImage(r->width, r->height, r->sampleType,
                                                             r->channels, r->rowStride, r->pixels,
                                                             r->reserved, image.put()));
    }
    void TearDown() override { ::unsetenv("QUILLMOOR_OCR_THREADS"); }
    static std::vector<int> instanceCounts() {
        // With a single core, only one instance is tried.
        if (std::thread::hardware_concurrency() < 2)
            return {1};
        return {1, 2};
    }
    iev::IevStatus recognize(iev::ComPtr<iev::RecognizedText>& result) {
        return ocr().Recognize(image.get(), {0, 0, page.width(), page.height()}, 0, result.put());
    }
    static iev::TIEVisionOCR& ocr() { return *recognizer->get(); }
    static int progress() {
        // This starts at -1, so a GetProgress that writes nothing shows up in the checks.
        std::int32_t percent = -1;
        EXPECT_EQ(ocr().GetProgress(&percent), iev::kOk);
        return percent;
    }

    Picture page;
    iev::ComPtr<iev::EngineImage> image;
};

TEST_F(ReadingFromAfar, ProgressMovesUpToTheEndAndNeverBack) {
    for (const int instances : instanceCounts()) {
        SCOPED_TRACE(instances);
        useInstances(instances);
        ocr::PrepareRecognizer(*binding, ocr());
        EXPECT_EQ(progress(), 0);
        iev::ComPtr<iev::RecognizedText> result;
        // A sentinel outside the contract's statuses marks "still running" for the polling loop.
        constexpr iev::IevStatus kRunning = 0x7fffffff; // no status of the contract
        std::atomic<iev::IevStatus> status{kRunning};
        std::thread reader([&] { status = recognize(result); });
        std::vector<int> seen;
        // The main thread samples progress every millisecond and keeps only the changes.
        while (status == kRunning) {
            const int p = progress();
            if (seen.empty() || seen.back() != p)
                seen.push_back(p);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        reader.join();
        ASSERT_EQ(status, iev::kOk);
        EXPECT_EQ(progress(), 100);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << ::testing::PrintToString(seen);
        const auto between =
            std::count_if(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 100; });
        // At least three distinct values strictly between 0 and 100 show the progress really moves
        // during the reading.
        EXPECT_GE(between, 3) << ::testing::PrintToString(seen);
    }
}

// Counts this process's threads from the entries under /proc/self/task.
int threadsNow() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

TEST_F(ReadingFromAfar, OneInstanceReadsOnTheCallersThreadAloneWhicheverThatIs) {
    if (std::getenv("OMP_THREAD_LIMIT") || std::getenv("OMP_NUM_THREADS"))
        GTEST_SKIP() << "the user's own OpenMP limits apply";
    useInstances(1);
    ocr::PrepareRecognizer(*binding, ocr());
    // Counted after preparing and before the reader starts, so the reader thread itself accounts
    // for the expected one extra.
    const int before = threadsNow();
    iev::ComPtr<iev::RecognizedText> result;
    std::atomic<bool> finished{false};
    int most = 0;
    std::thread reader([&] {
        EXPECT_EQ(recognize(result), iev::kOk);
        finished = true;
    });
    while (!finished) {
        most = std::max(most, threadsNow());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reader.join();
    // The largest count seen may exceed the starting count only by the reader thread itself.
    EXPECT_EQ(most, before + 1) << "OpenMP teams were started for the reader";
}

TEST_F(ReadingFromAfar, RequestCancelStopsTheReadingOnTheWayWithAbort) {
    for (const int instances : instanceCounts()) {
        SCOPED_TRACE(instances);
        useInstances(instances);
        ocr::PrepareRecognizer(*binding, ocr());
        iev::ComPtr<iev::RecognizedText> result;
        std::atomic<bool> finished{false};
        std::atomic<int> cancelledAt{-1};
        std::thread canceller([&] {
            // The canceller waits for at least 10%, or for the end, before asking the engine to
            // stop.
            while (!finished && progress() < 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            cancelledAt = progress();
            ocr().RequestCancel();
        });
        const iev::IevStatus status = recognize(result);
        finished = true;
        canceller.join();
        EXPECT_EQ(status, iev::kAbort);
        EXPECT_FALSE(result);
        EXPECT_GE(cancelledAt, 10);
        // A cancel asked between 10% and 100% must end the reading with kAbort and no result.
        EXPECT_LT(cancelledAt, 100) << "asked before the end";
    }
}

TEST_F(ReadingFromAfar, ACancelBeforeRecognizeCountsAndPrepareForgetsALateOne) {
    ocr::PrepareRecognizer(*binding, ocr());
    ocr().RequestCancel(); // as a window may, the moment it has handed the call over
    iev::ComPtr<iev::RecognizedText> result;
    // A cancel asked after preparing but before Recognize starts still stops the reading.
    EXPECT_EQ(recognize(result), iev::kAbort);
    EXPECT_FALSE(result);

    ocr().RequestCancel(); // after the end: the next run is not stopped by it
    // Preparing after a late cancel clears it, so this run reads all four copies: 4 copies x 4 =
    // 16 occurrences of "lazy fox".
    ocr::PrepareRecognizer(*binding, ocr());
    ASSERT_EQ(recognize(result), iev::kOk);
    const char16_t* text = nullptr;
    binding->check(result->GetText(0, &text));
    EXPECT_EQ(QString::fromStdU16String(text).count("lazy fox"), 16);
}

} // namespace
} // namespace qm
