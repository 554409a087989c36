#pragma once

namespace iev::plugin {

// Runs Tesseract's OpenMP sections on the calling thread alone: its teams
// cost more than they give on a loaded desktop (on a two-core machine a page
// took three times as long). OpenMP keeps this limit per thread, so every
// thread that runs the engine calls it for itself. The user's own OpenMP
// limits (OMP_THREAD_LIMIT, OMP_NUM_THREADS) win.
void preferOneThread();

} // namespace iev::plugin
