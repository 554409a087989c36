// The Tesseract plug-in itself: every kind of picture it accepts, its
// failures, and the error rate on real pages.
#include "image/Convert.h"
#include "image/formats/LoadOperation.h"
#include "ocr/HandOver.h"
#include "ocr/OcrCommand.h"
#include "tests/ocr/OcrFixtures.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace qm {
namespace {

using test::FakeView;
using test::LoggingCursor;
using test::StringPane;

const std::string kData = std::string(QM_TESTDATA) + "/ocr/";

class RealEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        binding = new EngineBinding({QM_REAL_PLUGIN});
        ASSERT_TRUE(binding->EngineAvailable()) << binding->loadProblem();
        recognizer = new iev::ComPtr<iev::TIEVisionOCR>(binding->CreateRecognizer(":ENG", 0));
    }
    static void TearDownTestSuite() {
        delete recognizer;
        delete binding;
    }

    // Loads a page as the application does (1-bit pages become RGB on load).
    static Picture load(const std::string& name) {
        LoadOutcome out = loadPictureFile(kData + name, 0);
        if (!out.picture)
            return {};
        Picture p = *out.picture;
        return p.kind() == PixelKind::Bw1 ? toRgb24(p) : p;
    }

    static QString recognize(Picture picture, std::optional<PixelRect> selection = {}) {
        FakeView view(std::move(picture));
        if (selection)
            view.select(*selection);
        StringPane pane;
        LoggingCursor cursor;
        ocr::runOcrCommand(*binding, recognizer->get(), view, pane, cursor,
                           {&text::systemCodec(), text::kLineBreakLf});
        return pane.text();
    }

    static inline EngineBinding* binding = nullptr;
    static inline iev::ComPtr<iev::TIEVisionOCR>* recognizer = nullptr;
};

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
                const std::uint8_t v = s[x * 3];
                switch (kind) {
                case PixelKind::Gray8:
                    d[x] = v;
                    break;
                case PixelKind::Palette8:
                    d[x] = v ? 1 : 0;
                    break;
                case PixelKind::Gray16:
                    reinterpret_cast<std::uint16_t*>(d)[x] = std::uint16_t(v * 257);
                    break;
                case PixelKind::GrayFloat32:
                    reinterpret_cast<float*>(d)[x] = v / 255.0f;
                    break;
                case PixelKind::Rgb24:
                case PixelKind::CieLab24:
                    d[x * 3] = v, d[x * 3 + 1] = kind == PixelKind::CieLab24 ? 0 : v,
                          d[x * 3 + 2] = kind == PixelKind::CieLab24 ? 0 : v;
                    break;
                case PixelKind::Cmyk32:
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
    for (const PixelKindInfo& info : kPixelKinds) {
        if (info.kind == PixelKind::None)
            continue;
        SCOPED_TRACE(std::string(info.name));
        const QString text = recognize(make(info.kind));
        EXPECT_LT(test::characterErrorRate(reference, text), 0.02) << text.toStdString();
    }
}

TEST_F(RealEngine, ReadsOnlyTheSelectedPart) {
    // The first line of phototest ("This is a lot of 12 point text ..."), rows 92..121.
    const Picture page = load("tesseract-ocr-test/phototest.tif");
    const QString whole = recognize(page);
    const QString firstLine = whole.section('\n', 0, 0);
    ASSERT_TRUE(firstLine.startsWith("This is a lot")) << whole.toStdString();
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
            recognize(c.picture, c.selection);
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
        EXPECT_EQ(e.status(), iev::kLanguageMissing);
        EXPECT_NE(std::string(e.what()).find("\"xyz\" is not installed"), std::string::npos)
            << e.what();
    }
    EXPECT_THROW(binding->CreateRecognizer(":../../etc/passwd", 0), EngineError);
    EXPECT_THROW(binding->CreateRecognizer(":ENG", 1), EngineError);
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
            if (line.empty() || line[0] == '#')
                continue;
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string cell; std::getline(fields, cell, '\t');)
                f.push_back(cell);
            if (f.size() > 5 && f[0] != "image")
                command[f[0]] = std::stod(f[5]);
        }
    }
    ASSERT_GT(command.size(), 30u);
    std::ifstream manifest(kData + "manifest.tsv");
    ASSERT_TRUE(manifest);
    std::string line;
    std::getline(manifest, line);
    double total = 0;
    int pages = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string image, transcript;
        std::getline(fields, image, '\t');
        std::getline(fields, transcript, '\t');
        const Picture picture = load(image);
        if (picture.isEmpty()) {
            std::printf("%-40s not loaded by this build\n", image.c_str());
            continue;
        }
        const double cer =
            test::characterErrorRate(readText(kData + transcript), recognize(picture));
        std::printf("%-40s %.4f (command %.4f)\n", image.c_str(), cer, command[image]);
        // No page reads worse than with the tesseract command and Debian's
        // model, apart from pages neither reads (turned a quarter or half
        // turn, tiny page numbers): their rate is measured at 1.0.
        if (command[image] < 0.5) {
            EXPECT_LE(cer, command[image] + 0.02) << image;
        }
        total += cer;
        ++pages;
    }
    ASSERT_GE(pages, 25);
    // Measured: 0.108 over all 37 pages (the four unreadable ones at 1.0).
    EXPECT_LT(total / pages, 0.12);
}

} // namespace
} // namespace qm
