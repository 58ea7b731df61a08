#pragma once

#include "app/model/SerialQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <functional>

namespace vok::testing {

// Processes events until `done` holds: for work on worker threads or over the bus. Fails after
// 20 s.
inline bool settle(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

// Processes events until every worker and queue is out of work (work on a worker may wait for
// this thread's events). Fails after 20 s.
inline bool settleWorkers() {
    return settle([] { return SerialQueue::isIdle(); });
}

// Processes events until the workers are idle and a round of this thread's events took up no
// worker's result (each result taken up may start more work). Fails after 20 s.
inline bool settleWorkersAndResults() {
    // A worker's result reaches this thread as a call-out event of its future.
    struct ResultsSeen : QObject {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            seen += event->type() == QEvent::FutureCallOut;
            return false;
        }
    } results;
    QCoreApplication::instance()->installEventFilter(&results);
    const bool settled = settle([&results] {
        if (!SerialQueue::isIdle())
            return false;
        // Every result of the work done so far was posted before its worker went idle.
        const int before = results.seen;
        for (int round = 0; round < 20; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return results.seen == before && SerialQueue::isIdle();
    });
    QCoreApplication::instance()->removeEventFilter(&results);
    return settled;
}

} // namespace vok::testing
