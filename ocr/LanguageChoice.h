#pragma once

#include "ocr/EngineContract.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qm::ocr {

// The language the start-up recognizer reads.
inline constexpr char kDefaultLanguage[] = "eng";

// The English name of a Tesseract language code ("deu" gives "German"); the
// code itself when the table does not know it.
std::string languageName(std::string_view code);

// The languages the plug-in's library can read, from its EngineLanguages;
// English alone when it does not offer that interface or lists nothing usable.
std::vector<std::string> installedLanguages(iev::EngineLibrary* library);

// Which languages the user chose for recognition, and the recognizer each
// choice needs. English alone is the start-up choice, read by the start-up
// recognizer; any other choice gets a recognizer on first use, kept for later.
class LanguageChoice {
public:
    using MakeRecognizer = std::function<iev::ComPtr<iev::TIEVisionOCR>(const std::string& code)>;

    // `available` in the order to show; English is added when missing.
    explicit LanguageChoice(std::vector<std::string> available = {kDefaultLanguage});

    const std::vector<std::string>& available() const { return available_; }
    bool isChosen(std::string_view code) const;
    // Chooses or drops one language. Dropping the last chosen one, or a code
    // that is not available, changes nothing and gives false.
    bool setChosen(std::string_view code, bool chosen);

    // The chosen codes joined by '+' in the order shown, e.g. "deu+eng".
    std::string code() const;
    bool isDefault() const { return code() == kDefaultLanguage; }

    // The recognizer for the current choice: `startup` for English alone (null
    // when it could not be made), else the kept one or a new one from `make`,
    // whose failure (an exception) keeps nothing.
    iev::TIEVisionOCR* recognizer(iev::TIEVisionOCR* startup, const MakeRecognizer& make);
    // Releases the recognizers made for other choices.
    void releaseRecognizers() { made_.clear(); }

private:
    std::vector<std::string> available_;
    std::vector<bool> chosen_;
    std::map<std::string, iev::ComPtr<iev::TIEVisionOCR>> made_;
};

} // namespace qm::ocr
