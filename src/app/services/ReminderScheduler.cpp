/*
 * Turns a session's running time into notifications, posted by a coroutine loop. sync() cancels
 * the old loop and may start a new one, which sleeps until the session's duration reaches the due
 * time, posts through notify() and moves the due time on. The loop and the scheduler hold handles
 * to the same job, so the loop checks its own after each suspension. Button presses come back
 * separately, through route().
 */
#include "app/services/ReminderScheduler.h"

#include "model/DurationText.h"

#include <QPointer>

#include <cmath>

namespace vok {

ReminderScheduler::ReminderScheduler(std::shared_ptr<Notifier> notifier,
                                     std::shared_ptr<Sleeper> sleeper, QObject* parent)
    : QObject(parent)
    , m_notifier(std::move(notifier))
    , m_sleeper(std::move(sleeper)) {}

ReminderScheduler::~ReminderScheduler() {
    // A suspended loop can outlive this object; cancelling ends it at its next check.
    m_loop.cancel();
}

void ReminderScheduler::sync(std::shared_ptr<Tracker> tracker, const AppSettings& settings) {
    m_loop.cancel();
    m_loop = Job();
    if (!settings.remindersEnabled() || settings.firstReminderMinutes() < 1)
        return;
    if (!tracker->current() || !tracker->current()->isTicking())
        return;
    m_loop = Job::make();
    // The job runs on by itself; the handle is how it is ended.
    QCoro::Task<> running =
        remind(m_loop, std::move(tracker), settings.firstReminderMinutes() * 60.0,
               settings.repeatReminderMinutes() * 60.0);
    Q_UNUSED(running);
}

void ReminderScheduler::route(const QString& actionId) {
    if (actionId == pauseAction) {
        if (onPause)
            onPause();
    } else if (actionId == stopAction) {
        if (onStop)
            onStop();
    }
}

QCoro::Task<> ReminderScheduler::remind(Job job, std::shared_ptr<Tracker> tracker, double first,
                                        double repeat) {
    QPointer<ReminderScheduler> self(this);
    // Held locally, so both stay alive while the loop is suspended in them, even when the
    // scheduler is destroyed meanwhile.
    const std::shared_ptr<Notifier> notifier = m_notifier;
    const std::shared_ptr<Sleeper> sleeper = m_sleeper;
    // Without a notification server there is no one to remind through.
    const bool allowed = co_await notifier->canNotify();
    if (!self || job.isCancelled() || !allowed)
        co_return;
    if (!tracker->current())
        co_return;
    // Kept so the loop ends, rather than carrying its due time over, when another session becomes
    // current.
    const QString session = tracker->current()->id;
    double due = first;
    for (;;) {
        if (!self || job.isCancelled())
            co_return;
        const std::optional<TimeEntry>& current = tracker->current();
        if (!current || current->id != session || !current->isTicking())
            co_return;
        const double ran = current->duration(Clock::now());
        // The duration is measured again after each sleep. With 1800 s due and 1750 s run it
        // sleeps 50 s, then returns to the top, where a pause or a new session ends the loop.
        if (ran < due) {
            co_await sleeper->sleep(due - ran, job);
            continue;
        }
        // A copy, so the reminder describes the session that came due, whatever happens to the
        // tracker during the await.
        const TimeEntry reminded = *current;
        co_await self->notify(reminded);
        // A repeat interval of zero or less means a single reminder.
        if (!self || job.isCancelled() || repeat <= 0)
            co_return;
        // The next one is due an interval of running time after this one was handed over.
        const std::optional<TimeEntry>& after = tracker->current();
        if (!after || after->id != session)
            co_return;
        // Counted from the end of the post: with a 600 s interval and a post done at 1803 s, the
        // next is due at 2403 s, not 2400 s.
        due = after->duration(Clock::now()) + repeat;
    }
}

QCoro::Task<> ReminderScheduler::notify(TimeEntry entry) {
    const double seconds = entry.duration(Clock::now());
    Notifier::Notification notification;
    notification.requestId = requestId(entry, seconds);
    notification.title = title(entry);
    notification.body = body(entry, seconds);
    notification.actions.append({pauseAction, QStringLiteral("Pause")});
    notification.actions.append({stopAction, QStringLiteral("Stop")});
    const std::shared_ptr<Notifier> notifier = m_notifier;
    co_await notifier->post(std::move(notification));
}

QString ReminderScheduler::title(const TimeEntry& entry) {
    return QStringLiteral("Still tracking ") + entry.projectName;
}

QString ReminderScheduler::body(const TimeEntry& entry, double seconds) {
    if (entry.clientName.isEmpty())
        return coarseString(seconds) + QStringLiteral(" so far.");
    return coarseString(seconds) + QStringLiteral(" so far on ") + entry.clientName +
           QStringLiteral(".");
}

// Whole seconds tell a session's reminders apart: id a1 at 1800.7 s gives still-tracking-a1-1800.
QString ReminderScheduler::requestId(const TimeEntry& entry, double seconds) {
    return QStringLiteral("still-tracking-") + entry.id + QStringLiteral("-") +
           QString::number(static_cast<qint64>(std::trunc(seconds)));
}

} // namespace vok
