#include "app/services/IdleMonitor.h"

#include <QPointer>

#include <algorithm>

namespace vok {

IdleMonitor::IdleMonitor(std::vector<std::unique_ptr<IdleTimeSource>> sources,
                         std::shared_ptr<Sleeper> sleeper, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_sleeper(std::move(sleeper)) {}

IdleMonitor::~IdleMonitor() {
    m_task.cancel();
}

void IdleMonitor::start(std::shared_ptr<Tracker> tracker, const AppSettings& settings) {
    m_task.cancel();
    m_task = Job();
    if (!settings.idleDetectionEnabled() || settings.idleMinutes() < 1)
        return;
    m_task = Job::make();
    // The poll runs on by itself; the job handle is how it is ended.
    QCoro::Task<> running =
        poll(m_task, std::move(tracker), settings.idleRule(), settings.idleMinutes() * 60.0);
    Q_UNUSED(running);
}

QCoro::Task<> IdleMonitor::poll(Job job, std::shared_ptr<Tracker> tracker, IdleRule rule,
                                double threshold) {
    QPointer<IdleMonitor> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_sleeper;
    // Without a source there is nothing to poll: find one before the first sleep, so the
    // settings can say so at once.
    if (!m_source) {
        const std::optional<double> probe = co_await readIdle(job);
        if (!self || job.isCancelled())
            co_return;
        if (!probe) {
            job.cancel();
            co_return;
        }
    }
    // Without a session there is nothing to pause or stop, and the program stays asleep: a
    // new session changes the key that starts the monitor again.
    if (!tracker->current()) {
        job.cancel();
        co_return;
    }
    // The previous poll found the session ticking with the input idle past the threshold;
    // the moment of the last input as that poll saw it.
    bool away = false;
    Instant lastInput = 0;
    for (;;) {
        co_await sleeper->sleep(pollSeconds, job);
        if (!self || job.isCancelled())
            co_return;
        const std::optional<double> idle = co_await self->readIdle(job);
        if (!self || job.isCancelled())
            co_return;
        if (!idle) {
            job.cancel();
            co_return;
        }
        self->apply(*tracker, rule, threshold, *idle, Clock::now());
        // The callbacks may have ended the session and with it this poll.
        if (!self || job.isCancelled())
            co_return;

        const std::optional<TimeEntry>& current = tracker->current();
        if (!current || !current->isTicking()) {
            away = false;
            continue;
        }
        const Instant now = Clock::now();
        if (*idle >= threshold) {
            if (!away)
                lastInput = now - *idle;
            away = true;
            continue;
        }
        if (away && !rule.pauses) {
            // The whole away period: from the last input before it (or the start, before
            // any midnight split) to the first input after it.
            const QList<TimeEntry> splitOff = tracker->splitParts();
            const Instant sessionBegan =
                splitOff.isEmpty() ? current->startedAt : splitOff.first().startedAt;
            const Instant began = std::max(sessionBegan, lastInput);
            const double seconds = now - *idle - began;
            if (seconds >= threshold && self->m_reported != began) {
                self->m_reported = began;
                if (self->onIdleEnded)
                    self->onIdleEnded(IdleReport{began, seconds, current->id});
            }
        }
        away = false;
    }
}

QCoro::Task<std::optional<double>> IdleMonitor::readIdle(Job job) {
    QPointer<IdleMonitor> self(this);
    if (m_source) {
        const std::optional<double> idle = co_await m_sources[*m_source]->idleSeconds();
        if (!self || job.isCancelled() || idle)
            co_return idle;
        self->m_source.reset();
    }
    for (size_t i = 0; i < m_sources.size(); ++i) {
        const std::optional<double> idle = co_await m_sources[i]->idleSeconds();
        if (!self || job.isCancelled())
            co_return std::nullopt;
        if (idle) {
            self->m_source = i;
            self->setAvailable(true);
            co_return idle;
        }
    }
    setAvailable(false);
    co_return std::nullopt;
}

void IdleMonitor::apply(const Tracker& tracker, const IdleRule& rule, double threshold, double idle,
                        Instant now) {
    const std::optional<TimeEntry>& current = tracker.current();
    if (!current || !(current->isPaused() || current->isTicking())) {
        m_acted.reset();
        return;
    }
    const IdleRule::Action action =
        rule.action(idle, current->isTicking(), current->isPaused(), now);
    switch (action.kind) {
    case IdleRule::Action::Kind::pause:
        if (!m_acted) {
            m_acted = action;
            if (onPause)
                onPause(action.since);
        }
        break;
    case IdleRule::Action::Kind::stop:
        // A stop may follow a pause of the same away period, never another stop.
        if (!m_acted || m_acted->kind != IdleRule::Action::Kind::stop) {
            m_acted = action;
            if (onStop)
                onStop(action.since);
        }
        break;
    case IdleRule::Action::Kind::nothing:
        if (idle < threshold)
            m_acted.reset();
        break;
    }
}

void IdleMonitor::setAvailable(bool available) {
    if (m_available == available)
        return;
    m_available = available;
    Q_EMIT availabilityChanged();
}

} // namespace vok
