// The language choice: names, the code handed to the plug-in, the list the
// plug-in offers, and the recognizers kept per choice.
#include "ocr/LanguageChoice.h"
#include "ocr/EngineBinding.h"
#include "tests/ocr/fakeplugin/FakeState.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace qm::ocr {
namespace {

// languageName maps known codes to English names; anything else, including the empty code, a
// two-letter code and a combined "deu+eng", comes back unchanged as its own code.
TEST(LanguageChoice, NamesKnownCodesAndShowsUnknownOnesAsTheirCode) {
    const struct {
        const char* code;
        const char* name;
    } cases[] = {
        {"eng", "English"},    {"deu", "German"},
        {"fra", "French"},     {"afr", "Afrikaans"},
        {"vie", "Vietnamese"}, {"chi_sim", "Chinese (Simplified)"},
        {"xyz", "xyz"},        {"", ""},
        {"de", "de"},          {"deu+eng", "deu+eng"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(languageName(c.code), c.name) << c.code;
}

// A new choice holds English alone. code() joins the chosen codes with "+" in the order of the
// available list, not the order they were chosen, so choosing fra and then deu still gives
// "deu+eng+fra".
TEST(LanguageChoice, EnglishAloneAtFirstAndTheCodeFollowsTheShownOrder) {
    LanguageChoice choice({"deu", "eng", "fra"});
    EXPECT_EQ(choice.code(), "eng");
    EXPECT_TRUE(choice.isDefault());
    EXPECT_TRUE(choice.setChosen("fra", true));
    EXPECT_TRUE(choice.setChosen("deu", true));
    EXPECT_EQ(choice.code(), "deu+eng+fra");
    EXPECT_TRUE(choice.setChosen("eng", false));
    EXPECT_EQ(choice.code(), "deu+fra");
    EXPECT_FALSE(choice.isDefault());
    EXPECT_FALSE(choice.setChosen("ita", true)); // not available
    EXPECT_EQ(choice.code(), "deu+fra");
}

// Unchoosing the only chosen language is refused and returns false, so code() is never empty.
// Choosing a language that is already chosen still returns true.
TEST(LanguageChoice, TheLastChosenLanguageStays) {
    LanguageChoice choice({"deu", "eng"});
    EXPECT_FALSE(choice.setChosen("eng", false));
    EXPECT_EQ(choice.code(), "eng");
    EXPECT_TRUE(choice.setChosen("deu", true));
    EXPECT_TRUE(choice.setChosen("eng", false));
    EXPECT_FALSE(choice.setChosen("deu", false));
    EXPECT_EQ(choice.code(), "deu");
    EXPECT_TRUE(choice.setChosen("deu", true)); // choosing it again changes nothing
    EXPECT_EQ(choice.code(), "deu");
}

// English is put at the front when the offered list lacks it, and an empty list still yields "eng"
// as the code.
TEST(LanguageChoice, EnglishIsAlwaysOffered) {
    EXPECT_EQ(LanguageChoice({"deu"}).available(), (std::vector<std::string>{"eng", "deu"}));
    EXPECT_EQ(LanguageChoice(std::vector<std::string>{}).code(), "eng");
}

// Loads the fake plug-in through EngineBinding and takes an extra no-load dlopen reference, so the
// fake's shared state can still be read and reset after the binding is gone. TearDown drops the
// binding before it resets that state and closes the reference.
class LanguagesFromThePlugin : public ::testing::Test {
protected:
    void SetUp() override {
        binding = std::make_unique<EngineBinding>(std::vector<std::string>{QM_FAKE_PLUGIN});
        ASSERT_TRUE(binding->EngineAvailable());
        keep = dlopen(QM_FAKE_PLUGIN, RTLD_NOW | RTLD_NOLOAD); // the state outlives the binding
        ASSERT_NE(keep, nullptr);
        state = reinterpret_cast<fake::StateFn>(dlsym(keep, fake::kStateName))();
    }
    void TearDown() override {
        binding.reset();
        state->reset();
        dlclose(keep);
    }
    std::unique_ptr<EngineBinding> binding;
    void* keep = nullptr;
    fake::State* state = nullptr;
};

// installedLanguages keeps the plug-in's order when English is present and puts it first when it
// is absent. It drops codes that are empty, combined or path-like, and removes repeats. A null
// library gives English alone.
TEST_F(LanguagesFromThePlugin, ListsWhatThePluginOffersWithEnglishFirstWhenMissing) {
    const struct {
        std::vector<std::string> offered;
        std::vector<std::string> listed;
    } cases[] = {
        {{}, {"eng"}}, // no EngineLanguages at all
        {{"deu", "eng", "fra"}, {"deu", "eng", "fra"}},
        {{"deu", "fra"}, {"eng", "deu", "fra"}},
        // Codes that cannot be handed back are left out, repeats shown once.
        {{"deu", "deu+eng", "", "../x", "chi_sim", "deu"}, {"eng", "deu", "chi_sim"}},
    };
    // Comparing the live engine object count before and after shows that listing takes no lasting
    // reference on anything the plug-in hands out.
    const int live = state->liveObjects;
    for (const auto& c : cases) {
        state->languages = c.offered;
        EXPECT_EQ(installedLanguages(binding->library()), c.listed);
    }
    EXPECT_EQ(installedLanguages(nullptr), std::vector<std::string>{"eng"});
    EXPECT_EQ(state->liveObjects, live); // no reference kept
}

// While the choice is English alone, recognizer() returns the start-up recognizer as given, even
// when it is null, and never calls make. Any other choice calls make once per code and caches the
// result.
TEST_F(LanguagesFromThePlugin, AChoiceMakesItsRecognizerOnceAndEnglishUsesTheStartupOne) {
    state->languages = {"deu", "eng", "fra"};
    auto startup = binding->CreateRecognizer(":ENG", 0);
    LanguageChoice choice(installedLanguages(binding->library()));
    int made = 0;
    auto make = [&](const std::string& code) {
        ++made;
        return binding->CreateRecognizer(code.c_str(), 0);
    };
    EXPECT_EQ(choice.recognizer(startup.get(), make), startup.get());
    EXPECT_EQ(choice.recognizer(nullptr, make), nullptr); // the start-up one failed
    EXPECT_EQ(made, 0);

    choice.setChosen("deu", true);
    iev::TIEVisionOCR* german = choice.recognizer(startup.get(), make);
    ASSERT_NE(german, nullptr);
    EXPECT_NE(german, startup.get());
    // The new recognizer gets the joined code, with German first because the plug-in lists it
    // before English.
    EXPECT_EQ(state->calls.back().text, "deu+eng");
    EXPECT_EQ(choice.recognizer(startup.get(), make), german);
    EXPECT_EQ(made, 1);

    choice.setChosen("deu", false);
    EXPECT_EQ(choice.recognizer(startup.get(), make), startup.get());
    choice.setChosen("deu", true);
    // Going back to a combination seen before reuses its cached recognizer instead of making a new
    // one.
    EXPECT_EQ(choice.recognizer(startup.get(), make), german); // kept for later
    EXPECT_EQ(made, 1);

    choice.setChosen("fra", true);
    EXPECT_NE(choice.recognizer(startup.get(), make), german);
    EXPECT_EQ(made, 2);

    state->calls.clear();
    // Only the two recognizers the choice made are released; the start-up one belongs to the
    // caller.
    choice.releaseRecognizers();
    EXPECT_EQ(state->names(),
              (std::vector<std::string>{"Release TIEVisionOCR", "Release TIEVisionOCR"}));
}

// When make throws, the exception passes through recognizer() and nothing is cached, so the next
// call makes the recognizer again and succeeds.
TEST_F(LanguagesFromThePlugin, AFailedRecognizerIsNotKeptAndIsAskedForAgain) {
    state->languages = {"deu", "eng"};
    LanguageChoice choice(installedLanguages(binding->library()));
    choice.setChosen("deu", true);
    state->failCall = "CreateRecognizer";
    state->failStatus = iev::kLanguageMissing;
    auto make = [&](const std::string& code) { return binding->CreateRecognizer(code.c_str(), 0); };
    EXPECT_THROW(choice.recognizer(nullptr, make), EngineError);
    state->failCall.clear();
    EXPECT_NE(choice.recognizer(nullptr, make), nullptr);
}

} // namespace
} // namespace qm::ocr
