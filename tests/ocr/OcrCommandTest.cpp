// The OCR command against the fake plug-in: calls, their order and
// arguments, failures at each step, the rectangle, the hand-over and the text.
#include "ocr/OcrCommand.h"
#include "ocr/HandOver.h"
#include "tests/ocr/OcrFixtures.h"
#include "tests/ocr/fakeplugin/FakeState.h"

#include "image/Convert.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>

namespace qm {
namespace {

using test::LoggingCursor;
using test::StringPane;
using test::WatchedDoc;

// Turns a pointer into the 64-bit integer form in which the fake logs arguments, so the picture's
// memory address can be compared with a logged one.
std::int64_t addr(const void* p) {
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(p));
}

// Each test gets a fresh binding and recognizer, and the recognizer's creation is cleared from the
// log so tests see only the command's calls. The cursor writes into the same log, so cursor
// changes appear in order among the engine calls.
class OcrCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        binding.emplace(std::vector<std::string>{QM_FAKE_PLUGIN});
        ASSERT_TRUE(binding->EngineAvailable());
        // Our own reference keeps the fake's state alive past the binding.
        keep = dlopen(QM_FAKE_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(keep, nullptr);
        state = reinterpret_cast<fake::StateFn>(dlsym(keep, fake::kStateName))();
        recognizer = binding->CreateRecognizer(":ENG", 0);
        state->calls.clear();
    }
    // The recognizer is released before the binding so the library goes last. A non-zero live
    // object count afterwards means some engine object the command received was never released.
    void TearDown() override {
        recognizer.reset();
        binding.reset();
        if (state) {
            EXPECT_EQ(state->liveObjects, 0) << "an engine object was never released";
            state->reset();
        }
        if (keep)
            dlclose(keep);
    }

    void run(WatchedDoc& view, const ocr::PaneTextRules& rules = {}) {
        ocr::runOcrCommand(*binding, recognizer.get(), view, pane, cursor, rules);
    }
    std::vector<std::string> names() const { return state->names(); }
    // Returns the first logged call with that name. When there is none it records a failure and
    // returns a static empty call, so the caller can still read its fields.
    const fake::Call& call(const std::string& name) const {
        for (const fake::Call& c : state->calls)
            if (c.name == name)
                return c;
        ADD_FAILURE() << name << " was not called";
        static fake::Call none;
        return none;
    }

    std::optional<EngineBinding> binding;
    void* keep = nullptr;
    fake::State* state = nullptr;
    iev::ComPtr<iev::TIEVisionOCR> recognizer;
    StringPane pane;
    LoggingCursor cursor{[this](const char* what) { state->calls.push_back({what, {}, {}}); }};
};

