#pragma once

#include "ocr/EngineBinding.h"
#include "ocr/EngineContract.h"

#include <memory>
#include <string>
#include <vector>

namespace qm::cli {

// The engine instances of one run, one per worker. Each has its own binding,
// so its own library object (engine objects are used on one thread at a
// time), and its own recognizer with its own copy of the language model.
class EngineSet {
public:
    struct Engine {
        std::unique_ptr<EngineBinding> binding;
        iev::ComPtr<iev::TIEVisionOCR> recognizer; // released before the binding
        double recognizerMs = 0;                   // making the recognizer
        double recognitionMs = 0;                  // reading pages, summed
    };

    // Loads the plug-in for `workers` workers and makes the first recognizer
    // at once, so that a missing plug-in or language fails before any page.
    // Throws EngineError when that recognizer cannot be made.
    EngineSet(int workers, std::string language);
    ~EngineSet();
    EngineSet(const EngineSet&) = delete;
    EngineSet& operator=(const EngineSet&) = delete;

    // False, with the reason in problem(), when the plug-in could not be loaded.
    bool available() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    double pluginMs() const { return pluginMs_; }

    // Worker w's engine, its recognizer made on first use, on w's thread.
    Engine& engine(int w);
    const std::vector<std::unique_ptr<Engine>>& engines() const { return engines_; }

private:
    std::string language_;
    std::vector<std::unique_ptr<Engine>> engines_;
    std::string problem_;
    double pluginMs_ = 0;
};

// Pages read side by side share the cores: each page's own pool of engine
// instances is capped (through QUILLMOOR_OCR_THREADS, which the plug-in reads
// at every page) at cores / workers, and never above a cap the user set.
// Call before the workers start.
void shareCoresBetween(int workers);

} // namespace qm::cli
