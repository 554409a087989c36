#include "ocr/BackgroundWait.h"

#include "base/Error.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace qm::ocr {

BackgroundWait::BackgroundWait(QObject* parent) : QObject(parent) {}

void BackgroundWait::wait(iev::TIEVisionOCR& recognizer, const std::function<void()>& recognize) {
    if (recognizer_)
        throw AbortError();
    recognizer_ = &recognizer;
    cancelled_ = false;
    shown_ = -1;
    shownPage_ = -1;
    struct Done {
        BackgroundWait* self;
        ~Done() {
            self->recognizer_ = nullptr;
            self->page_ = 0;
            self->pages_ = 1;
        }
    } done{this};

    emit started();
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(kPollMs);
    connect(&timer, &QTimer::timeout, this, &BackgroundWait::poll);
    std::atomic<bool> ended{false};
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                recognize();
            } catch (...) {
                failure = std::current_exception();
            }
            ended = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread to be had: read on this one, as the command line does.
        try {
            recognize();
        } catch (...) {
            failure = std::current_exception();
        }
        ended = true;
    }
    if (!ended) {
        poll();
        timer.start();
        loop.exec();
    }
    // The loop also ends when the application quits: the engine stops first.
    if (!ended)
        cancel();
    if (worker.joinable())
        worker.join();
    timer.stop();
    poll();
    emit finished();
    if (cancelled_)
        throw AbortError();
    if (failure)
        std::rethrow_exception(failure);
}

void BackgroundWait::cancel() {
    if (!recognizer_ || cancelled_)
        return;
    cancelled_ = true;
    // A refusal changes nothing: the reading then ends on its own and is dropped.
    (void)recognizer_->RequestCancel();
}

void BackgroundWait::setPage(int index, int count) {
    pages_ = std::max(count, 1);
    page_ = std::clamp(index, 0, pages_ - 1);
}

void BackgroundWait::poll() {
    std::int32_t percent = 0;
    if (!recognizer_ || iev::failed(recognizer_->GetProgress(&percent)))
        return;
    percent = std::clamp<std::int32_t>(percent, 0, 100);
    const int pages = pages_;
    const int page = std::min<int>(page_, pages - 1);
    // A page just begun may still answer with the last one's percent.
    if (page != shownPage_ && shownPage_ >= 0 && percent == 100)
        percent = 0;
    if (percent == shown_ && page == shownPage_)
        return;
    shown_ = percent;
    shownPage_ = page;
    if (pages > 1)
        emit pageProgressed(page, pages, percent);
    else
        emit progressed(percent);
}

} // namespace qm::ocr
