#include "app/model/SerialQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <map>
#include <mutex>

namespace vok {

namespace {

// The queues alive now; a suspended job may keep one after its model is gone.
std::mutex& queuesMutex() {
    static std::mutex mutex;
    return mutex;
}
// Each with whether it is a share's.
std::map<QThreadPool*, bool>& queues() {
    static std::map<QThreadPool*, bool> map;
    return map;
}

} // namespace

SerialQueue::SerialQueue(bool ofShare)
    : m_ofShare(ofShare) {
    m_pool.setMaxThreadCount(1);
    std::lock_guard lock(queuesMutex());
    queues().emplace(&m_pool, m_ofShare);
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(queuesMutex());
        queues().erase(&m_pool);
    }
    m_pool.waitForDone();
}

bool SerialQueue::isIdle(bool sharesToo) {
    if (!QThreadPool::globalInstance()->waitForDone(0))
        return false;
    std::lock_guard lock(queuesMutex());
    for (const auto& [pool, ofShare] : queues())
        if ((sharesToo || !ofShare) && !pool->waitForDone(0))
            return false;
    return true;
}

bool SerialQueue::waitForLocalWork(int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!isIdle(false)) {
        if (deadline.hasExpired())
            return false;
        // Work on a worker may wait for this thread's events.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace vok
