/*
 * Decides which projects a list shows and in what order, and words the texts around it.
 * setProjects and setUsage take in the data and drop what was derived from it; the const methods
 * work out keys, ranks, counts and orders when first asked and keep them. shownRows ties these
 * together: it sorts, filters, and narrows earlier answers as a search grows. Rows are positions
 * in m_projects, so they mean nothing after the next setProjects. Since const methods fill the
 * caches without a lock, calls must not come from several threads at once.
 */
#include "app/views/settings/ProjectListing.h"

#include "app/views/components/ProjectBadge.h"
#include "model/DurationText.h"
#include "model/ProjectIndex.h"
#include "model/Search.h"
#include "support/DateText.h"
#include "support/TextFolding.h"

#include <QLocale>

#include <QHash>

#include <algorithm>
#include <numeric>

namespace vok {

// The last filter breaks out to the return below, so each path gives a text. Without a default,
// the compiler can warn when a new filter is not handled here.
QString ProjectListing::label(Filter filter) {
    switch (filter) {
    case Filter::active:
        return QStringLiteral("Active");
    case Filter::archived:
        return QStringLiteral("Archived");
    case Filter::unused:
        break;
    }
    return QStringLiteral("Never used");
}

QString ProjectListing::label(Sort sort) {
    switch (sort) {
    case Sort::recent:
        return QStringLiteral("Last tracked");
    case Sort::mostTracked:
        return QStringLiteral("Most hours");
    case Sort::number:
        return QStringLiteral("Number");
    case Sort::client:
        return QStringLiteral("Client");
    case Sort::name:
        break;
    }
    return QStringLiteral("Project name");
}

// `folded` may cover other projects than these: keys() takes from it what still matches. The usage
// stays, since it is looked up by serial and not by position.
void ProjectListing::setProjects(QList<Project> projects, ProjectIndex folded) {
    m_projects = std::move(projects);
    m_folded = std::move(folded);
    // Folded at the first search: opening the screen does not wait for it.
    m_keys.clear();
    m_numberLengths.clear();
    m_ranks = {};
    // The order and the answers hold positions in the old list, which could lie past the end of
    // the new one.
    m_order.reset();
    m_counts.reset();
    m_answers.clear();
}

void ProjectListing::setUsageNotCounted() {
    // Comes first because setUsage sets m_counted; the other way round the flag would end up true.
    setUsage({});
    m_counted = false;
}

void ProjectListing::setUsage(QHash<QString, ProjectUsage> usage) {
    m_counted = true;
    m_usage = std::move(usage);
    // The order, the counts and the answers can depend on usage. Keys, ranks and number lengths
    // come from the projects' own texts and are kept.
    m_order.reset();
    m_counts.reset();
    m_answers.clear();
}

// Keeps "not counted" apart from "no sessions": a counted project without an entry gets a default
// ProjectUsage.
ProjectUsage ProjectListing::usageOf(const Project& project) const {
    if (!m_counted)
        return {.counted = false};
    return m_usage.value(project.serial);
}

// The filters overlap: an archived project without sessions is held by both archived and unused.
bool ProjectListing::holds(Filter filter, const Project& project) const {
    switch (filter) {
    case Filter::active:
        return project.isActive;
    case Filter::archived:
        return !project.isActive;
    case Filter::unused:
        break;
    }
    // Without counts nothing is called unused; otherwise the empty table would make it hold all
    // projects.
    if (!m_counted)
        return false;
    const auto found = m_usage.constFind(project.serial);
    // No entry and an entry with zero sessions mean the same here.
    return found == m_usage.cend() || found->sessions == 0;
}

const QStringList& ProjectListing::keys() const {
    // Equal sizes mark the keys as filled, as setProjects clears them. An empty list needs no
    // filling.
    if (m_keys.size() == m_projects.size())
        return m_keys;
    QHash<QString, qsizetype> known;
    known.reserve(m_folded.count());
    for (qsizetype i = 0; i < m_folded.count(); ++i)
        known.insert(m_folded.projects()[i].serial, i);
    // Folding is the costly part: only the projects the index lacks, or holds with other
    // texts, are folded here.
    QStringList keys(m_projects.size());
    // `unknown` and `where` run in parallel: unknown[k] was taken from position where[k] of
    // m_projects.
    QList<Project> unknown;
    std::vector<qsizetype> where;
    for (qsizetype i = 0; i < m_projects.size(); ++i) {
        const Project& project = m_projects[i];
        const auto found = known.constFind(project.serial);
        if (found != known.cend()) {
            const Project& held = m_folded.projects()[*found];
            // The serial already agrees through the lookup, so the name and the client are what is
            // left to compare. A renamed project is folded again rather than found under its old
            // name.
            if (held.name == project.name && held.clientName == project.clientName) {
                keys[i] = m_folded.keys()[*found];
                continue;
            }
        }
        unknown.append(project);
        where.push_back(i);
    }
    // Relies on ProjectIndex keeping the order it is given. If just the second of three projects
    // is known, `where` is {0, 2}, and the new keys 0 and 1 go to positions 0 and 2.
    const ProjectIndex folded(std::move(unknown));
    for (std::size_t k = 0; k < where.size(); ++k)
        keys[where[k]] = folded.keys()[qsizetype(k)];
    m_keys = std::move(keys);
    return m_keys;
}

// Goes through the projects once and keeps a flag for each row besides the totals, so that the
// unused filter needs no further lookup by serial. Stays in force until the projects or the usage
// are set again.
const ProjectListing::Counts& ProjectListing::counts() const {
    if (m_counts)
        return *m_counts;
    Counts counts;
    counts.isNever.resize(std::size_t(m_projects.size()));
    for (qsizetype i = 0; i < m_projects.size(); ++i) {
        const Project& project = m_projects[i];
        const bool never = holds(Filter::unused, project);
        counts.isNever[std::size_t(i)] = never;
        // A bool adds 0 or 1.
        counts.active += project.isActive;
        counts.never += never;
    }
    m_counts = std::move(counts);
    return *m_counts;
}

// Gives the same answer as holds, but takes unused from the flags in counts(). The index is not
// checked and must be a row of the current list.
bool ProjectListing::holdsAt(Filter filter, int index) const {
    if (filter == Filter::unused)
        return counts().isNever[std::size_t(index)];
    return holds(filter, m_projects[index]);
}

// Turns a text of each project into its place in the standard order, so that sorting compares
// numbers instead of texts. `which` is 0 for the name, 1 for the client and 2 for the displayed
// number, and also picks the cache slot. Clients "Bo", "Al", "Bo" give the ranks 1, 0, 1.
const std::vector<int>& ProjectListing::ranks(int which) const {
    std::optional<std::vector<int>>& cached = m_ranks[std::size_t(which)];
    if (cached)
        return *cached;
    QStringList texts;
    texts.reserve(m_projects.size());
    for (const Project& project : m_projects)
        texts.append(which == 0   ? project.name
                     : which == 1 ? project.clientName
                                  : project.displaySerial());
    // Only the distinct texts are put in order: many projects share a client.
    QHash<QString, int> distinct;
    QStringList unique;
    for (const QString& text : std::as_const(texts)) {
        if (!distinct.contains(text)) {
            // The 0 merely marks the text as seen; its rank is filled in after the sorting.
            distinct.insert(text, 0);
            unique.append(text);
        }
    }
    unique = StandardOrder().sorted(std::move(unique));
    // The standard order is total: only identical texts share a rank.
    for (qsizetype i = 0; i < unique.size(); ++i)
        distinct[unique[i]] = int(i);
    std::vector<int> rank(std::size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i)
        rank[std::size_t(i)] = distinct.value(texts[i]);
    cached = std::move(rank);
    return *cached;
}

// Returns the positions of all projects, unfiltered, in the asked order. Most orders fall back on
// the name for ties, and what is still equal keeps its place in the list because the sort is
// stable.
std::vector<int> ProjectListing::sortedIndices(Sort sort) const {
    std::vector<int> order(std::size_t(m_projects.size()));
    std::iota(order.begin(), order.end(), 0);
    const std::vector<int>& names = ranks(0);
    switch (sort) {
    // Newest first, then the projects without a last time, by name. The times are fetched
    // beforehand because the comparison runs many times per project.
    case Sort::recent: {
        std::vector<std::optional<Instant>> last(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            last[i] = usageOf(m_projects[qsizetype(i)]).lastTracked;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const auto& la = last[std::size_t(a)];
            const auto& lb = last[std::size_t(b)];
            if (la && lb && *la != *lb)
                return *la > *lb;
            if (la.has_value() != lb.has_value())
                return la.has_value();
            return names[std::size_t(a)] < names[std::size_t(b)];
        });
        break;
    }
    // Largest total first. When usage was not counted the totals are all alike, which leaves the
    // order by name.
    case Sort::mostTracked: {
        std::vector<double> total(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            total[i] = usageOf(m_projects[qsizetype(i)]).total;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            if (total[std::size_t(a)] != total[std::size_t(b)])
                return total[std::size_t(a)] > total[std::size_t(b)];
            return names[std::size_t(a)] < names[std::size_t(b)];
        });
        break;
    }
    case Sort::number: {
        const std::vector<int>& numbers = ranks(2);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return numbers[std::size_t(a)] < numbers[std::size_t(b)];
        });
        break;
    }
    case Sort::client: {
        // Fills another slot than the names did, so both references stay good.
        const std::vector<int>& clients = ranks(1);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            if (clients[std::size_t(a)] == clients[std::size_t(b)])
                return names[std::size_t(a)] < names[std::size_t(b)];
            return clients[std::size_t(a)] < clients[std::size_t(b)];
        });
        break;
    }
    case Sort::name:
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return names[std::size_t(a)] < names[std::size_t(b)];
        });
        break;
    }
    return order;
}

