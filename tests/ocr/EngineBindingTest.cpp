// Loading and unloading the plug-in.
#include "ocr/EngineBinding.h"
#include "tests/ocr/fakeplugin/FakeState.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace qm {
namespace {

// RTLD_NOLOAD finds the fake only if it is already loaded, so this never loads it. The dlclose
// drops only the reference this dlopen added. The returned state therefore stays usable only while
// a binding or another dlopen keeps the library in the process, and the result is null when
// nothing does.
fake::State* fakeState() {
    void* h = dlopen(QM_FAKE_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return nullptr;
    auto* s = reinterpret_cast<fake::StateFn>(dlsym(h, fake::kStateName))();
    dlclose(h);
    return s;
}

// Every case must leave the binding unavailable, with a non-empty explanation, and make
// CreateRecognizer throw. The two relative paths are never searched for, so they count as missing
// even if such a file exists.
TEST(EngineBinding, MissingOrForeignLibrariesCountAsMissing) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"/nonexistent/libievision.so"},
        {QM_NOENTRY_PLUGIN},
        {"libievision-fake.so"}, // relative: never searched for
        {std::string("./") + "libievision.so"},
    };
    for (const auto& candidates : cases) {
        EngineBinding binding(candidates);
        EXPECT_FALSE(binding.EngineAvailable()) << (candidates.empty() ? "" : candidates[0]);
        EXPECT_FALSE(binding.loadProblem().empty());
        EXPECT_THROW(binding.CreateRecognizer(":ENG", 0), Error);
    }
    // The library without the entry point must name iev_Library_create in its explanation.
    EngineBinding noEntry({QM_NOENTRY_PLUGIN});
    EXPECT_NE(noEntry.loadProblem().find("iev_Library_create"), std::string::npos)
        << noEntry.loadProblem();
}

TEST(EngineBinding, TakesTheFirstUsableCandidate) {
    EngineBinding binding({"/nonexistent/libievision.so", QM_NOENTRY_PLUGIN, QM_FAKE_PLUGIN});
    ASSERT_TRUE(binding.EngineAvailable());
    EXPECT_EQ(binding.pluginPath(), QM_FAKE_PLUGIN);
    fakeState()->reset();
}

TEST(EngineBinding, EntryPointYieldingNothingCountsAsMissing) {
    {
        // Setting failCall through this state makes iev_Library_create yield nothing for the
        // second binding.
        EngineBinding keep({QM_FAKE_PLUGIN}); // keeps the fake loaded so its state can be set
        fakeState()->reset();
        fakeState()->failCall = "iev_Library_create";
        EngineBinding binding({QM_FAKE_PLUGIN});
        EXPECT_FALSE(binding.EngineAvailable());
        fakeState()->reset();
    }
}

// Expected order: the recognizer is released when its scope ends, then the engine library on
// unload.
TEST(EngineBinding, UnloadReleasesTheLibraryThenUnloads) {
    auto binding = std::make_unique<EngineBinding>(std::vector<std::string>{QM_FAKE_PLUGIN});
    ASSERT_TRUE(binding->EngineAvailable());
    void* keep = dlopen(QM_FAKE_PLUGIN, RTLD_NOW | RTLD_NOLOAD); // lets us read the log afterwards
    fake::State* state = fakeState();
    state->calls.clear();
    {
        auto recognizer = binding->CreateRecognizer(":ENG", 0);
        ASSERT_TRUE(recognizer);
        EXPECT_EQ(state->calls.back().text, ":ENG");
        EXPECT_EQ(state->calls.back().args, std::vector<std::int64_t>{0});
    }
    binding->unload();
    EXPECT_FALSE(binding->EngineAvailable());
    EXPECT_EQ(state->names(), (std::vector<std::string>{"CreateRecognizer", "Release TIEVisionOCR",
                                                        "Release EngineLibrary"}));
    // Once keep is closed, a NOLOAD lookup that finds nothing proves the binding dropped its own
    // reference as well.
    state->reset();
    dlclose(keep);
    // The binding's own reference is gone too: the library left the process.
    EXPECT_EQ(dlopen(QM_FAKE_PLUGIN, RTLD_NOW | RTLD_NOLOAD), nullptr);
    binding.reset(); // a second unload does nothing
}

// The engine's description becomes what() without its closing period, and the status passes
// through unchanged.
TEST(EngineBinding, CreateRecognizerFailureCarriesTheEngineText) {
    EngineBinding binding({QM_FAKE_PLUGIN});
    fake::State* state = fakeState();
    state->failCall = "CreateRecognizer";
    state->failStatus = iev::kLanguageMissing;
    state->failDescription = u"The recognition language \"eng\" is not installed.";
    try {
        binding.CreateRecognizer(":ENG", 0);
        ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "The recognition language \"eng\" is not installed");
        EXPECT_EQ(e.status(), iev::kLanguageMissing);
    }
    state->reset();
}

TEST(EngineBinding, DefaultCandidatesAreAbsoluteAndBesideTheProgram) {
    const auto candidates = EngineBinding::defaultCandidates();
    ASSERT_FALSE(candidates.empty());
    for (const std::string& c : candidates)
        EXPECT_EQ(c.front(), '/') << c;
    // Checks only the file name after the last slash of the first candidate.
    EXPECT_EQ(candidates[0].substr(candidates[0].rfind('/') + 1), "libievision.so");
}

} // namespace
} // namespace qm