// Fills each row byte with x*7+y truncated to a byte, so neighbouring pixels differ and any copy
// or reordering would show.
Picture rgbPage(int w = 40, int h = 30) {
    Picture p(w, h, PixelKind::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            p.mutableRow(y)[x] = std::uint8_t(x * 7 + y);
    return p;
}

// The cursor returns to default before the engine image and the recognized text are released, and
// both releases come after GetText. A 40-pixel RGB24 row is 120 bytes, and the engine image is
// given the picture's own pixel address. With no selection the rectangle is the whole 40 by 30
// picture.
TEST_F(OcrCommandTest, RunMakesTheCallsInOrderWithTheirArguments) {
    WatchedDoc view(rgbPage(40, 30));
    state->text = u"Hello\nworld";
    run(view);

    const std::vector<std::string> expected = {
        "cursor busy",       "PrepareStepA",        "PrepareStepB",
        "CreateEngineImage", "Recognize",           "GetText",
        "cursor default",    "Release EngineImage", "Release RecognizedText",
    };
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(call("PrepareStepA").args, (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(call("PrepareStepB").args, (std::vector<std::int64_t>{0, 0}));
    const Picture& p = view.picture();
    EXPECT_EQ(call("CreateEngineImage").args,
              (std::vector<std::int64_t>{40, 30, 0, 3, 120, addr(p.bits()), 0}));
    const auto& rec = call("Recognize").args;
    ASSERT_EQ(rec.size(), 6u);
    EXPECT_NE(rec[0], 0);
    EXPECT_EQ(std::vector<std::int64_t>(rec.begin() + 1, rec.end()),
              (std::vector<std::int64_t>{0, 0, 40, 30, 0}));
    EXPECT_EQ(call("GetText").args, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(pane.text(), QString("Hello") + text::kPlatformLineBreak.toString() + "world");
    EXPECT_FALSE(cursor.busy);
    // An RGB24 picture needs no conversion, so the document reports no change.
    EXPECT_EQ(view.changes, 0);
}

// The resolution is an optional extra: a plug-in that takes it gets it right
// after the engine image is made; one that does not (the test above) sees the
// contract's calls alone, and a refusal is no error.
TEST_F(OcrCommandTest, ThePicturesResolutionGoesToAPluginThatTakesIt) {
    state->offerResolution = true;
    Picture page = rgbPage(40, 30);
    page.dpiX = 200;
    page.dpiY = 100;
    WatchedDoc view(page);
    run(view);
    const std::vector<std::string> expected = {
        "cursor busy",
        "PrepareStepA",
        "PrepareStepB",
        "CreateEngineImage",
        "SetResolution",
        "Recognize",
        "GetText",
        "cursor default",
        "Release EngineImage",
        "Release RecognizedText",
    };
    EXPECT_EQ(names(), expected);
    // The resolution is passed scaled by 1000, so 200 by 100 dpi arrives as 200000 and 100000.
    EXPECT_EQ(call("SetResolution").args, (std::vector<std::int64_t>{200000, 100000}));

    state->calls.clear();
    // A refused SetResolution does not stop the run: the text still reaches the pane.
    state->failCall = "SetResolution";
    pane.setText("before");
    state->text = u"read anyway";
    run(view);
    EXPECT_EQ(pane.text(), "read anyway");
}

TEST_F(OcrCommandTest, TwoRunsMakeTheSameCalls) {
    WatchedDoc view(rgbPage());
    view.select({2, 3, 20, 15});
    // Two runs over the same selection must log the same names and arguments once the per-run
    // image handle is set aside. Nine calls is the full successful sequence.
    auto strip = [](std::vector<fake::Call> calls) {
        for (fake::Call& c : calls)
            if (c.name == "Recognize")
                c.args[0] = 0; // the engine image is a new object each run
        std::vector<std::pair<std::string, std::vector<std::int64_t>>> out;
        for (const fake::Call& c : calls)
            out.emplace_back(c.name, c.args);
        return out;
    };
    run(view);
    const auto first = strip(state->calls);
    state->calls.clear();
    run(view);
    EXPECT_EQ(strip(state->calls), first);
    EXPECT_EQ(first.size(), 9u);
}

struct FailCase {
    const char* call;
    std::vector<std::string> expected;
};

// Each case fails one step and expects the log to end there. Only the cursor reset follows, plus
// releases of objects already made: EngineImage once CreateEngineImage has succeeded, and
// RecognizedText once GetText was reached.
TEST_F(OcrCommandTest, AFailingCallStopsTheRunAndLeavesThePane) {
    const FailCase cases[] = {
        {"PrepareStepA", {"cursor busy", "PrepareStepA", "cursor default"}},
        {"PrepareStepB", {"cursor busy", "PrepareStepA", "PrepareStepB", "cursor default"}},
        {"CreateEngineImage",
         {"cursor busy", "PrepareStepA", "PrepareStepB", "CreateEngineImage", "cursor default"}},
        {"Recognize",
         {"cursor busy", "PrepareStepA", "PrepareStepB", "CreateEngineImage", "Recognize",
          "cursor default", "Release EngineImage"}},
        {"GetText",
         {"cursor busy", "PrepareStepA", "PrepareStepB", "CreateEngineImage", "Recognize",
          "GetText", "cursor default", "Release EngineImage", "Release RecognizedText"}},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.call);
        WatchedDoc view(rgbPage());
        pane.text_ = "earlier text";
        pane.sets = 0;
        state->calls.clear();
        state->failCall = c.call;
        state->failStatus = iev::IevStatus(0x80040999u);
        state->failDescription = u"The engine refused. ";
        // The EngineError carries the failing status, source, help file and context from the
        // fake's error info. Its message drops the trailing period and space of the description.
        try {
            run(view);
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.status(), iev::IevStatus(0x80040999u));
            EXPECT_STREQ(e.what(), "The engine refused");
            EXPECT_EQ(e.source(), u"fake engine");
            EXPECT_EQ(e.helpFile(), u"fake.hlp");
            EXPECT_EQ(e.helpContext(), 42u);
        }
        EXPECT_EQ(names(), c.expected);
        EXPECT_EQ(pane.text(), "earlier text");
        EXPECT_EQ(pane.sets, 0);
        EXPECT_FALSE(cursor.busy);
        // Only the library and the recognizer stay alive after a failure, so the command released
        // everything it made on the way out.
        EXPECT_EQ(state->liveObjects, 2) << "library and recognizer only";

        // The same recognizer serves the next run.
        state->failCall.clear();
        state->text = u"next";
        run(view);
        EXPECT_EQ(pane.text(), "next");
    }
}

// A selection's corners are inclusive, so {10,5,19,8} becomes x 10, y 5, width 19-10+1=10 and
// height 8-5+1=4. A single pixel gives 1 by 1, and no selection gives the whole picture.
TEST_F(OcrCommandTest, RectangleFromSelectionOrWholePicture) {
    struct Case {
        std::optional<PixelRect> selection;
        std::vector<std::int64_t> rect;
    } cases[] = {
        {std::nullopt, {0, 0, 40, 30}},
        {PixelRect{10, 5, 19, 8}, {10, 5, 10, 4}},
        {PixelRect{3, 4, 3, 4}, {3, 4, 1, 1}},
        {PixelRect{0, 0, 39, 29}, {0, 0, 40, 30}},
    };
    for (const Case& c : cases) {
        WatchedDoc view(rgbPage(40, 30));
        if (c.selection)
            view.select(*c.selection);
        state->calls.clear();
        run(view);
        const auto& args = call("Recognize").args;
        EXPECT_EQ(std::vector<std::int64_t>(args.begin() + 1, args.begin() + 5), c.rect);
    }
}

// Palette8, Cmyk32 and CieLab24 are converted to RGB24 in the document itself, which counts as one
// change; the other kinds are handed over with no copy. The stride column shows rows padded to
// four bytes: 13 RGB24 pixels take 39 bytes and are given 40, and 13 one-bit pixels take 2 bytes
// and are given 4.
TEST_F(OcrCommandTest, HandOverForEveryPixelKind) {
    struct Case {
        PixelKind kind;
        std::optional<std::vector<std::int64_t>> record; // w, h, type, channels, stride
        PixelKind after;
    } cases[] = {
        {PixelKind::Bw1, {{13, 7, 0xA0000001, 1, 4}}, PixelKind::Bw1},
        {PixelKind::Palette8, {{13, 7, 0, 3, 40}}, PixelKind::Rgb24},
        {PixelKind::Gray8, {{13, 7, 0, 1, 16}}, PixelKind::Gray8},
        {PixelKind::Gray16, {{13, 7, 2, 1, 28}}, PixelKind::Gray16},
        {PixelKind::Rgb24, {{13, 7, 0, 3, 40}}, PixelKind::Rgb24},
        {PixelKind::GrayFloat32, {{13, 7, 5, 1, 52}}, PixelKind::GrayFloat32},
        {PixelKind::Cmyk32, {{13, 7, 0, 3, 40}}, PixelKind::Rgb24},
        {PixelKind::Rgb48, {{13, 7, 2, 3, 80}}, PixelKind::Rgb48},
        {PixelKind::CieLab24, {{13, 7, 0, 3, 40}}, PixelKind::Rgb24},
        {PixelKind::Rgbx32, {{13, 7, 0, 4, 52}}, PixelKind::Rgbx32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pixelKindInfo(c.kind).name));
        Picture original(13, 7, c.kind);
        // Every byte of each row, padding included, gets a varying value, so a changed or copied
        // buffer cannot pass by chance.
        for (int y = 0; y < 7; ++y)
            for (std::int64_t x = 0; x < original.stride(); ++x)
                original.mutableRow(y)[x] = std::uint8_t(0x35 * (x + 1) + y);
        // Float pixels are overwritten with values running from 0 at x=0 to 1 at x=12, so the
        // float picture holds plain fractions rather than raw byte patterns.
        if (c.kind == PixelKind::GrayFloat32)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 13; ++x)
                    reinterpret_cast<float*>(original.mutableRow(y))[x] = float(x) / 12.0f;
        if (c.kind == PixelKind::Palette8) {
            std::vector<Rgb> pal(256);
            for (int i = 0; i < 256; ++i)
                pal[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)};
            original.setPalette(pal);
        }
        WatchedDoc view(original);
        state->calls.clear();
        run(view);
        const Picture& now = view.picture();
        EXPECT_EQ(now.kind(), c.after);
        const auto& args = call("CreateEngineImage").args;
        ASSERT_EQ(args.size(), 7u);
        EXPECT_EQ(std::vector<std::int64_t>(args.begin(), args.begin() + 5), *c.record);
        EXPECT_EQ(args[5], addr(now.bits())) << "the engine reads the picture's own memory";
        EXPECT_EQ(args[6], 0);
        if (c.after == c.kind) {
            EXPECT_TRUE(now.sharesPixelsWith(original)) << "no copy, no change";
            EXPECT_EQ(view.changes, 0);
        } else {
            EXPECT_EQ(now, toRgb24(original)) << "same look after the change";
            EXPECT_EQ(view.changes, 1);
        }
    }
}

