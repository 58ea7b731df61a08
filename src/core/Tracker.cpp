#include "Tracker.h"

#include "model/DaySplit.h"
#include "model/RecordText.h"
#include "store/EntryStore.h"
#include "support/Error.h"
#include "support/TextFolding.h"
#include "support/Uuid.h"

#include <algorithm>
#include <limits>

namespace vok {

Tracker::Tracker(std::shared_ptr<EntryStore> store, QString machineName,
                 std::optional<Calendar> calendar, std::shared_ptr<Ticker> ticker, QObject* parent)
    : QObject(parent)
    , m_now(Clock::now())
    , m_store(std::move(store))
    , m_ticker(ticker ? std::move(ticker) : std::make_shared<TimerTicker>())
    , m_machineName(std::move(machineName))
    , m_calendar(std::move(calendar)) {}

Tracker::~Tracker() {
    // The ticker may outlive this tracker; its callback must not.
    m_ticker->stop();
}

Calendar Tracker::calendar() const {
    return m_calendar ? *m_calendar : Calendar::current();
}

void Tracker::setMachineName(const QString& name) {
    if (m_machineName == name)
        return;
    m_machineName = name;
    Q_EMIT machineNameChanged();
}

double Tracker::elapsed() const {
    return m_current ? m_current->duration(m_now) : 0.0;
}

double Tracker::todayTotal() const {
    const Instant dayStart = calendar().startOfDay(m_now);
    double total = 0;
    for (const TimeEntry& entry : m_recent) {
        if (entry.startedAt >= dayStart)
            total += entry.duration(m_now);
    }
    return total;
}

void Tracker::reload() {
    try {
        std::optional<TimeEntry> open = m_store->openEntry();
        QList<TimeEntry> recent = m_store->recentEntries(recentLimit);
        QList<Project> projects = m_store->projects(false);

        std::optional<Project> last;
        if (!recent.isEmpty()) {
            last = recent.first().project(Clock::now());
            // A project taken from a session has no times of its own: keep the ones shown, so
            // a reload that finds the same project changes nothing.
            if (m_lastProject && sameText(m_lastProject->serial, last->serial) &&
                m_lastProject->hasSameDetails(*last))
                last = m_lastProject;
        } else if (!projects.isEmpty())
            last = projects.first();

        setCurrent(std::move(open));
        setRecent(std::move(recent));
        // An unchanged list keeps its index: folding every project again is the costly part.
        const bool sameProjects = projects == m_projects;
        setProjects(projects);
        setProjectIndex(sameProjects ? m_projectIndex : ProjectIndex(std::move(projects)));
        setLastProject(std::move(last));
        setLoadError(std::nullopt);
    } catch (const std::exception& error) {
        fail(error);
    }
    updateTicker();
}

std::optional<TimeEntry> Tracker::start(const Project& project, const QString& note,
                                        const QString& task) {
    if (project.serial.isEmpty())
        return std::nullopt;
    TimeEntry entry;
    entry.projectSerial = project.serial;
    entry.projectName = project.name;
    entry.clientName = project.clientName;
    entry.isInternal = false;
    entry.note = trimmed(note);
    entry.task = trimmed(task);
    return startSession(std::move(entry), project);
}

std::optional<TimeEntry> Tracker::startInternal(const QString& description, const QString& note,
                                                const QString& task) {
    TimeEntry entry;
    entry.projectSerial = QString();
    entry.projectName = description;
    entry.clientName = QString();
    entry.isInternal = true;
    entry.note = trimmed(note);
    entry.task = trimmed(task);
    return startSession(std::move(entry), std::nullopt);
}

std::optional<TimeEntry> Tracker::startSession(TimeEntry entry,
                                               const std::optional<Project>& project) {
    // A row left open that this tracker has not loaded (its last reload failed) must be
    // ended like the current one: two open rows must never exist.
    if (!m_current) {
        try {
            if (std::optional<TimeEntry> open = m_store->openEntry())
                setCurrent(std::move(open));
        } catch (const std::exception& error) {
            fail(error);
            return std::nullopt;
        }
    }

    std::optional<TimeEntry> logged;
    if (m_current) {
        const StopResult result = stop();
        if (result.kind() == StopResult::Kind::nothing)
            return std::nullopt; // the old session is still open; its failure is in loadError
        logged = result.logged();
    }

    entry.id = newUuidString();
    entry.machineName = m_machineName;
    const Instant now = Clock::now();
    entry.startedAt = now;
    entry.endedAt.reset();
    entry.pausedAt.reset();
    entry.pausedSeconds = 0;
    entry.uploadedAt.reset();
    entry.createdAt = now;
    entry.updatedAt = now;
    entry.deletedAt.reset();

    try {
        m_store->save(entry);
    } catch (const std::exception& error) {
        fail(error);
        return logged;
    }
    setCurrent(entry);
    if (project)
        setLastProject(*project);
    reload();
    return logged;
}

Tracker::StopResult Tracker::stop() {
    if (!m_current)
        return StopResult::nothing();
    // Ended before the midnight pass came round, it is split like any other.
    QList<TimeEntry> splitOff;
    while (m_current && DaySplit::split(*m_current, Clock::now(), calendar())) {
        std::optional<TimeEntry> closed = splitAtMidnight(Clock::now());
        if (!closed)
            return StopResult::nothing();
        splitOff.append(std::move(*closed));
    }
    TimeEntry ended = *m_current;
    ended.stop(Clock::now());

    const bool tooShort = ended.isTooShortToKeep();
    try {
        if (tooShort)
            m_store->purge(ended.id);
        else
            m_store->save(ended);
    } catch (const std::exception& error) {
        fail(error);
        return StopResult::nothing();
    }
    setCurrent(std::nullopt);
    reload();
    return tooShort ? StopResult::makeTooShort(std::move(ended), std::move(splitOff))
                    : StopResult::makeLogged(std::move(ended), std::move(splitOff));
}

bool Tracker::pause(Instant at) {
    if (!m_current || !m_current->isTicking())
        return true;
    TimeEntry entry = *m_current;
    entry.pause(std::max(at, entry.startedAt));
    if (at >= entry.startedAt)
        return persistCurrent(entry);
    // Away since before midnight: the split wrote that time down as work on the closed days.
    const SplitDaysShortened days = shortenSplitDays(at, std::numeric_limits<Instant>::infinity());
    return saveShortened(entry, days);
}

bool Tracker::takeOff(Instant from, double seconds) {
    if (!m_current)
        return true;
    const SplitDaysShortened days = shortenSplitDays(from, from + seconds);
    TimeEntry entry = *m_current;
    entry.pausedSeconds += std::max(0.0, seconds - days.seconds);
    return saveShortened(entry, days);
}

Tracker::SplitDaysShortened Tracker::shortenSplitDays(Instant from, Instant to) const {
    const Instant now = Clock::now();
    SplitDaysShortened days;
    for (const TimeEntry& part : splitParts()) {
        if (!part.endedAt)
            continue;
        const double away = std::min(*part.endedAt, to) - std::max(from, part.startedAt);
        if (away <= 0)
            continue;
        days.seconds += away;
        TimeEntry less = part;
        less.pausedSeconds += away;
        less.updatedAt = now;
        less.uploadedAt.reset(); // its timesheet is handed in again
        if (less.isTooShortToKeep())
            days.gone.append(part);
        else
            days.shortened.append(less);
    }
    return days;
}

bool Tracker::saveShortened(const TimeEntry& entry, const SplitDaysShortened& days) {
    if (days.gone.isEmpty() && days.shortened.isEmpty())
        return persistCurrent(entry);
    try {
        m_store->transaction([&] {
            for (const TimeEntry& part : days.gone) {
                // One handed in is deleted, so that its timesheet drops it.
                if (part.uploadedAt)
                    m_store->deleteEntry(part.id);
                else
                    m_store->purge(part.id);
            }
            for (const TimeEntry& part : days.shortened)
                m_store->save(part);
            m_store->save(entry);
        });
    } catch (const std::exception& error) {
        fail(error);
        return false;
    }
    for (const TimeEntry& part : days.gone)
        m_splitParts.removeAll(part.id);
    setCurrent(entry);
    reload();
    return true;
}

bool Tracker::resume() {
    if (!m_current || !m_current->isPaused())
        return true;
    TimeEntry entry = *m_current;
    entry.resume(Clock::now());
    return persistCurrent(entry);
}

bool Tracker::togglePause() {
    if (m_current && m_current->isPaused())
        return resume();
    return pause(Clock::now());
}

std::optional<TimeEntry> Tracker::splitAtMidnight(Instant now) {
    if (!m_current)
        return std::nullopt;
    std::optional<DaySplit::Parts> parts = DaySplit::split(*m_current, now, calendar());
    if (!parts)
        return std::nullopt;
    try {
        // Both parts or neither: a half-written split would lose or double the evening.
        m_store->saveAll({parts->closed, parts->next});
    } catch (const std::exception& error) {
        fail(error);
        return std::nullopt;
    }
    if (m_splitPartsOf != m_current->id)
        m_splitParts.clear();
    m_splitParts.append(parts->closed.id);
    m_splitPartsOf = parts->next.id;
    setCurrent(parts->next);
    reload();
    return parts->closed;
}

QList<TimeEntry> Tracker::splitParts() const {
    QList<TimeEntry> parts;
    if (!m_current || m_current->id != m_splitPartsOf)
        return parts;
    try {
        for (const QString& id : m_splitParts) {
            if (std::optional<TimeEntry> part = m_store->entry(id))
                parts.append(std::move(*part));
        }
    } catch (const std::exception&) {
        return {};
    }
    return parts;
}

bool Tracker::replaceCurrent(const TimeEntry& entry) {
    if (!m_current || m_current->id != entry.id)
        return true;
    return persistCurrent(entry);
}

bool Tracker::discardRunning() {
    if (!m_current)
        return true;
    try {
        m_store->deleteEntry(m_current->id);
    } catch (const std::exception& error) {
        fail(error);
        return false;
    }
    setCurrent(std::nullopt);
    reload();
    return true;
}

bool Tracker::update(const TimeEntry& entry) {
    TimeEntry copy = entry;
    copy.uploadedAt.reset(); // an edited session goes with the next hand-in again
    try {
        m_store->save(copy);
    } catch (const std::exception& error) {
        fail(error);
        return false;
    }
    reload();
    return true;
}

bool Tracker::deleteEntry(const TimeEntry& entry) {
    try {
        m_store->deleteEntry(entry.id);
    } catch (const std::exception& error) {
        fail(error);
        return false;
    }
    reload();
    return true;
}

bool Tracker::persistCurrent(const TimeEntry& entry) {
    try {
        m_store->save(entry);
    } catch (const std::exception& error) {
        fail(error);
        return false;
    }
    setCurrent(entry);
    reload();
    return true;
}

void Tracker::updateTicker() {
    setNow(Clock::now());
    if (!m_current)
        m_ticker->stop();
    else if (!m_ticker->isActive()) // a running clock is kept: a new session does not restart it
        m_ticker->start(tickSeconds, [this] { tick(); });
}

void Tracker::tick() {
    setNow(Clock::now());
}

void Tracker::fail(const std::exception& error) {
    setLoadError(describe(error));
}

void Tracker::setCurrent(std::optional<TimeEntry> value) {
    if (m_current == value)
        return;
    m_current = std::move(value);
    Q_EMIT currentChanged();
}

void Tracker::setRecent(QList<TimeEntry> value) {
    if (m_recent == value)
        return;
    m_recent = std::move(value);
    Q_EMIT recentChanged();
}

void Tracker::setProjects(QList<Project> value) {
    if (m_projects == value)
        return;
    m_projects = std::move(value);
    Q_EMIT projectsChanged();
}

void Tracker::setProjectIndex(ProjectIndex value) {
    // Not compared: every assignment notifies.
    m_projectIndex = std::move(value);
    Q_EMIT projectIndexChanged();
}

void Tracker::setLastProject(std::optional<Project> value) {
    if (m_lastProject == value)
        return;
    m_lastProject = std::move(value);
    Q_EMIT lastProjectChanged();
}

void Tracker::setLoadError(std::optional<QString> value) {
    if (m_loadError == value)
        return;
    m_loadError = std::move(value);
    Q_EMIT loadErrorChanged();
}

void Tracker::setNow(Instant value) {
    if (m_now == value)
        return;
    m_now = value;
    Q_EMIT nowChanged();
}

} // namespace vok
