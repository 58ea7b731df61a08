#include "app/model/SerialQueue.h"

#include <QCoreApplication>

#include <mutex>
#include <set>

namespace vok {

namespace {

// The queues alive now; a suspended job may keep one after its model is gone.
std::mutex& queuesMutex() {
    static std::mutex mutex;
    return mutex;
}
std::set<QThreadPool*>& queues() {
    static std::set<QThreadPool*> set;
    return set;
}

} // namespace

SerialQueue::SerialQueue() {
    m_pool.setMaxThreadCount(1);
    std::lock_guard lock(queuesMutex());
    queues().insert(&m_pool);
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(queuesMutex());
        queues().erase(&m_pool);
    }
    m_pool.waitForDone();
}

void SerialQueue::waitForAll() {
    for (;;) {
        bool busy = !QThreadPool::globalInstance()->waitForDone(0);
        {
            std::lock_guard lock(queuesMutex());
            for (QThreadPool* pool : queues())
                busy = busy || !pool->waitForDone(0);
        }
        if (!busy)
            return;
        // Work on a worker may wait for this thread's events.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace vok