// The view flattens alpha onto white, so the engine gets RGB24 with no alpha. Alpha 0 gives 255
// and alpha 255 keeps 0. Grey 100 at alpha 128 gives 100*128/255 + 255*127/255, about 177.
TEST_F(OcrCommandTest, AlphaIsFlattenedOntoWhiteAsTheViewShowsIt) {
    Picture p(3, 1, PixelKind::Gray8);
    p.mutableRow(0)[0] = 0, p.mutableRow(0)[1] = 0, p.mutableRow(0)[2] = 100;
    p.addAlpha();
    p.mutableAlphaRow(0)[0] = 0;   // transparent black: white
    p.mutableAlphaRow(0)[1] = 255; // opaque black
    p.mutableAlphaRow(0)[2] = 128; // half way to white
    WatchedDoc view(p);
    run(view);
    const Picture& now = view.picture();
    ASSERT_EQ(now.kind(), PixelKind::Rgb24);
    EXPECT_FALSE(now.hasAlpha());
    const std::uint8_t* px = now.row(0);
    // Offsets 0, 3 and 6 are the first channel of each of the three 3-byte pixels.
    EXPECT_EQ((std::vector<int>{px[0], px[3], px[6]}), (std::vector<int>{255, 0, 177}));
    EXPECT_EQ(call("CreateEngineImage").args[2], 0);
    EXPECT_EQ(call("CreateEngineImage").args[3], 3);
    EXPECT_EQ(view.changes, 1);
}

