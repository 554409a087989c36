#pragma once

// Recognize on a worker thread while the calling thread's event loop runs:
// the window stays alive, shows how far the engine is and can stop it.
#include "ocr/OcrCommand.h"

#include <QObject>

#include <atomic>

namespace qm::ocr {

class BackgroundWait : public QObject, public RecognitionWait {
    Q_OBJECT
public:
    // How often the engine is asked for its progress while it reads.
    static constexpr int kPollMs = 100;

    explicit BackgroundWait(QObject* parent = nullptr);

    // Runs `recognize` on a thread of its own and a local event loop until it
    // has ended. A cancelled reading ends in AbortError whatever the engine
    // answered, so nothing of it reaches the pane and nothing is reported. A
    // second wait while one runs ends the same way at once.
    void wait(iev::TIEVisionOCR& recognizer, const std::function<void()>& recognize) override;

    bool isRunning() const { return recognizer_ != nullptr; }
    // Asks the running recognition to stop; does nothing when none runs.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    bool stopRequested() const override { return cancelled_; }
    void setPage(int index, int count) override;

signals:
    void started();
    void progressed(int percent);
    // In place of progressed while a reading goes over several pages:
    // page `index` (from 0) of `count`, the engine at `percent` of it.
    void pageProgressed(int index, int count, int percent);
    // The worker has ended; wait() returns right after.
    void finished();

private:
    void poll();

    iev::TIEVisionOCR* recognizer_ = nullptr;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> page_{0};
    std::atomic<int> pages_{1};
    int shown_ = -1;
    int shownPage_ = -1;
};

} // namespace qm::ocr
