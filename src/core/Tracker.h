#pragma once

#include "model/Project.h"
#include "model/ProjectIndex.h"
#include "model/TimeEntry.h"
#include "support/Calendar.h"
#include "support/Instant.h"
#include "support/Ticker.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vok {

class EntryStore;

// The open administration's running session and what the panel, the label and the hot key
// need around it. Every change is: change a copy, save it, reload from the store, so the
// fields always show the stored rows. No operation throws: a failed store call leaves its
// text in loadError(), and the operations that write say whether the store took the write
// (true also when there was nothing to do). Lives on the main thread; the store is
// synchronous.
class Tracker : public QObject {
    Q_OBJECT

public:
    // The outcome of stop().
    class StopResult {
    public:
        enum class Kind { logged, tooShort, nothing };

        static StopResult makeLogged(TimeEntry entry, QList<TimeEntry> splitOff = {}) {
            return {Kind::logged, std::move(entry), std::move(splitOff)};
        }
        static StopResult makeTooShort(TimeEntry entry, QList<TimeEntry> splitOff = {}) {
            return {Kind::tooShort, std::move(entry), std::move(splitOff)};
        }
        static StopResult nothing() { return {Kind::nothing, std::nullopt, {}}; }

        Kind kind() const { return m_kind; }
        // The ended session for logged and tooShort.
        const std::optional<TimeEntry>& entry() const { return m_entry; }
        // The ended session only when it was logged.
        std::optional<TimeEntry> logged() const {
            return m_kind == Kind::logged ? m_entry : std::nullopt;
        }
        // The session's days before its last, cut off at midnight, oldest first: those cut
        // before the stop and those the stop cut. Gone from the store with the rest when the
        // session as a whole was too short.
        const QList<TimeEntry>& splitOff() const { return m_splitOff; }

        bool operator==(const StopResult&) const = default;

    private:
        StopResult(Kind kind, std::optional<TimeEntry> entry, QList<TimeEntry> splitOff)
            : m_kind(kind)
            , m_entry(std::move(entry))
            , m_splitOff(std::move(splitOff)) {}

        Kind m_kind;
        std::optional<TimeEntry> m_entry;
        QList<TimeEntry> m_splitOff;
    };

    // How many recent sessions a reload reads.
    static constexpr int recentLimit = 200;
    // How often now() moves on while a session is current.
    static constexpr double tickSeconds = 1;

    // Nothing is loaded until reload(). Without a calendar, today's total and the midnight
    // split use the user's current calendar, looked up each time. Without a ticker, the
    // clock runs on a real timer; a ticker serves one tracker only.
    Tracker(std::shared_ptr<EntryStore> store, QString machineName,
            std::optional<Calendar> calendar = std::nullopt,
            std::shared_ptr<Ticker> ticker = nullptr, QObject* parent = nullptr);
    ~Tracker() override;

