#pragma once

#include <functional>

namespace iev::plugin {

// Runs `work` on the calling thread. Should the engine call abort() on this
// thread meanwhile (Tesseract does on internal consistency failures), the
// process is not ended: the call returns false and the engine's state must be
// treated as lost (never used again). Returns true when `work` finished.
// Aborts on other threads, and outside `work`, keep their usual effect.
bool runGuarded(const std::function<void()>& work);

// The same on a worker thread while runGuarded runs on another thread (whose
// handler catches the abort here too).
bool runGuardedInside(const std::function<void()>& work);

} // namespace iev::plugin
