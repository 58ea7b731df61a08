#pragma once

#include "app/model/SerialQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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

} // namespace vok::testing