QList<Project> ProjectListing::shown(Filter filter, Sort sort, const QString& search) const {
    QList<Project> result;
    for (int index : shownRows(filter, sort, search))
        result.append(m_projects[index]);
    return result;
}

// m_answers is a stack in which each search contains the one below it. Rows are taken in the order
// of their candidates, so an answer narrowed from another is still sorted.
const std::vector<int>& ProjectListing::shownRows(Filter filter, Sort sort,
                                                  const QString& search) const {
    // Another order makes the kept answers useless, as their rows stand in the old one. Another
    // filter, below, does the same to their contents.
    if (!m_order || m_order->first != sort) {
        m_order.emplace(sort, sortedIndices(sort));
        m_answers.clear();
    }
    if (m_answered != filter) {
        m_answered = filter;
        m_answers.clear();
    }
    const QString query = trimmedBlanks(search);
    const Search::Needle needle(query);
    const bool searching = !query.isEmpty();
    // Every key holding a query holds each part of it: an answer to a query that this one
    // contains holds this one's answer.
    while (!m_answers.empty() && !needle.folded.contains(m_answers.back().folded))
        m_answers.pop_back();
    // After "b", "br" and "bro", going back to "br" drops "bro" and returns the kept rows here.
    // Going on to "ba" drops "br" and searches within the rows of "b".
    if (!m_answers.empty() && m_answers.back().folded == needle.folded)
        return m_answers.back().rows;
    const bool narrows = !m_answers.empty();
    // Can refer into m_answers, so nothing may be pushed there until the loop is done. Rows from
    // an earlier answer have passed the filter already and are not tested for it again.
    const std::vector<int>& candidates = narrows ? m_answers.back().rows : m_order->second;
    // Without a search the keys are not read, so m_keys stands in, filled or not, and keys() is
    // not made to fold.
    const QStringList& folded = searching ? keys() : m_keys;
    std::vector<int> rows;
    for (int index : candidates) {
        if (!narrows && !holdsAt(filter, index))
            continue;
        if (searching && !needle.matchesFolded(folded[index]))
            continue;
        rows.push_back(index);
    }
    m_answers.push_back({needle.folded, std::move(rows)});
    // The reference is good until the next call on this listing, which may drop or move the
    // answer. Copy the rows to keep them longer.
    return m_answers.back().rows;
}

