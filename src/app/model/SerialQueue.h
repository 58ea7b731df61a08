#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <type_traits>

namespace vok {

namespace detail {

// QtConcurrent hands a thrown exception over wrapped; the awaiter gets the original.
[[noreturn]] inline void rethrowInner(const QUnhandledException& wrapped) {
    if (wrapped.exception())
        std::rethrow_exception(wrapped.exception());
    throw wrapped;
}

template <typename Result>
QCoro::Task<Result> awaitResult(QFuture<Result> future) {
    try {
        co_return co_await future;
    } catch (const QUnhandledException& wrapped) {
        rethrowInner(wrapped);
    }
}

} // namespace detail

// Work that runs off the main thread one piece at a time, in the order it was queued: one
// queue per studio folder, so two writers never interleave and a hung share holds up only
// its own queue, never the panel. Awaiting resumes on the main thread.
class SerialQueue {
public:
    SerialQueue() { m_pool.setMaxThreadCount(1); }
    ~SerialQueue() { m_pool.waitForDone(); }
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Runs `work` on the queue's thread. An exception it throws is rethrown to the awaiter.
    // Not itself a coroutine: g++ 12 destroys a coroutine's by-value argument twice when the
    // caller writes the lambda inside the co_await, so the work is handed over here first.
    template <typename Work>
    auto run(Work work) -> QCoro::Task<std::invoke_result_t<Work>> {
        return detail::awaitResult(QtConcurrent::run(&m_pool, std::move(work)));
    }

private:
    QThreadPool m_pool;
};

// Work for any free worker: bulk reading and writing of the local books (exports, archives,
// import plans) that must not hold up the panel.
template <typename Work>
auto onWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work>> {
    return detail::awaitResult(QtConcurrent::run(std::move(work)));
}

} // namespace vok