// With no picture, the command skips CreateEngineImage and its release, and calls Recognize with a
// null image and an empty rectangle.
TEST_F(OcrCommandTest, EmptyPictureMakesNoEngineImage) {
    WatchedDoc view;
    run(view);
    const std::vector<std::string> expected = {
        "cursor busy", "PrepareStepA",   "PrepareStepB",          "Recognize",
        "GetText",     "cursor default", "Release RecognizedText"};
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(call("Recognize").args, (std::vector<std::int64_t>{0, 0, 0, 0, 0, 0}));
}

// The conversion to RGB24 happens before recognition and is not undone when Recognize fails.
TEST_F(OcrCommandTest, PalettePictureStaysRgbWhenRecognitionFails) {
    Picture p(5, 5, PixelKind::Palette8);
    p.setPalette(std::vector<Rgb>(256, Rgb{1, 2, 3}));
    WatchedDoc view(p);
    state->failCall = "Recognize";
    EXPECT_THROW(run(view), EngineError);
    EXPECT_EQ(view.picture().kind(), PixelKind::Rgb24);
    EXPECT_EQ(view.picture(), toRgb24(p));
}

// Each of LF, CR and CR LF becomes one CR LF, and text stops at an embedded NUL. A null text
// address gives an empty pane. Characters Windows-1252 holds, such as é and €, stay as they are;
// others become a near letter or "?", as the last case shows.
TEST_F(OcrCommandTest, EngineTextReachesThePaneConverted) {
    const QString lf = "\n", crlf = "\r\n";
    struct Case {
        std::optional<std::u16string> engine; // nullopt: no address
        QString pane;                         // with CR LF breaks and Windows-1252
    } cases[] = {
        {u"one\ntwo", "one" + crlf + "two"},
        {u"one\rtwo", "one" + crlf + "two"},
        {u"one\r\ntwo", "one" + crlf + "two"},
        {u"one\n\ntwo\n", "one" + crlf + crlf + "two" + crlf},
        {std::u16string(u"kept\0dropped", 12), "kept"},
        {u"", ""},
        {std::nullopt, ""},
        {u"caf\u00e9 \u20ac", QString::fromUtf16(u"caf\u00e9 \u20ac")},
        {u"\u0141\u00f3d\u017a \u4e2d", "L\u00f3dz ?"},
    };
    const ocr::PaneTextRules rules{&text::SingleByteCodec::windows1252(), text::kLineBreakCrLf};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane.toStdString());
        WatchedDoc view(rgbPage());
        pane.text_ = "something else";
        state->textIsNull = !c.engine;
        state->text = c.engine.value_or(u"");
        run(view, rules);
        EXPECT_EQ(pane.text(), c.pane);
    }
}

