#include "export/ImportPlan.h"

#include "model/TaskList.h"
#include "store/EntryStore.h"
#include "support/TextFolding.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <vector>

namespace vok {

namespace {

// The finished local sessions of the window, searchable by overlap. A max-tree over their
// ends (in start order) finds every overlap of a span in time proportional to the answer.
class LocalSpans {
public:
    explicit LocalSpans(const QList<TimeEntry>& window)
        : m_window(window) {
        for (qsizetype i = 0; i < window.size(); ++i)
            if (window[i].endedAt)
                m_order.push_back(i);
        std::stable_sort(m_order.begin(), m_order.end(), [&](qsizetype a, qsizetype b) {
            return window[a].startedAt < window[b].startedAt;
        });
        m_starts.reserve(m_order.size());
        for (const qsizetype i : m_order)
            m_starts.push_back(window[i].startedAt);
        m_leaves = 1;
        while (m_leaves < m_order.size())
            m_leaves *= 2;
        m_maxEnd.assign(2 * m_leaves, -std::numeric_limits<double>::infinity());
        for (size_t k = 0; k < m_order.size(); ++k)
            m_maxEnd[m_leaves + k] = *window[m_order[k]].endedAt;
        for (size_t node = m_leaves - 1; node >= 1; --node)
            m_maxEnd[node] = std::max(m_maxEnd[2 * node], m_maxEnd[2 * node + 1]);
    }

    // Local sessions that start before `end` and end after `start`, in the window's order.
    QList<TimeEntry> overlapping(Instant start, Instant end) const {
        const size_t count =
            std::lower_bound(m_starts.begin(), m_starts.end(), end) - m_starts.begin();
        std::vector<qsizetype> found;
        if (count > 0)
            collect(1, 0, m_leaves, count, start, found);
        std::sort(found.begin(), found.end());
        QList<TimeEntry> result;
        result.reserve(found.size());
        for (const qsizetype i : found)
            result.append(m_window[i]);
        return result;
    }

private:
    // Window indices of leaves below `node` (covering [lo, hi)) before `count` whose end lies
    // after `start`.
    void collect(size_t node, size_t lo, size_t hi, size_t count, Instant start,
                 std::vector<qsizetype>& found) const {
        if (lo >= count || !(m_maxEnd[node] > start))
            return;
        if (hi - lo == 1) {
            found.push_back(m_order[lo]);
            return;
        }
        const size_t mid = (lo + hi) / 2;
        collect(2 * node, lo, mid, count, start, found);
        collect(2 * node + 1, mid, hi, count, start, found);
    }

