#pragma once

#include "AppSettings.h"
#include "Tracker.h"
#include "app/model/Desktop.h"
#include "app/model/Job.h"
#include "app/model/ServiceBackends.h"
#include "model/TimeEntry.h"

#include <QObject>

#include <functional>
#include <memory>

namespace vok {

// Reminds the person that a session still runs: first when it has run the configured
// minutes, then every repeat interval of running time, each notification with Pause and Stop.
// One reminder job at most, for the current ticking session.
class ReminderScheduler : public QObject {
    Q_OBJECT
public:
    static inline const QString pauseAction = QStringLiteral("PAUSE");
    static inline const QString stopAction = QStringLiteral("STOP");

    ReminderScheduler(std::shared_ptr<Notifier> notifier, std::shared_ptr<Sleeper> sleeper,
                      QObject* parent = nullptr);
    ~ReminderScheduler() override;

    // What the buttons do; the scheduler never calls them itself.
    std::function<void()> onPause;
    std::function<void()> onStop;

    // Ends the reminder job and starts one for the current session when it ticks and the
    // reminders are on.
    void sync(std::shared_ptr<Tracker> tracker, const AppSettings& settings);
    // Runs onPause or onStop for a button pressed on a reminder; other actions do nothing.
    void route(const QString& actionId);

    // Posts one reminder about the session as it stands now.
    QCoro::Task<> notify(TimeEntry entry);
    // The notification's texts for a session with that running time.
    static QString title(const TimeEntry& entry);
    static QString body(const TimeEntry& entry, double seconds);
    static QString requestId(const TimeEntry& entry, double seconds);

    const std::shared_ptr<Notifier>& notifier() const { return m_notifier; }

private:
    QCoro::Task<> remind(Job job, std::shared_ptr<Tracker> tracker, double first, double repeat);

    std::shared_ptr<Notifier> m_notifier;
    std::shared_ptr<Sleeper> m_sleeper;
    Job m_loop;
};

} // namespace vok
