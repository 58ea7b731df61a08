// The panel's picker: what is armed, the list it offers and the figures beside it.
#include "app/model/AppModel.h"

#include "support/Calendar.h"
#include "support/TextFolding.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace vok {

// Walks the tracker's list from the front, so the first project with this number wins;
// std::nullopt means the tracker does not list it, not that nobody holds it.
std::optional<Project> AppModel::project(const QString& serial) const {
    for (const Project& project : m_tracker->projects()) {
        if (project.serial == serial)
            return project;
    }
    return std::nullopt;
}

// A filter of nothing but blanks comes back empty, and the picker then behaves as if nothing was
// typed.
QString AppModel::pickerQuery() const {
    return trimmedBlanks(m_projectFilter);
}

// A negative limit lifts the cap. The limit counts numbered projects only: with limit 2 and recent
// sessions on A, on no number and on B, all three are taken before full() turns true, and
// pickerProjects() drops the numberless one and still has two.
QList<Project> AppModel::recentlyUsedProjects(qsizetype limit) const {
    // The picker wants only the first few numbered ones: stop there rather than walk every
    // project of a large administration at each keystroke.
    qsizetype numbered = 0;
    const auto full = [&] { return limit >= 0 && numbered >= limit; };

    // The recently started numbers, newest first, each once.
    QList<const TimeEntry*> started;
    QSet<QString> seen;
    for (const TimeEntry& entry : m_tracker->recent()) {
        if (full())
            break;
        if (entry.isInternal || seen.contains(entry.projectSerial))
            continue;
        // Sessions without a number share the empty key, so they take one place at most.
        seen.insert(entry.projectSerial);
        started.append(&entry);
        numbered += !entry.projectSerial.isEmpty();
    }

    // Their projects, found in one pass over the list (the first of a number wins).
    const QList<Project>& projects = m_tracker->projects();
    // The numbers in started are distinct, so each maps to exactly one position, and found lines
    // up with started index by index.
    QHash<QString, qsizetype> wanted;
    for (qsizetype i = started.size() - 1; i >= 0; --i)
        wanted.insert(started[i]->projectSerial, i);
    QList<const Project*> found(started.size(), nullptr);
    // Reaching zero ends the scan early; one number that is no longer listed keeps it above zero
    // and the whole list is walked.
    qsizetype missing = started.size();
    for (const Project& project : projects) {
        if (missing == 0)
            break;
        const auto hit = wanted.constFind(project.serial);
        if (hit != wanted.cend() && !found[*hit]) {
            found[*hit] = &project;
            --missing;
        }
    }

    QList<Project> result;
    result.reserve(started.size());
    const Instant now = Clock::now();
    for (qsizetype i = 0; i < started.size(); ++i) {
        // A project archived or removed since is still offered, as its last session knew it.
        result.append(found[i] ? *found[i] : started[i]->project(now));
    }
    // Fills up in list order. Both seen and numbered carry over from the sessions: with a limit of
    // 8 and three numbered ones already taken, five more fit and none appears twice.
    for (const Project& project : projects) {
        if (full())
            break;
        if (seen.contains(project.serial))
            continue;
        seen.insert(project.serial);
        numbered += !project.serial.isEmpty();
        result.append(project);
    }
    return result;
}

QList<Project> AppModel::pickerProjects() const {
    QList<Project> result;
    const QString query = pickerQuery();
    if (!query.isEmpty())
        result = m_tracker->projectIndex().matching(query, pickerMatchLimit);
    else
        result = recentlyUsedProjects(pickerRecentLimit);
    result.removeIf([](const Project& project) { return project.serial.isEmpty(); });
    return result;
}

// True only when the unfiltered list leaves projects out; a typed query answers false whatever it
// matches.
bool AppModel::isShowingRecentProjects() const {
    if (!pickerQuery().isEmpty())
        return false;
    const qsizetype projects = m_tracker->projects().size();
    // The recent list never holds more than pickerRecentLimit, so past that it leaves some out.
    if (projects > pickerRecentLimit)
        return true;
    return std::min(pickerRecentLimit, recentlyUsedProjects().size()) < projects;
}

