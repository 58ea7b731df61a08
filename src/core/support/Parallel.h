#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

namespace vok {

// Work spread over a few threads. The calling thread always works too, so the work is done
// even when the system starts no thread at all, and every thread that did start is joined
// before a call returns, whatever failed.
struct Parallel {
    // Runs `worker` once on each of up to `threads` threads, the caller's among them, and
    // returns when all have returned. A thread the system cannot start is left out, so workers
    // take their work from a shared queue and the others do its share. Once all have returned,
    // rethrows the first exception a worker threw (the caller's first, then in start order).
    static void run(std::size_t threads, const std::function<void()>& worker);

    // Calls task(i) for every i in [0, count) on up to `threads` threads, so the task is called
    // from several threads at once. Every task runs even when some throw; then the exception
    // of the lowest failed index reaches the caller.
    template <typename Task>
    static void forEach(std::size_t count, std::size_t threads, Task&& task) {
        forEachPerThread(count, threads, [&task]() -> Task& { return task; });
    }

    // The same, with a task of each thread's own: makeTask() is called once on every thread
    // that works, and its result is called with the indices that thread takes.
    template <typename MakeTask>
    static void forEachPerThread(std::size_t count, std::size_t threads, MakeTask&& makeTask) {
        if (count == 0)
            return;
        std::atomic<std::size_t> next{0};
        std::mutex failedMutex;
        std::size_t failedIndex = count;
        std::exception_ptr failure;
        run(std::min(threads, count), [&] {
            auto&& task = makeTask();
            for (std::size_t i = next++; i < count; i = next++) {
                try {
                    task(i);
                } catch (...) {
                    const std::lock_guard lock(failedMutex);
                    if (i < failedIndex) {
                        failedIndex = i;
                        failure = std::current_exception();
                    }
                }
            }
        });
        if (failure)
            std::rethrow_exception(failure);
    }

    // Tests only: while one lives, every thread start after the first `allowed` fails as it
    // does when the system has no threads left to give.
    class FailingStarts {
    public:
        explicit FailingStarts(std::size_t allowed);
        ~FailingStarts();
        FailingStarts(const FailingStarts&) = delete;
        FailingStarts& operator=(const FailingStarts&) = delete;

        // Starts tried while this one lived, failed or not.
        std::size_t tried() const { return m_tried; }

    private:
        friend struct Parallel;
        std::size_t m_allowed;
        std::atomic<std::size_t> m_tried{0};
    };
};

} // namespace vok
