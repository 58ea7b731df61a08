// Answers to time spent away from the computer while a session ran.
#include "app/model/AppModel.h"

#include "model/DurationText.h"

#include <QPointer>

#include <algorithm>

namespace vok {

QCoro::Task<> AppModel::discardIdleTime(IdleReport report) {
    const std::shared_ptr<Tracker> tracker = m_tracker;
    const std::optional<TimeEntry>& current = tracker->current();
    // A report on a session that has ended or been replaced is dropped without a word.
    if (!current || current->id != report.entryId) {
        setIdleReport(std::nullopt);
        co_return;
    }
    TimeEntry entry = *current;
    entry.pausedSeconds += report.seconds;
    const bool saved = tracker->replaceCurrent(entry);
    setIdleReport(std::nullopt);
    if (!saved) {
        reportTrackerFailure(*tracker, QStringLiteral("take the idle time off"));
        co_return;
    }
    storeTookWrite();
    setStatus(StatusMessage::success(
        QStringLiteral("Took %1 of idle time off the timer.").arg(coarseString(report.seconds))));
}

QCoro::Task<> AppModel::pauseForIdle(Instant since) {
    const std::shared_ptr<Tracker> tracker = m_tracker;
    if (!tracker->current() || !tracker->current()->isTicking())
        co_return;
    const Instant startedAt = tracker->current()->startedAt;
    if (!tracker->pause(since)) {
        reportTrackerFailure(*tracker, QStringLiteral("save the pause"));
        co_return;
    }
    storeTookWrite();
    const double away = std::max(0.0, Clock::now() - std::max(startedAt, since));
    setStatus(StatusMessage::info(
        QStringLiteral("Paused: nothing touched for %1. Press resume when you are back.")
            .arg(coarseString(away))));
}

QCoro::Task<> AppModel::stopForIdle(Instant since) {
    const std::shared_ptr<Tracker> tracker = m_tracker;
    if (!tracker->current())
        co_return;
    // A pause already made for this away period stands; only a ticking session pauses here.
    // Without it, stopping now would write the away time down as work.
    if (tracker->current()->isTicking() && !tracker->pause(since)) {
        reportTrackerFailure(*tracker, QStringLiteral("stop the session"));
        co_return;
    }
    const QString id = tracker->current()->id;
    double kept = 0;
    bool tooShort = false;
    if (const std::optional<TimeEntry>& current = tracker->current()) {
        kept = current->duration(Clock::now());
        TimeEntry ended = *current;
        ended.stop(Clock::now());
        tooShort = ended.isTooShortToKeep();
    }
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    co_await stop();
    if (!self || books != self->m_openBooks)
        co_return;
    // Still current: the store refused the stop, and stop() has said why.
    if (tracker->current() && tracker->current()->id == id)
        co_return;
    // Nothing was written down for a session under a minute: stop() has said so already.
    if (tooShort)
        co_return;
    setStatus(StatusMessage::info(
        QStringLiteral("Stopped: away too long. %1 was written down.").arg(coarseString(kept))));
}

} // namespace vok