bool AppModel::pickerIsTruncated() const {
    if (pickerQuery().isEmpty())
        return false;
    // A list filled to the limit exactly counts as cut off, also when there was no further match.
    return pickerProjects().size() == pickerMatchLimit;
}

// A toggle: arming the armed project again disarms it and leaves the internal work as it was.
// Arming another one drops the internal work, as armInternal() drops the project.
void AppModel::arm(const Project& project) {
    if (m_armedProject && m_armedProject->serial == project.serial) {
        setArmedProject(std::nullopt);
        return;
    }
    setArmedProject(project);
    setArmedInternal(std::nullopt);
}

void AppModel::armInternal(const QString& description) {
    const QString text = trimmed(description);
    if (text.isEmpty())
        return;
    setArmedInternal(text);
    setArmedProject(std::nullopt);
}

void AppModel::moveArm(int offset) {
    const QList<Project> list = pickerProjects();
    if (list.isEmpty())
        return;
    const qsizetype count = list.size();
    if (m_armedProject) {
        for (qsizetype i = 0; i < count; ++i) {
            // With 5 projects, -1 from index 0 gives -1, then 4, the last one; 12 from index 3 is
            // reduced to 2 and lands on index 0.
            if (list[i].serial == m_armedProject->serial) {
                // Wraps both ways; the offset is reduced first so a large one cannot go negative.
                const qsizetype next = ((i + offset % count) % count + count) % count;
                setArmedProject(list[next]);
                return;
            }
        }
    }
    // Nothing armed, or the armed project is filtered out of the list: a step forward enters at
    // the top, any other at the bottom.
    setArmedProject(offset < 1 ? list.last() : list.first());
}

void AppModel::armFirstMatch() {
    if (pickerQuery().isEmpty())
        return;
    const QList<Project> list = pickerProjects();
    // A query without matches disarms, so a project the list no longer shows does not stay armed.
    setArmedProject(list.isEmpty() ? std::nullopt : std::optional<Project>(list.first()));
}

void AppModel::followArmedProject() {
    const QList<Project> listed = m_tracker->projects();
    // Swapped before the early return, so the remembered list keeps up while nothing is armed.
    const QList<Project> before = std::exchange(m_listedProjects, listed);
    if (!m_armedProject)
        return;
    const auto find = [](const QList<Project>& projects, const QString& serial) {
        const auto it = std::find_if(projects.cbegin(), projects.cend(),
                                     [&](const Project& p) { return p.serial == serial; });
        return it == projects.cend() ? std::nullopt : std::optional<Project>(*it);
    };
    QString serial = m_armedProject->serial;
    // updateProject() leaves the old and new number here during its reload; without the pair a
    // renumbered project would look removed.
    if (m_renumbering && m_renumbering->first == serial)
        serial = m_renumbering->second;
    // Found again, it is armed anew with its fresh details. It is disarmed only if the previous
    // list had it: a project offered from its last session alone was never listed and stays armed.
    if (const std::optional<Project> now = find(listed, serial))
        setArmedProject(now);
    else if (find(before, m_armedProject->serial))
        setArmedProject(std::nullopt);
}

bool AppModel::hasArmedWork() const {
    return m_armedProject || m_armedInternal;
}

int AppModel::sessionsToday() const {
    const Instant dayStart = Calendar::current().startOfDay(m_tracker->now());
    int count = 0;
    // A session that began before midnight belongs to yesterday, even if it ran on into today.
    for (const TimeEntry& entry : m_tracker->recent())
        count += entry.startedAt >= dayStart && !entry.deletedAt;
    return count;
}

bool AppModel::runningTooLong() const {
    // Anything below 1 turns the warning off. A setting of 8 warns past 28,800 seconds, not at
    // exactly that.
    const qint64 hours = m_settings->longRunningWarningHours();
    if (hours < 1)
        return false;
    return m_tracker->elapsed() > double(hours) * 3600;
}

} // namespace vok