    const QList<TimeEntry>& m_window;
    std::vector<qsizetype> m_order; // window indices of finished sessions by start
    std::vector<Instant> m_starts;
    size_t m_leaves = 1;
    std::vector<Instant> m_maxEnd;
};

} // namespace

double ImportPlan::EntryGroup::seconds() const {
    const Instant now = Clock::now();
    double total = 0;
    for (const TimeEntry& entry : entries)
        total += entry.duration(now);
    return total;
}

bool ImportPlan::isEmpty() const {
    return newEntries.isEmpty() && clashes.isEmpty() && newProjects.isEmpty() &&
           differences.isEmpty();
}

ImportPlan ImportPlan::make(const HoursArchive& archive, EntryStore& store) {
    ImportPlan plan;
    plan.unreadableEntries = archive.unreadableEntries;

    // Projects by number; of two local projects with the same number the later one counts.
    // Keys are in one canonical form, so a number typed with combining marks still matches.
    const auto key = [](const QString& serial) {
        return canonicalForm(Project::normalizedNumber(serial));
    };
    QHash<QString, Project> local;
    for (const Project& project : store.projects(true))
        local.insert(key(project.serial), project);
    for (const Project& incoming : archive.projects) {
        if (incoming.serial.isEmpty())
            continue;
        const auto here = local.constFind(key(incoming.serial));
        if (here == local.cend())
            plan.newProjects.append(incoming);
        else if (canonicallyEqual(incoming.name, here->name) &&
                 canonicallyEqual(incoming.clientName, here->clientName))
            ++plan.sameProjects;
        else
            plan.differences.append(ProjectDifference{incoming, *here});
    }

    if (archive.entries.isEmpty())
        return plan;

    std::vector<const TimeEntry*> incoming;
    incoming.reserve(archive.entries.size());
    for (const TimeEntry& entry : archive.entries)
        incoming.push_back(&entry);
    std::stable_sort(incoming.begin(), incoming.end(), [](const TimeEntry* a, const TimeEntry* b) {
        return a->startedAt < b->startedAt;
    });

    Instant latest = -std::numeric_limits<double>::infinity();
    for (const TimeEntry* entry : incoming)
        latest = std::max(latest, entry->endedAt.value_or(entry->startedAt));
    const QList<TimeEntry> window = store.entries(incoming.front()->startedAt - 86400, latest + 1);
    QList<QString> ids;
    ids.reserve(qsizetype(incoming.size()));
    for (const TimeEntry* entry : incoming)
        ids.append(entry->id);
    // Only the archive's ids are looked up: the books may hold a million.
    QSet<QString> known = store.storedIds(ids);
    const LocalSpans spans(window);

    for (const TimeEntry* entry : incoming) {
        if (known.contains(entry->id)) {
            plan.alreadyHere.entries.append(*entry);
            continue;
        }
        if (!entry->endedAt)
            continue; // never saved: it would become a timer started long ago
        // A second session with the same id would only overwrite the first.
        known.insert(entry->id);
        QList<TimeEntry> overlaps = spans.overlapping(entry->startedAt, *entry->endedAt);
        if (overlaps.isEmpty())
            plan.newEntries.entries.append(*entry);
        else
            plan.clashes.append(Clash{*entry, std::move(overlaps)});
    }
    return plan;
}

namespace {

ImportPlan::Result applyInOneGo(const ImportPlan& plan, const HoursArchive& archive,
                                EntryStore& store, const ImportPlan::Choices& choices,
                                const std::optional<QString>& machineName) {
    using Result = ImportPlan::Result;
    using Clash = ImportPlan::Clash;
    using ProjectDifference = ImportPlan::ProjectDifference;
    Result result;

    for (const Project& project : plan.newProjects)
        store.addManualProject(project);
    result.projects = plan.newProjects.size();

    if (choices.useIncomingProjectNames) {
        for (const ProjectDifference& difference : plan.differences)
            store.updateProject(difference.existing.serial, difference.incoming.name,
                                difference.incoming.clientName, difference.existing.serial);
        result.renamedProjects = plan.differences.size();
    }

    QList<const TimeEntry*> toSave;
    toSave.reserve(plan.newEntries.count() + plan.clashes.size());
    for (const TimeEntry& entry : plan.newEntries.entries)
        toSave.append(&entry);
    if (choices.includeClashes)
        for (const Clash& clash : plan.clashes)
            toSave.append(&clash.incoming);

    result.skipped = plan.alreadyHere.count() + (choices.includeClashes ? 0 : plan.clashes.size());
    // Open sessions of the archive that the plan left out of every group. Counted, not
    // matched by id: an open session may share its id with one that is in a group.
    const auto open = [](const TimeEntry& entry) { return !entry.endedAt; };
    qsizetype leftOut = std::count_if(archive.entries.begin(), archive.entries.end(), open);
    leftOut -=
        std::count_if(plan.alreadyHere.entries.begin(), plan.alreadyHere.entries.end(), open);
    leftOut -= std::count_if(plan.newEntries.entries.begin(), plan.newEntries.entries.end(), open);
    leftOut -= std::count_if(plan.clashes.begin(), plan.clashes.end(),
                             [&](const Clash& clash) { return open(clash.incoming); });
    result.skipped += std::max<qsizetype>(leftOut, 0) + plan.unreadableEntries;

    QList<TimeEntry> copies;
    copies.reserve(toSave.size());
    for (const TimeEntry* entry : toSave) {
        if (!entry->endedAt) {
            ++result.skipped;
            continue;
        }
        TimeEntry copy = *entry;
        if (machineName && !machineName->isEmpty())
            copy.machineName = *machineName;
        copy.uploadedAt.reset();
        copies.append(std::move(copy));
    }
    // The plan may be older than the store: a stored row is never saved over, which the store
    // holds to as it inserts.
    QSet<QString> inserted = store.insertNew(copies);
    const Instant now = Clock::now();
    for (const TimeEntry& copy : std::as_const(copies)) {
        // Of two sessions with one id, only the first went in.
        if (!inserted.remove(copy.id)) {
            ++result.skipped;
            continue;
        }
        ++result.entries;
        result.seconds += copy.duration(now);
    }

    if (choices.includeTasks && archive.tasks) {
        const TaskList here = store.taskList();
        if (archive.tasks->updatedAt() > here.updatedAt())
            store.saveTaskList(*archive.tasks);
    }
    return result;
}

} // namespace

ImportPlan::Result ImportPlan::apply(const ImportPlan& plan, const HoursArchive& archive,
                                     EntryStore& store, const Choices& choices,
                                     const std::optional<QString>& machineName) {
    Result result;
    // One transaction: a failure or a kill midway adds nothing, and the sessions cost one
    // commit together instead of one each.
    store.transaction([&] { result = applyInOneGo(plan, archive, store, choices, machineName); });
    return result;
}

} // namespace vok
