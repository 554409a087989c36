/*
 * Maps Tesseract language codes to display names, gathers the codes the plug-in reports as
 * installed, and keeps the user's choice among them as one '+'-joined code. LanguageChoice holds
 * the available codes with one chosen flag per code. The default language is always present and
 * starts out chosen, and the last chosen code cannot be unchosen, so code() never comes back
 * empty. recognizer() turns the current code into an engine recognizer, reusing the startup one
 * for the default alone and caching every other combination it makes.
 */
#include "ocr/LanguageChoice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace qm::ocr {

namespace {

struct NamedLanguage {
    const char* code;
    const char* name;
};

// Tesseract's codes, sorted by code for the look-up.
constexpr std::array kLanguageNames = std::to_array<NamedLanguage>({
    {"afr", "Afrikaans"},
    {"ara", "Arabic"},
    {"bel", "Belarusian"},
    {"ben", "Bengali"},
    {"bul", "Bulgarian"},
    {"cat", "Catalan"},
    {"ces", "Czech"},
    {"chi_sim", "Chinese (Simplified)"},
    {"chi_tra", "Chinese (Traditional)"},
    {"dan", "Danish"},
    {"deu", "German"},
    {"ell", "Greek"},
    {"eng", "English"},
    {"enm", "Middle English"},
    {"epo", "Esperanto"},
    {"est", "Estonian"},
    {"eus", "Basque"},
    {"fin", "Finnish"},
    {"fra", "French"},
    {"frk", "German (Fraktur)"},
    {"gle", "Irish"},
    {"glg", "Galician"},
    {"grc", "Ancient Greek"},
    {"heb", "Hebrew"},
    {"hin", "Hindi"},
    {"hrv", "Croatian"},
    {"hun", "Hungarian"},
    {"ind", "Indonesian"},
    {"isl", "Icelandic"},
    {"ita", "Italian"},
    {"jpn", "Japanese"},
    {"kor", "Korean"},
    {"lat", "Latin"},
    {"lav", "Latvian"},
    {"lit", "Lithuanian"},
    {"nld", "Dutch"},
    {"nor", "Norwegian"},
    {"pol", "Polish"},
    {"por", "Portuguese"},
    {"ron", "Romanian"},
    {"rus", "Russian"},
    {"slk", "Slovak"},
    {"slv", "Slovenian"},
    {"spa", "Spanish"},
    {"sqi", "Albanian"},
    {"srp", "Serbian"},
    {"swe", "Swedish"},
    {"tha", "Thai"},
    {"tur", "Turkish"},
    {"ukr", "Ukrainian"},
    {"vie", "Vietnamese"},
});

constexpr bool sortedByCode() {
    for (std::size_t i = 1; i < kLanguageNames.size(); ++i)
        if (!(std::string_view(kLanguageNames[i - 1].code) < kLanguageNames[i].code))
            return false;
    return true;
}
// languageName's binary search is correct only while the table is strictly ascending, which also
// rules out duplicate codes.
static_assert(sortedByCode());

// Codes the plug-in could be asked for: letters, digits and '_', no '+'.
bool usableCode(std::string_view code) {
    // Codes longer than 32 characters are refused, and so is one such as "deu+eng" for its '+',
    // since '+' joins codes in code().
    if (code.empty() || code.size() > 32)
        return false;
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

} // namespace

std::string languageName(std::string_view code) {
    // Binary search; an unknown code such as "xyz" finds no exact match and comes back unchanged
    // as its own name.
    const auto it =
        std::lower_bound(kLanguageNames.begin(), kLanguageNames.end(), code,
                         [](const NamedLanguage& l, std::string_view c) { return l.code < c; });
    if (it != kLanguageNames.end() && it->code == code)
        return it->name;
    return std::string(code);
}

std::vector<std::string> installedLanguages(iev::EngineLibrary* library) {
    std::vector<std::string> codes;
    iev::ComPtr<iev::EngineLanguages> languages;
    // Languages are an optional interface; a null library, or a plug-in without the interface,
    // leaves codes empty, so only the default is offered.
    if (library &&
        library->QueryInterface(iev::kIidEngineLanguages,
                                reinterpret_cast<void**>(languages.put())) == iev::kOk &&
        languages) {
        std::int32_t count = 0;
        if (!iev::failed(languages->GetLanguageCount(&count)))
            for (std::int32_t i = 0; i < count && i < 1000; ++i) {
                const char* code = nullptr;
                if (iev::failed(languages->GetLanguageCode(i, &code)) || !code)
                    continue;
                // strnlen stops the scan at 64 bytes, so an unterminated code cannot run on;
                // anything that long then fails usableCode's length limit.
                const std::string_view c(code, ::strnlen(code, 64));
                if (usableCode(c) && std::find(codes.begin(), codes.end(), c) == codes.end())
                    codes.emplace_back(c);
            }
    }
    // The default is put first when the plug-in did not list it, so it can always be chosen.
    if (std::find(codes.begin(), codes.end(), kDefaultLanguage) == codes.end())
        codes.insert(codes.begin(), kDefaultLanguage);
    return codes;
}

LanguageChoice::LanguageChoice(std::vector<std::string> available)
    : available_(std::move(available)) {
    // Repeats that guarantee for lists not built by installedLanguages.
    if (std::find(available_.begin(), available_.end(), kDefaultLanguage) == available_.end())
        available_.insert(available_.begin(), kDefaultLanguage);
    chosen_.assign(available_.size(), false);
    for (std::size_t i = 0; i < available_.size(); ++i)
        chosen_[i] = available_[i] == kDefaultLanguage;
}

// A code that is not available counts as not chosen.
bool LanguageChoice::isChosen(std::string_view code) const {
    for (std::size_t i = 0; i < available_.size(); ++i)
        if (available_[i] == code)
            return chosen_[i];
    return false;
}

bool LanguageChoice::setChosen(std::string_view code, bool chosen) {
    const auto it = std::find(available_.begin(), available_.end(), code);
    if (it == available_.end())
        return false;
    const auto index = std::size_t(it - available_.begin());
    // Refuses to clear the only chosen code, so at least one stays chosen; setting a flag to the
    // value it already has succeeds.
    if (!chosen && chosen_[index] && std::count(chosen_.begin(), chosen_.end(), true) == 1)
        return false;
    chosen_[index] = chosen;
    return true;
}

std::string LanguageChoice::code() const {
    std::string out;
    for (std::size_t i = 0; i < available_.size(); ++i)
        if (chosen_[i])
            out += (out.empty() ? "" : "+") + available_[i];
    return out;
}

iev::TIEVisionOCR* LanguageChoice::recognizer(iev::TIEVisionOCR* startup,
                                              const MakeRecognizer& make) {
    const std::string chosen = code();
    // The default alone reuses the recognizer made at startup, which the caller keeps; it is never
    // stored in made_.
    if (chosen == kDefaultLanguage)
        return startup;
    if (auto it = made_.find(chosen); it != made_.end())
        return it->second.get();
    // A null recognizer from make is returned but not cached, so the next call with the same
    // choice asks make again.
    iev::ComPtr<iev::TIEVisionOCR> made = make(chosen);
    iev::TIEVisionOCR* raw = made.get();
    if (raw)
        made_.emplace(chosen, std::move(made));
    return raw;
}

} // namespace qm::ocr
