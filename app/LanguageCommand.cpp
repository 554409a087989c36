// The Language choice: which languages the OCR command reads, and the
// recognizer that choice needs.
#include "app/MainWindow.h"

#include "app/ribbon/ItemNames.h"
#include "app/ribbon/RibbonItem.h"
#include "ocr/EngineBinding.h"

#include <QStringList>

namespace names = qm::ribbon::names;

void TMainForm::bindLanguageChoice() {
    const qm::EngineBinding* binding = qm::processEngineBinding();
    // Without an engine binding, the installed languages are looked up with a null library.
    languages_ = qm::ocr::LanguageChoice(
        qm::ocr::installedLanguages(binding ? binding->library() : nullptr));
    QStringList labels;
    for (const std::string& code : languages_.available())
        labels << QString::fromStdString(qm::ocr::languageName(code));
    qm::ribbon::RibbonItem& choice = item(names::dxBarSubItemLanguage);
    choice.setChoices(labels);
    // Labels were added in the order of available(), so item index i is language i.
    for (std::size_t i = 0; i < languages_.available().size(); ++i)
        choice.setChosen(int(i), languages_.isChosen(languages_.available()[i]));
    connect(&choice, &qm::ribbon::RibbonItem::choiceToggled, this,
            [this, &choice](int index, bool chosen) {
                // The last chosen language stays chosen.
                if (!languages_.setChosen(languages_.available()[std::size_t(index)], chosen))
                    choice.setChosen(index, !chosen);
            });
}

iev::TIEVisionOCR* TMainForm::ChosenRecognizer() {
    // The factory builds a recognizer for a language code; without an engine binding it throws an
    // Error instead, which propagates to the caller.
    return languages_.recognizer(FOCR, [](const std::string& code) {
        qm::EngineBinding* binding = qm::processEngineBinding();
        if (!binding)
            throw qm::Error("The recognition engine is not available");
        return binding->CreateRecognizer(code.c_str(), 0);
    });
}
