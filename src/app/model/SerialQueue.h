#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <type_traits>

namespace vok {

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
    template <typename Work>
    auto run(Work work) -> QCoro::Task<std::invoke_result_t<Work>> {
        try {
            co_return co_await QtConcurrent::run(&m_pool, std::move(work));
        } catch (const QUnhandledException& wrapped) {
            rethrowInner(wrapped);
        }
    }

    // QtConcurrent hands a thrown exception over wrapped; the awaiter gets the original.
    [[noreturn]] static void rethrowInner(const QUnhandledException& wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw wrapped;
    }

private:
    QThreadPool m_pool;
};

// Work for any free worker: bulk reading and writing of the local books (exports, archives,
// import plans) that must not hold up the panel.
template <typename Work>
auto onWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work>> {
    try {
        co_return co_await QtConcurrent::run(std::move(work));
    } catch (const QUnhandledException& wrapped) {
        SerialQueue::rethrowInner(wrapped);
    }
}

} // namespace vok
