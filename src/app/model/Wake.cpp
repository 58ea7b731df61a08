/*
 * A one-shot event for coroutines: a call, a timer or a job's cancellation leads to one queued
 * emission of done(), and the destructor emits it if none came before.
 */
#include "app/model/Wake.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vok {

Wake::~Wake() {
    if (!m_done) {
        m_done = true;
        Q_EMIT done();
    }
}

QCoro::Task<> Wake::finished() {
    // The signal won't come again, so awaiting it now would hang.
    if (m_done)
        co_return;
    co_await qCoro(this, &Wake::done);
}

void Wake::finish() {
    if (m_done || m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &Wake::deliver, Qt::QueuedConnection);
}

void Wake::deliver() {
    if (m_done)
        return;
    m_done = true;
    Q_EMIT done();
}

void Wake::finishWhenCancelled(const Job& job) {
    if (!job.isValid())
        return;
    if (job.isCancelled()) {
        finish();
        return;
    }
    connect(job.state(), &JobState::wasCancelled, this, &Wake::finish);
}

void Wake::finishAfter(double seconds) {
    // Non-finite input fires at once, and the cap keeps the milliseconds within int.
    const double ms = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 2.0e9) : 0.0;
    QTimer::singleShot(static_cast<int>(std::ceil(ms)), Qt::PreciseTimer, this, &Wake::finish);
}

} // namespace vok
