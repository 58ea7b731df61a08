// Stopping a session and splitting it at midnight.
#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"

#include "model/DaySplit.h"
#include "model/DurationText.h"
#include "support/Calendar.h"
#include "support/DateText.h"

#include <QLocale>
#include <QPointer>
#include <QTimeZone>

#include <algorithm>

namespace vok {

namespace {

// How long the midnight loop sleeps after a pass at `now`: until a minute past the next local
// midnight, so the session that crossed it has; an hour when the calendar finds none.
double secondsUntilMidnightPass(Instant now) {
    const std::optional<Instant> midnight = Calendar::current().nextMidnight(now);
    if (!midnight)
        return 3600;
    return std::max(*midnight - now + 60, 30.0);
}

QCoro::Task<> midnightLoop(QPointer<AppModel> model, std::shared_ptr<Sleeper> sleeper, Job job) {
    while (!job.isCancelled()) {
        if (!model)
            co_return;
        co_await model->splitAtMidnightIfNeeded();
        if (job.isCancelled())
            co_return;
        co_await sleeper->sleep(secondsUntilMidnightPass(Clock::now()), job);
    }
}

} // namespace

QCoro::Task<> AppModel::stop() {
    // A start still waiting for its books is what the panel shows: stopped before it began,
    // however long it waited.
    if (m_startingSession) {
        if (m_settings->soundsEnabled())
            m_desktop.sounds->play(Sound::bottle);
        const StartingSession stopped = *m_startingSession;
        setStartingSession(std::nullopt);
        setStatus(StatusMessage::info(
            QStringLiteral("Stopped before %1 was open: %2 never started, so nothing was "
                           "recorded.")
                .arg(stopped.administrationName, stopped.session.projectName)));
        co_return;
    }
    co_await stopOpenSession();
}

QCoro::Task<> AppModel::stopOpenSession() {
    if (endSession())
        co_await refreshHistory();
}

std::optional<AppModel::Written> AppModel::endSession() {
    const std::shared_ptr<Tracker> tracker = m_tracker;
    // The sound answers the click, even when nothing was running.
    if (m_settings->soundsEnabled())
        m_desktop.sounds->play(Sound::bottle);
    const bool wasTracking = tracker->isTracking();
    const Tracker::StopResult result = tracker->stop();
    if (result.kind() == Tracker::StopResult::Kind::nothing) {
        // With a session to stop, nothing means the store refused: it still runs.
        if (wasTracking)
            reportTrackerFailure(*tracker, QStringLiteral("stop the session"));
        return std::nullopt;
    }
    storeTookWrite();
    // The sentence speaks of the session as a whole, every day of it, as the rule that keeps
    // or drops it does: "Logged" always names a minute or more.
    Written written;
    if (const std::optional<TimeEntry> logged = result.logged()) {
        for (const TimeEntry& day : result.splitOff())
            written.add(day);
        written.add(*logged);
    }
    if (written.kept)
        setStatus(StatusMessage::success(
            QStringLiteral("Logged %1 to %2.")
                .arg(coarseString(written.seconds), result.entry()->projectName)));
    else
        setStatus(StatusMessage::info(QStringLiteral("Under a minute, so nothing was recorded.")));
    return written;
}

QCoro::Task<> AppModel::splitAtMidnightIfNeeded() {
    const std::shared_ptr<Tracker> tracker = m_tracker;
    const std::optional<TimeEntry> closed = tracker->splitAtMidnight(Clock::now());
    if (!closed)
        co_return;
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    co_await refreshHistory();
    if (!self || books != m_openBooks)
        co_return;
    // A day paused throughout was not written: nothing to say of it.
    if (DaySplit::holdsNoWork(*closed))
        co_return;
    const QString day =
        dateFromSkeleton(closed->startedAt, u"yMMMd", QLocale(), QTimeZone::systemTimeZone());
    setStatus(StatusMessage::info(
        QStringLiteral("It is a new day. %1 was written down for %2, and the timer carries on.")
            .arg(coarseString(closed->duration(Clock::now())), day)));
}

void AppModel::watchForMidnight() {
    m_midnightTask.cancel();
    m_midnightTask = Job::make();
    letRunOn(midnightLoop(QPointer<AppModel>(this), m_desktop.sleeper, m_midnightTask));
}

} // namespace vok