QString ProjectListing::segmentTitle(Filter filter) const {
    const Counts& all = counts();
    const qsizetype count = filter == Filter::active     ? all.active
                            : filter == Filter::archived ? m_projects.size() - all.active
                                                         : all.never;
    // A zero is left out, so the unused segment also shows its bare label when sessions were not
    // counted.
    if (count == 0)
        return label(filter);
    return QStringLiteral("%1  %2").arg(label(filter)).arg(count);
}

// With 12 projects, 9 of them active and 2 without sessions: "9 active projects · 3 archived · 2
// never used". The first part stays even at 0, and the never-used ones are also among the active
// or the archived.
QString ProjectListing::summary() const {
    const qsizetype active = counts().active;
    const qsizetype never = counts().never;
    const qsizetype archived = m_projects.size() - active;
    QStringList parts{active == 1 ? QStringLiteral("1 active project")
                                  : QStringLiteral("%1 active projects").arg(active)};
    if (archived > 0)
        parts.append(QStringLiteral("%1 archived").arg(archived));
    if (!m_counted)
        parts.append(QStringLiteral("sessions not counted"));
    else if (never != 0)
        parts.append(QStringLiteral("%1 never used").arg(never));
    return parts.join(QStringLiteral(" · "));
}

ProjectListing::Empty ProjectListing::emptyState(Filter filter, const QString& search) {
    // A search comes before the filter, as the wording for an empty filter would be untrue when
    // the search is what hid the projects.
    if (!search.isEmpty())
        return {QStringLiteral("magnifyingglass"),
                QStringLiteral("Nothing matches “%1”").arg(search),
                QStringLiteral("Search looks at the number, the client and the project name, "
                               "and ignores accents."),
                {}};
    switch (filter) {
    case Filter::active:
        return {QStringLiteral("folder"), QStringLiteral("No projects yet"),
                QStringLiteral("Add one here, or let the studio folder bring them in."),
                QStringLiteral("status-start")};
    case Filter::archived:
        return {QStringLiteral("folder"), QStringLiteral("Nothing archived"),
                QStringLiteral("Archiving puts a finished job out of the picker without losing "
                               "its hours."),
                QStringLiteral("status-home")};
    case Filter::unused:
        break;
    }
    return {QStringLiteral("folder"),
            QStringLiteral("Every project has been used"),
            {},
            QStringLiteral("status-solid")};
}

