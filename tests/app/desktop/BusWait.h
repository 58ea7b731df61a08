#pragma once

// Waiting for what a second connection sends over a private bus.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace vok::testing {

// Runs the event loop until `done` holds, repeating `step` every 200 ms: a listener's interest
// reaches the bus on the bus's own time, so the first signals may go unheard. Repeating any
// faster floods the bus, and on a loaded machine an answer then waits behind thousands of
// earlier signals.
inline bool until(
    const std::function<bool()>& done, const std::function<void()>& step = [] {},
    int timeoutMs = 20'000) {
    QElapsedTimer overall;
    QElapsedTimer sinceStep;
    overall.start();
    while (true) {
        if (!sinceStep.isValid() || sinceStep.elapsed() >= 200) {
            step();
            sinceStep.start();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (done())
            return true;
        if (overall.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
}

// Lets whatever is on its way over the bus arrive: until `count` has stood still for 500 ms.
inline void quiet(const int& count) {
    QElapsedTimer still;
    QElapsedTimer overall;
    still.start();
    overall.start();
    int seen = count;
    while (still.elapsed() < 500 && overall.elapsed() < 30'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
        if (count != seen) {
            seen = count;
            still.restart();
        }
    }
}

} // namespace vok::testing
