#pragma once

// Recognize on a worker thread while the calling thread's event loop runs:
// the window stays alive, shows how far the engine is and can stop it.
#include "ocr/OcrCommand.h"

#include <QObject>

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

signals:
    void started();
    void progressed(int percent);
    // The worker has ended; wait() returns right after.
    void finished();

private:
    void poll();

    iev::TIEVisionOCR* recognizer_ = nullptr;
    bool cancelled_ = false;
    int shown_ = -1;
};

} // namespace qm::ocr
