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
    const Instant now = Clock::now();
    QList<TimeEntry> days;
    try {
        days = readSplitParts();
    } catch (const std::exception& error) {
        fail(error);
        return StopResult::nothing();
    }
    // Ended before the midnight pass came round, it is cut at each midnight like any other.
    const qsizetype stored = days.size(); // the days before these are in the store as they are
    TimeEntry ended = *m_current;
    while (std::optional<DaySplit::Parts> parts = DaySplit::split(ended, now, calendar())) {
        days.append(std::move(parts->closed));
        ended = std::move(parts->next);
    }
    ended.stop(now);
    days.append(std::move(ended));

    // Under a minute counts the session as a whole: a day cut off at midnight is never thrown
    // away for its own length, and a short session leaves none of its days behind.
    double whole = 0;
    for (const TimeEntry& day : std::as_const(days))
        whole += day.duration(now);
    const bool tooShort = whole < TimeEntry::minimumRecorded;
    // A day paused from end to end is not written, or goes when it was: among them the day a
    // session paused before a midnight and stopped after it was carried into.
    QList<TimeEntry> kept;
    for (const TimeEntry& day : std::as_const(days))
        if (!DaySplit::holdsNoWork(day))
            kept.append(day);
    const QString currentId = m_current->id;
    try {
        m_store->transaction([&] {
            for (qsizetype i = 0; i < stored; ++i)
                if (tooShort || DaySplit::holdsNoWork(days[i]))
                    removePart(days[i]);
            bool currentWritten = false;
            for (qsizetype i = stored; !tooShort && i < days.size(); ++i) {
                if (DaySplit::holdsNoWork(days[i]))
                    continue;
                m_store->save(days[i]);
                currentWritten = currentWritten || days[i].id == currentId;
            }
            if (!currentWritten)
                m_store->purge(currentId);
            m_store->untieSessionParts(currentId);
        });
    } catch (const std::exception& error) {
        fail(error);
        return StopResult::nothing();
    }
    setCurrent(std::nullopt);
    reload();
    if (tooShort || kept.isEmpty()) {
        ended = days.takeLast();
        return StopResult::makeTooShort(std::move(ended), std::move(days));
    }
    ended = kept.takeLast();
    return StopResult::makeLogged(std::move(ended), std::move(kept));
}

void Tracker::removePart(const TimeEntry& day) {
    // One handed in is deleted, so that its timesheet drops it.
    if (day.uploadedAt)
        m_store->deleteEntry(day.id);
    else
        m_store->purge(day.id);
}

bool Tracker::cutAtMidnights() {
    while (m_current && DaySplit::split(*m_current, Clock::now(), calendar())) {
        if (!splitAtMidnight(Clock::now()))
            return false;
    }
    return true;
}

bool Tracker::pause(Instant at) {
    if (!m_current || !m_current->isTicking())
        return true;
    if (!cutAtMidnights())
        return false;
    TimeEntry entry = *m_current;
    entry.pause(std::max(at, entry.startedAt));
    if (at >= entry.startedAt)
        return persistCurrent(entry);
    // Away since before midnight: the split wrote that time down as work on the closed days.
    QList<TimeEntry> days;
    try {
        days = readSplitParts();
    } catch (const std::exception& error) {
        fail(error);
        return false;
    }
    return saveShortened(entry,
                         shortenSplitDays(days, at, std::numeric_limits<Instant>::infinity()));
}

bool Tracker::takeOff(Instant from, double seconds) {
    if (!m_current)
        return true;
    if (!cutAtMidnights())
        return false;
    QList<TimeEntry> days;
    try {
        days = readSplitParts();
    } catch (const std::exception& error) {
        fail(error);
        return false;
    }
    const SplitDaysShortened shortened = shortenSplitDays(days, from, from + seconds);
    TimeEntry entry = *m_current;
    entry.pausedSeconds += std::max(0.0, seconds - shortened.seconds);
    return saveShortened(entry, shortened);
}

Tracker::SplitDaysShortened Tracker::shortenSplitDays(const QList<TimeEntry>& days, Instant from,
                                                      Instant to) const {
    const Instant now = Clock::now();
    SplitDaysShortened result;
    for (const TimeEntry& day : days) {
        if (!day.endedAt)
            continue;
        const double away = std::min(*day.endedAt, to) - std::max(from, day.startedAt);
        if (away <= 0)
            continue;
        result.seconds += away;
        // Kept however little is left: whether the session is long enough to keep is
        // settled for all its days together when it stops. Only a day left with no time
        // worked at all goes.
        TimeEntry less = day;
        less.pausedSeconds += away;
        less.updatedAt = now;
        less.uploadedAt.reset(); // its timesheet is handed in again
        if (DaySplit::holdsNoWork(less))
            result.emptied.append(day);
        else
            result.shortened.append(less);
    }
    return result;
}

bool Tracker::saveShortened(const TimeEntry& entry, const SplitDaysShortened& days) {
    if (days.shortened.isEmpty() && days.emptied.isEmpty())
        return persistCurrent(entry);
    try {
        m_store->transaction([&] {
            for (const TimeEntry& day : days.shortened)
                m_store->save(day);
            for (const TimeEntry& day : days.emptied)
                removePart(day);
            m_store->save(entry);
        });
    } catch (const std::exception& error) {
        fail(error);
        return false;
    }
    setCurrent(entry);
    reload();
    return true;
}

bool Tracker::resume() {
    if (!m_current || !m_current->isPaused())
        return true;
    if (!cutAtMidnights())
        return false;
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
        // Both parts and their ties or none: a half-written split would lose or double the
        // evening.
        m_store->transaction([&] {
            QStringList days;
            for (const TimeEntry& day : m_store->sessionParts(parts->closed.id))
                days.append(day.id);
            if (DaySplit::holdsNoWork(parts->closed)) {
                removePart(parts->closed);
            } else {
                m_store->save(parts->closed);
                days.append(parts->closed.id);
            }
            m_store->save(parts->next);
            m_store->tieSessionParts(parts->next.id, days);
            m_store->untieSessionParts(parts->closed.id);
        });
    } catch (const std::exception& error) {
        fail(error);
        return std::nullopt;
    }
    setCurrent(parts->next);
    reload();
    return parts->closed;
}

QList<TimeEntry> Tracker::splitParts() const {
    try {
        return readSplitParts();
    } catch (const std::exception&) {
        return {};
    }
}

QList<TimeEntry> Tracker::readSplitParts() const {
    return m_current ? m_store->sessionParts(m_current->id) : QList<TimeEntry>();
}

double Tracker::wholeDuration(Instant now) const {
    if (!m_current)
        return 0;
    double seconds = m_current->duration(now);
    for (const TimeEntry& part : splitParts())
        seconds += part.duration(now);
    return seconds;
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
