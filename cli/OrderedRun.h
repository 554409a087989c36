#pragma once

// Numbered tasks read on a few threads, their results handed back in number
// order on the calling thread, so the output streams as a serial run's would.
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace qm::cli {

// Runs tasks 0 .. count - 1:
//   produce(i) -> In      on the calling thread, in order (files are read there);
//   work(w, In&&) -> Out  on worker w (0 .. workers - 1), each w on one thread only;
//   deliver(i, Out&&)     on the calling thread, in order; false stops the run.
// At most 2 x workers tasks are between produce and deliver, which bounds the
// pictures held at once. An exception from work reaches the caller at its
// task's turn, one from produce or deliver at once; every worker has been
// joined by then. With one worker everything runs on the calling thread.
template <typename Produce, typename Work, typename Deliver>
void runOrdered(int count, int workers, Produce&& produce, Work&& work, Deliver&& deliver) {
    using In = std::invoke_result_t<Produce&, int>;
    using Out = std::invoke_result_t<Work&, int, In&&>;
    if (workers <= 1 || count <= 1) {
        for (int i = 0; i < count; ++i)
            if (!deliver(i, work(0, produce(i))))
                return;
        return;
    }

    struct Finished {
        std::optional<Out> out;
        std::exception_ptr error;
    };
    struct Shared {
        std::mutex m;
        std::condition_variable toWorkers, toCaller;
        std::deque<std::pair<int, In>> queue;
        std::map<int, Finished> finished;
        bool stop = false;
    } s;
    // Stops and joins the workers however the caller leaves.
    struct Threads {
        Shared& s;
        std::vector<std::thread> list;
        ~Threads() {
            {
                std::lock_guard lock(s.m);
                s.stop = true;
            }
            s.toWorkers.notify_all();
            for (std::thread& t : list)
                t.join();
        }
    } threads{s, {}};

    const int started = std::min(workers, count);
    threads.list.reserve(std::size_t(started));
    for (int w = 0; w < started; ++w)
        threads.list.emplace_back([&s, &work, w] {
            std::unique_lock lock(s.m);
            for (;;) {
                s.toWorkers.wait(lock, [&] { return s.stop || !s.queue.empty(); });
                if (s.stop)
                    return;
                std::pair<int, In> task = std::move(s.queue.front());
                s.queue.pop_front();
                lock.unlock();
                Finished f;
                try {
                    f.out.emplace(work(w, std::move(task.second)));
                } catch (...) {
                    f.error = std::current_exception();
                }
                lock.lock();
                s.finished.emplace(task.first, std::move(f));
                s.toCaller.notify_one();
            }
        });

    const int ahead = 2 * started;
    int produced = 0;
    for (int next = 0; next < count;) {
        std::unique_lock lock(s.m);
        if (auto it = s.finished.find(next); it != s.finished.end()) {
            Finished f = std::move(it->second);
            s.finished.erase(it);
            lock.unlock();
            if (f.error)
                std::rethrow_exception(f.error);
            if (!deliver(next, std::move(*f.out)))
                return;
            ++next;
        } else if (produced < count && produced - next < ahead) {
            lock.unlock();
            In in = produce(produced);
            lock.lock();
            s.queue.emplace_back(produced++, std::move(in));
            s.toWorkers.notify_one();
        } else {
            s.toCaller.wait(lock, [&] { return s.finished.count(next) != 0; });
        }
    }
}

} // namespace qm::cli
