#pragma once

#include "AppSettings.h"
#include "Tracker.h"
#include "app/model/Desktop.h"
#include "app/model/Job.h"
#include "app/model/ModelTypes.h"
#include "app/model/ServiceBackends.h"
#include "model/IdleRule.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vok {

// Notices that the person has left the computer while a session is current: every 15 s it
// reads the idle time and applies the settings' idle rule, passing a pause or a stop once
// per away period to its callbacks. Without pausing, a return to a session that kept
// running through an away period is reported, so the panel can offer to take it off.
class IdleMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr double pollSeconds = 15;

    // The sources are tried in order; the first that answers is used until it fails.
    IdleMonitor(std::vector<std::unique_ptr<IdleTimeSource>> sources,
                std::shared_ptr<Sleeper> sleeper, QObject* parent = nullptr);
    ~IdleMonitor() override;

    // Each is called on the main thread from inside a poll.
    std::function<void(const IdleReport&)> onIdleEnded;
    std::function<void(Instant since)> onPause;
    std::function<void(Instant since)> onStop;

    // Replaces the poll with one over the tracker and the settings as they are now; starts
    // none when idle detection is off or no source answers.
    void start(std::shared_ptr<Tracker> tracker, const AppSettings& settings);

    bool isPolling() const { return m_task.isValid() && !m_task.isCancelled(); }
    // False once no source answered: idle handling cannot work on this desktop.
    bool isAvailable() const { return m_available; }

Q_SIGNALS:
    void availabilityChanged();

private:
    QCoro::Task<> poll(Job job, std::shared_ptr<Tracker> tracker, IdleRule rule, double threshold);
    // The idle seconds from the chosen source, choosing again when it does not answer.
    QCoro::Task<std::optional<double>> readIdle(Job job);
    void apply(const Tracker& tracker, const IdleRule& rule, double threshold, double idle,
               Instant now);
    void setAvailable(bool available);

    std::vector<std::unique_ptr<IdleTimeSource>> m_sources;
    std::shared_ptr<Sleeper> m_sleeper;
    std::optional<size_t> m_source;
    bool m_available = true;

    Job m_task;
    // The `began` of the last report made.
    std::optional<Instant> m_reported;
    // The action already taken in the current away period.
    std::optional<IdleRule::Action> m_acted;
};

} // namespace vok