// When the converted text equals what the pane already shows, setText is not called, so the pane
// is left untouched.
TEST_F(OcrCommandTest, EqualTextLeavesThePaneUntouched) {
    WatchedDoc view(rgbPage());
    state->text = u"same\ntext";
    pane.text_ = "same" + text::kPlatformLineBreak.toString() + "text";
    run(view);
    EXPECT_EQ(pane.sets, 0);
    state->text = u"other";
    run(view);
    EXPECT_EQ(pane.sets, 1);
}

// A null recognizer raises a plain Error naming the recognizer, not an EngineError. Because the
// cursor logs into the same call list, the empty log shows that neither the engine nor the cursor
// was touched.
TEST_F(OcrCommandTest, NoRecognizerIsAClearErrorWithoutEngineCalls) {
    WatchedDoc view(rgbPage());
    pane.text_ = "kept";
    try {
        ocr::runOcrCommand(*binding, nullptr, view, pane, cursor);
        ADD_FAILURE() << "no error";
    } catch (const EngineError&) {
        ADD_FAILURE() << "not an engine failure";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("recognizer"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(state->calls.empty());
    EXPECT_EQ(pane.text(), "kept");
    EXPECT_FALSE(cursor.busy);
}

// PrepareRecognizer runs its steps in order and throws at the first failure, so step B is never
// called.
TEST_F(OcrCommandTest, PrepareRecognizerStopsAtAFailingStepA) {
    state->failCall = "PrepareStepA";
    EXPECT_THROW(ocr::PrepareRecognizer(*binding, *recognizer.get()), EngineError);
    EXPECT_EQ(names(), std::vector<std::string>{"PrepareStepA"});
}

} // namespace
} // namespace qm
