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
    // `ofShare`: the queue's work touches a network share, which may never answer.
    explicit SerialQueue(bool ofShare = false);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Runs a copy of `work` on the queue's thread; an exception it throws is rethrown to the
    // awaiter. The work is taken by name only: g++ 12 destroys a lambda written inside a
    // co_await expression twice, so `auto work = [...] {...}; co_await queue.run(work);`.
    template <typename Work>
    auto run(Work& work) -> QCoro::Task<std::invoke_result_t<Work>> {
        return detail::awaitResult(QtConcurrent::run(&m_pool, work));
    }

    // Whether the shared workers and every queue (those of a share only with `sharesToo`) are
    // out of work.
    static bool isIdle(bool sharesToo = true);
    // At quit: waits at most `milliseconds` for the shared workers and the queues that are
    // not of a share, running this thread's events meanwhile. False when work was left.
    static bool waitForLocalWork(int milliseconds);

private:
    QThreadPool m_pool;
    bool m_ofShare;
};

// Work for any free worker: bulk reading and writing of the local books (exports, archives,
// import plans) that must not hold up the panel. Taken by name, as SerialQueue::run.
template <typename Work>
auto onWorker(Work& work) -> QCoro::Task<std::invoke_result_t<Work>> {
    return detail::awaitResult(QtConcurrent::run(work));
}

} // namespace vok