    const std::optional<TimeEntry>& current() const { return m_current; }
    const QList<TimeEntry>& recent() const { return m_recent; }
    const QList<Project>& projects() const { return m_projects; }
    const ProjectIndex& projectIndex() const { return m_projectIndex; }
    const std::optional<Project>& lastProject() const { return m_lastProject; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    Instant now() const { return m_now; }
    const QString& machineName() const { return m_machineName; }
    void setMachineName(const QString& name);
    const std::shared_ptr<EntryStore>& store() const { return m_store; }

    bool isTracking() const { return m_current.has_value(); }
    bool isRunning() const { return m_current && m_current->isTicking(); }
    bool isPaused() const { return m_current && m_current->isPaused(); }
    // The current session's tracked seconds at now(); 0 without one.
    double elapsed() const;
    // Tracked seconds of the recent sessions that started today (the day holding now()).
    double todayTotal() const;

    void reload();
    // Starts a session on the project, ending the current one first; returns the session that
    // this ending logged. A project without a number starts nothing.
    std::optional<TimeEntry> start(const Project& project, const QString& note,
                                   const QString& task);
    // The same for internal time, which belongs to no project.
    std::optional<TimeEntry> startInternal(const QString& description, const QString& note,
                                           const QString& task);
    // Ends the current session, first cutting it at each midnight it crossed. A session under
    // a minute as a whole, every day of it counted, leaves nothing; a day the split made is
    // never dropped for its own length.
    StopResult stop();
    // Pause, resume and take off first cut the session at each midnight it crossed, as stop()
    // does, so that what they change lands on the day it belongs to.
    // Pauses the ticking session at that moment, never before its start. A moment before its
    // start, when the midnight split cut it off earlier days, takes the time from then off
    // those days too.
    bool pause(Instant at);
    // Takes an away period that the session ran through off it as a pause; the part before
    // its start comes off the days the midnight split cut off it.
    bool takeOff(Instant from, double seconds);
    bool resume();
    bool togglePause();
    // Cuts the current session at the first midnight it crossed; returns the closed part,
    // which is not written when it holds no time worked (DaySplit::holdsNoWork).
    std::optional<TimeEntry> splitAtMidnight(Instant now);
    // The days the midnight split cut off the current session, oldest first, as stored now;
    // empty when it was not split or they cannot be read. The books tie them to the open row
    // (EntryStore::sessionParts), so they are known over any gap, among any other rows, and
    // across restarts.
    QList<TimeEntry> splitParts() const;
    // The current session's tracked seconds at `now` with those of the days split off it; 0
    // without one.
    double wholeDuration(Instant now) const;
    // Saves an edited version of the current session (same id only).
    bool replaceCurrent(const TimeEntry& entry);
    // Soft-deletes the current session.
    bool discardRunning();
    // Saves an edited session, current or not; its hand-in mark is cleared.
    bool update(const TimeEntry& entry);
    // Soft-deletes a session.
    bool deleteEntry(const TimeEntry& entry);

Q_SIGNALS:
    void currentChanged();
    void recentChanged();
    void projectsChanged();
    void projectIndexChanged();
    void lastProjectChanged();
    void loadErrorChanged();
    void nowChanged();
    void machineNameChanged();

private:
    Calendar calendar() const;
    std::optional<TimeEntry> startSession(TimeEntry entry, const std::optional<Project>& project);
    bool persistCurrent(const TimeEntry& entry);
    // Cuts the current session at every midnight it crossed up to now; false when the store
    // refused a cut.
    bool cutAtMidnights();
    // splitParts(), throwing what the store throws.
    QList<TimeEntry> readSplitParts() const;
    // The split-off days with [from, to) taken off them as a pause.
    struct SplitDaysShortened {
        QList<TimeEntry> shortened;
        QList<TimeEntry> emptied; // as stored: left with no time worked, they go
        double seconds = 0;       // taken off them all
    };
    SplitDaysShortened shortenSplitDays(const QList<TimeEntry>& days, Instant from,
                                        Instant to) const;
    // Saves the current session with the shortened days in one transaction.
    bool saveShortened(const TimeEntry& entry, const SplitDaysShortened& days);
    // Takes a finished part out of the store; throws what the store throws.
    void removePart(const TimeEntry& day);
    void updateTicker();
    void tick();

    void setCurrent(std::optional<TimeEntry> value);
    void setRecent(QList<TimeEntry> value);
    void setProjects(QList<Project> value);
    void setProjectIndex(ProjectIndex value);
    void setLastProject(std::optional<Project> value);
    void setLoadError(std::optional<QString> value);
    void setNow(Instant value);
    void fail(const std::exception& error);

    std::optional<TimeEntry> m_current;
    QList<TimeEntry> m_recent;
    QList<Project> m_projects;
    ProjectIndex m_projectIndex;
    std::optional<Project> m_lastProject;
    std::optional<QString> m_loadError;
    Instant m_now = 0;
    std::shared_ptr<EntryStore> m_store;
    std::shared_ptr<Ticker> m_ticker;
    QString m_machineName;
    std::optional<Calendar> m_calendar;
};

} // namespace vok