// Compares the number of characters, not the drawn width. The first of equally long ones wins, and
// an empty list gives nothing; starting at -1 lets even an empty text be chosen.
std::optional<Project> ProjectListing::widestNumber(const QList<Project>& shown) {
    std::optional<Project> widest;
    qsizetype length = -1;
    for (const Project& project : shown) {
        const qsizetype own = ProjectBadge::textOf(project, false).size();
        if (own > length) {
            widest = project;
            length = own;
        }
    }
    return widest;
}

std::optional<Project> ProjectListing::widestNumberOf(const std::vector<int>& rows) const {
    // The lengths are measured for the whole list once and kept until setProjects clears them, so
    // a new search just compares integers.
    if (m_numberLengths.size() != std::size_t(m_projects.size())) {
        m_numberLengths.resize(std::size_t(m_projects.size()));
        for (qsizetype i = 0; i < m_projects.size(); ++i)
            m_numberLengths[std::size_t(i)] =
                int(ProjectBadge::textOf(m_projects[i], false).size());
    }
    // Holds a row and not a length, with -1 for none yet. Lengths 4, 6, 6 choose the second row.
    int widest = -1;
    for (int index : rows) {
        if (widest < 0 ||
            m_numberLengths[std::size_t(index)] > m_numberLengths[std::size_t(widest)])
            widest = index;
    }
    if (widest < 0)
        return std::nullopt;
    return m_projects[widest];
}

QString ProjectListing::deleteMessage(const Project& project) const {
    const ProjectUsage usage = usageOf(project);
    // Tested before the number of sessions, which says nothing when they were not counted.
    if (!usage.counted)
        return QStringLiteral("Its sessions could not be counted; they stay in your history. It "
                              "is removed from your picker only. Anyone else who has it keeps "
                              "it.");
    if (usage.sessions == 0)
        return QStringLiteral("Nothing has ever been tracked against it. It is removed from your "
                              "picker only. Anyone else who has it keeps it.");
    // The three texts go into one arg call, which fills the places in a single pass, so a percent
    // sign in one of them is not taken for a place.
    return QStringLiteral("%1 %2 (%3) stay in your history and in any timesheet already "
                          "uploaded. It is removed from your picker only. Anyone else who has "
                          "it keeps it. To put it out of your own way without deleting it, "
                          "archive it instead.")
        .arg(QString::number(usage.sessions),
             usage.sessions == 1 ? QStringLiteral("session") : QStringLiteral("sessions"),
             coarseString(usage.total));
}

QString ProjectListing::lastTrackedText(std::optional<Instant> lastTracked, Instant now,
                                        const Calendar& calendar) {
    if (!lastTracked)
        return {};
    // Counts calendar days, not spans of 24 hours: tracked at 23:50 and read at 00:10 gives 1,
    // "yesterday".
    const QDate day = calendar.date(*lastTracked);
    const QDate today = calendar.date(now);
    const qint64 days = day.isValid() && today.isValid() ? day.daysTo(today) : 0;
    if (days == 0)
        return QStringLiteral("today");
    if (days == 1)
        return QStringLiteral("yesterday");
    if (days >= 2 && days <= 13)
        return QStringLiteral("%1 days ago").arg(days);
    // Reached from 14 days on, and also for a later day than today, where the count is negative.
    // The calendar's time zone keeps the date in line with the days counted above.
    return dateFromSkeleton(*lastTracked, u"yMMMd", QLocale(), calendar.timeZone);
}

} // namespace vok
