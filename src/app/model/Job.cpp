/*
 * Copies act on one shared state, whose signal cancel() emits once at most.
 */
#include "app/model/Job.h"

namespace vok {

Job Job::make() {
    Job job;
    job.m_state = std::make_shared<JobState>();
    return job;
}

void Job::cancel() const {
    if (!m_state || m_state->cancelled)
        return;
    // Raised before the signal, so its slots already see the job cancelled.
    m_state->cancelled = true;
    Q_EMIT m_state->wasCancelled();
}

bool Job::isCancelled() const {
    return m_state && m_state->cancelled;
}

} // namespace vok
