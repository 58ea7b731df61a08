/*
 * Queues small pieces of work from coroutines and checks what comes back to the one awaiting:
 * results in the order queued, an exception thrown by the work, and text the work had captured.
 * The queue is passed by reference, so it has to outlive the tasks using it.
 */
#include "ModelHarness.h"

#include "app/model/SerialQueue.h"

#include <gmock/gmock.h>

#include <atomic>
#include <stdexcept>

using namespace vok;
using namespace vok::testing;

namespace {

// The number is noted only after the work has come back, so the list shows the order in which the
// awaiting coroutines went on.
QCoro::Task<> appendAfter(
    SerialQueue& queue, std::vector<int>& order, int n, std::function<void()> before = [] {}) {
    auto work = [n, before] {
        before();
        return n;
    };
    const int got = co_await queue.run(work);
    order.push_back(got);
}

TEST(SerialQueueTest, RunsOnePieceAtATimeInTheOrderQueued) {
    SerialQueue queue;
    std::vector<int> order;
    // The first piece is still running when the others are queued: a pool of several threads
    // would finish it last.
    Gate first;
    // Each call runs up to its wait, so all three pieces are queued before the gate opens.
    auto a = appendAfter(queue, order, 1, first.pass());
    auto b = appendAfter(queue, order, 2);
    auto c = appendAfter(queue, order, 3);
    first.open();
    ASSERT_TRUE(settle([&] { return order.size() == 3; }));
    EXPECT_THAT(order, ::testing::ElementsAre(1, 2, 3));
}

QCoro::Task<QString> failing(SerialQueue& queue) {
    try {
        auto work = []() -> int { throw std::runtime_error("the share went away"); };
        // The exception is caught around the await, not inside the work; an empty text would mean
        // that none arrived.
        co_await queue.run(work);
    } catch (const std::exception& error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}

TEST(SerialQueueTest, AFailureReachesTheAwaiterOnTheMainThread) {
    SerialQueue queue;
    EXPECT_EQ(run(failing(queue)), QStringLiteral("the share went away"));
}

// Work capturing text, handed over by name: the capture must be destroyed once.
QCoro::Task<QString> greet(SerialQueue& queue, QString name) {
    auto hello = [name]() -> QString { return QStringLiteral("Hello ") + name; };
    const QString first = co_await queue.run(hello);
    // Captures the first result too, so damaged text from either step would show in the final
    // sentence.
    auto more = [name, first]() -> QString { return first + QStringLiteral(" and ") + name; };
    co_return co_await onWorker(more);
}

TEST(SerialQueueTest, WorkKeepsItsCapturesIntact) {
    SerialQueue queue;
    EXPECT_EQ(run(greet(queue, QStringLiteral("Ann"))), QStringLiteral("Hello Ann and Ann"));
}

} // namespace
