/*
 * Creates one binding per worker and times the plug-in loads; the first binding that cannot load
 * is kept as problem(), and no engines remain. Recognizers are made on each worker's first use and
 * timed one by one. shareCoresBetween splits the cores between workers through an environment
 * variable.
 */
#include "cli/EngineSet.h"

#include "base/Cores.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace qm::cli {

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

} // namespace

EngineSet::EngineSet(int workers, std::string language) : language_(std::move(language)) {
    const auto start = Clock::now();
    // A count of 0 or less still gets one engine.
    for (int w = 0; w < std::max(workers, 1); ++w) {
        auto e = std::make_unique<Engine>();
        e->binding = std::make_unique<EngineBinding>();
        if (!e->binding->EngineAvailable()) {
            problem_ = e->binding->loadProblem();
            engines_.clear();
            return;
        }
        engines_.push_back(std::move(e));
    }
    pluginMs_ = msSince(start);
    // Reached only when every binding loaded.
    engine(0);
}

EngineSet::~EngineSet() = default;

EngineSet::Engine& EngineSet::engine(int w) {
    Engine& e = *engines_.at(std::size_t(w));
    // Only a worker's first call pays for making its recognizer.
    if (!e.recognizer) {
        const auto t = Clock::now();
        e.recognizer = e.binding->CreateRecognizer(language_.c_str(), 0);
        e.recognizerMs += msSince(t);
    }
    return e;
}

void shareCoresBetween(int workers) {
    if (workers < 2)
        return;
    const int cores = usableCores();
    // For example, 8 cores and 3 workers give 2 each. A user cap of 1 lowers that to 1, and a cap
    // of 5 leaves 2.
    int perPage = std::max(1, cores / workers);
    if (const char* cap = std::getenv("QUILLMOOR_OCR_THREADS")) {
        const int n = std::atoi(cap);
        if (n >= 1)
            perPage = std::min(perPage, n);
    }
    ::setenv("QUILLMOOR_OCR_THREADS", std::to_string(perPage).c_str(), 1);
}

} // namespace qm::cli
