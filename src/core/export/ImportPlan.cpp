#include "export/ImportPlan.h"

#include "model/TaskList.h"
#include "store/EntryStore.h"
#include "support/TextFolding.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>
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
    return entries.seconds(Clock::now());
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

    const PackedEntries& sessions = archive.entries;
    if (sessions.isEmpty())
        return plan;

    // Positions of the sessions in start order, and the place of each in that order.
    const auto n = std::uint32_t(sessions.size());
    std::vector<std::uint32_t> byStart(n);
    std::iota(byStart.begin(), byStart.end(), 0u);
    std::stable_sort(byStart.begin(), byStart.end(), [&](std::uint32_t a, std::uint32_t b) {
        return sessions.startedAt(a) < sessions.startedAt(b);
    });
    std::vector<std::uint32_t> place(n);
    for (std::uint32_t k = 0; k < n; ++k)
        place[byStart[k]] = k;

    Instant latest = -std::numeric_limits<double>::infinity();
    for (std::uint32_t i = 0; i < n; ++i)
        latest = std::max(latest, sessions.endedAt(i).value_or(sessions.startedAt(i)));
    const QList<TimeEntry> window =
        store.entries(sessions.startedAt(byStart.front()) - 86400, latest + 1);
    QList<QString> ids;
    ids.reserve(qsizetype(n));
    for (std::uint32_t i = 0; i < n; ++i)
        ids.append(sessions.id(i));
    // Only the archive's ids are looked up: the books may hold a million.
    const QSet<QString> known = store.storedIds(ids);
    const LocalSpans spans(window);

    // A session is already here when its id is stored, or when an earlier finished session
    // of the archive (in start order) brings that id in; an open one before that is never
    // saved. Sessions with one id are found side by side in id order, without a set of all
    // the archive's ids.
    enum Fate : std::uint8_t { brought, here, left };
    std::vector<Fate> fate(n, brought);
    {
        std::vector<std::uint32_t> byId(byStart);
        std::stable_sort(byId.begin(), byId.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return sessions.idLess(a, b); });
        for (std::size_t from = 0; from < byId.size();) {
            std::size_t to = from + 1;
            while (to < byId.size() && sessions.sameId(byId[from], byId[to]))
                ++to;
            const bool stored = known.contains(sessions.id(byId[from]));
            bool bringing = false; // an earlier session of this id brings it in
            for (std::size_t k = from; k < to; ++k) {
                const std::uint32_t i = byId[k];
                if (stored || bringing)
                    fate[i] = here;
                else if (sessions.isOpen(i))
                    fate[i] = left;
                else
                    bringing = true;
            }
            from = to;
        }
    }

    std::vector<std::uint32_t> fresh;
    std::vector<std::uint32_t> alreadyHere;
    for (const std::uint32_t i : byStart) {
        if (fate[i] == here) {
            alreadyHere.push_back(i);
            continue;
        }
        // An open session is never saved: it would become a timer started long ago.
        if (fate[i] == left)
            continue;
        QList<TimeEntry> overlaps = spans.overlapping(sessions.startedAt(i), *sessions.endedAt(i));
        if (overlaps.isEmpty())
            fresh.push_back(i);
        else
            plan.clashes.append(Clash{sessions.at(i), std::move(overlaps)});
    }
    plan.newEntries.entries = sessions.picked(fresh);
    plan.alreadyHere.entries = sessions.picked(alreadyHere);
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

    // The new sessions, and the clashing ones when chosen, in that order. The plan's sessions
    // are made one at a time from the archive's storage, never all at once.
    const auto forEachToSave = [&](const auto& take) {
        for (const TimeEntry& entry : plan.newEntries.entries)
            take(entry);
        if (choices.includeClashes)
            for (const Clash& clash : plan.clashes)
                take(clash.incoming);
    };

    result.skipped = plan.alreadyHere.count() + (choices.includeClashes ? 0 : plan.clashes.size());
    // Open sessions of the archive that the plan left out of every group. Counted, not
    // matched by id: an open session may share its id with one that is in a group.
    const auto openIn = [](const PackedEntries& entries) {
        qsizetype open = 0;
        for (qsizetype i = 0; i < entries.size(); ++i)
            open += entries.isOpen(i) ? 1 : 0;
        return open;
    };
    qsizetype leftOut = openIn(archive.entries);
    leftOut -= openIn(plan.alreadyHere.entries);
    leftOut -= openIn(plan.newEntries.entries);
    leftOut -= std::count_if(plan.clashes.begin(), plan.clashes.end(),
                             [&](const Clash& clash) { return !clash.incoming.endedAt; });
    result.skipped += std::max<qsizetype>(leftOut, 0) + plan.unreadableEntries;

    // The plan may be older than the store: a stored row is never saved over, which the store
    // holds to as it inserts. Sessions go in many to a statement, a bounded batch at a time,
    // so the plan's sessions are never all copied at once.
    constexpr qsizetype batchSize = 4096;
    QList<TimeEntry> copies;
    copies.reserve(batchSize);
    const Instant now = Clock::now();
    const auto insertCopies = [&] {
        QSet<QString> inserted = store.insertNew(copies);
        for (const TimeEntry& copy : std::as_const(copies)) {
            // Of two sessions with one id, only the first went in.
            if (!inserted.remove(copy.id)) {
                ++result.skipped;
                continue;
            }
            ++result.entries;
            result.seconds += copy.duration(now);
        }
        copies.clear();
    };
    forEachToSave([&](const TimeEntry& entry) {
        if (!entry.endedAt) {
            ++result.skipped;
            return;
        }
        TimeEntry copy = entry;
        if (machineName && !machineName->isEmpty())
            copy.machineName = *machineName;
        copy.uploadedAt.reset();
        copies.append(std::move(copy));
        if (copies.size() >= batchSize)
            insertCopies();
    });
    if (!copies.isEmpty())
        insertCopies();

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
