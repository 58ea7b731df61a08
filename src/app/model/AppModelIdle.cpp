// Answers to time spent away from the computer while a session ran.
#include "app/model/AppModel.h"

#include "model/DurationText.h"

#include <QPointer>

#include <algorithm>

namespace vok {

QCoro::Task<> AppModel::discardIdleTime(IdleReport report) {
    const std::shared_ptr<Tracker> tracker = m_tracker;
    const std::optional<TimeEntry>& current = tracker->current();
    // A report on a session that has ended or been replaced is dropped without a word; one
    // made before the midnight split is on a day the split cut off the session.
    const QList<TimeEntry> splitOff = current ? tracker->splitParts() : QList<TimeEntry>();
    if (!current || (current->id != report.entryId &&
                     std::none_of(splitOff.cbegin(), splitOff.cend(),
                                  [&](const TimeEntry& p) { return p.id == report.entryId; }))) {
        setIdleReport(std::nullopt);
        co_return;
    }
    // Said as what came off: never more than the session had tracked in that time.
    const double before = tracker->wholeDuration(Clock::now());
    const bool saved = tracker->takeOff(report.began, report.seconds);
    setIdleReport(std::nullopt);
    if (!saved) {
        reportTrackerFailure(*tracker, QStringLiteral("take the idle time off"));
        co_return;
    }
    storeTookWrite();
    const double taken = std::max(0.0, before - tracker->wholeDuration(Clock::now()));
    setStatus(StatusMessage::success(
        QStringLiteral("Took %1 of idle time off the timer.").arg(coarseString(taken))));
    // The days before midnight it took time off are shown anew.
    if (tracker->current() && report.began < tracker->current()->startedAt)
        co_await refreshHistory();
}

namespace {

// Where the session the split cut at midnight began: the away time counts from there at most.
Instant sessionBegan(const Tracker& tracker) {
    const QList<TimeEntry> parts = tracker.splitParts();
    return parts.isEmpty() ? tracker.current()->startedAt : parts.first().startedAt;
}

} // namespace

QCoro::Task<> AppModel::pauseForIdle(Instant since) {
    const std::shared_ptr<Tracker> tracker = m_tracker;
    if (!tracker->current() || !tracker->current()->isTicking())
        co_return;
    const Instant began = sessionBegan(*tracker);
    if (!tracker->pause(since)) {
        reportTrackerFailure(*tracker, QStringLiteral("save the pause"));
        co_return;
    }
    storeTookWrite();
    const double away = std::max(0.0, Clock::now() - std::max(began, since));
    setStatus(StatusMessage::info(
        QStringLiteral("Paused: nothing touched for %1. Press resume when you are back.")
            .arg(coarseString(away))));
    // The days before midnight it took time off are shown anew.
    if (since < tracker->current()->startedAt)
        co_await refreshHistory();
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
    // What it says was written down is the whole session, every day of it, as stop() says.
    const std::optional<Written> written = endSession();
    if (!written)
        co_return; // the store refused the stop, and endSession() has said why
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    co_await refreshHistory();
    if (!self || books != self->m_openBooks)
        co_return;
    // Nothing written down at all: endSession() has said so already.
    if (!written->kept)
        co_return;
    setStatus(StatusMessage::info(QStringLiteral("Stopped: away too long. %1 was written down.")
                                      .arg(coarseString(written->seconds))));
}

} // namespace vok
