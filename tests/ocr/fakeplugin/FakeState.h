#pragma once

// Shared between the fake engine plug-in and the tests that drive it: the
// tests reach it through the exported iev_fake_state().

#include "ocr/EngineContract.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace fake {

// Holds Recognize back, as a long reading would, until the test lets it go
// or the recognizer is asked to stop (then it fails with kAbort). Shared with
// the thread Recognize runs on; a copy starts afresh.
struct Gate {
    std::atomic<bool> closed{false};    // Recognize waits while closed
    std::atomic<bool> waiting{false};   // a Recognize is waiting now
    std::atomic<bool> cancelled{false}; // RequestCancel came
    std::atomic<int> progress{0};       // what GetProgress answers
    std::atomic<int> passes{0};         // so many Recognize calls pass while closed

    Gate() = default;
    Gate(const Gate&) {}
    Gate& operator=(const Gate&) {
        closed = false, waiting = false, cancelled = false, progress = 0, passes = 0;
        return *this;
    }
};

struct Call {
    std::string name;               // e.g. "PrepareStepA", "Release EngineImage"
    std::vector<std::int64_t> args; // numbers, pointers as integers
    std::string text;               // text arguments (the language)
};

struct State {
    // Recorded from the thread of each call (RequestCancel comes from
    // another one while Recognize waits); read it while no call runs.
    std::vector<Call> calls;
    // What GetText returns; null when textIsNull.
    std::u16string text = u"recognised";
    bool textIsNull = false;
    // When not empty: what GetText returns for the n-th result Recognize
    // makes (the last one over again past its end), in place of `text`.
    std::vector<std::u16string> texts;
    int results = 0; // results made so far
    // The call that fails (by name), with its status and description
    // (no description left when failDescription is empty and describe is false).
    std::string failCall;
    iev::IevStatus failStatus = iev::kFail;
    std::u16string failDescription;
    bool describe = true;
    // Engine images answer for EngineImageResolution (recorded as
    // "SetResolution" with the dots per inch times 1000).
    bool offerResolution = false;
    // The library answers for EngineLanguages with these codes; empty: it does not.
    std::vector<std::string> languages;
    int liveObjects = 0;
    Gate gate;

    void reset() { *this = State(); }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const Call& c : calls)
            n.push_back(c.name);
        return n;
    }
};

using StateFn = State* (*)();
inline constexpr const char* kStateName = "iev_fake_state";

} // namespace fake
