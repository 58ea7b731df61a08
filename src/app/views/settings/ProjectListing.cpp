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

namespace {

bool isBlankOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

QString trimmedOfBlanks(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlankOrTab(text[from]))
        ++from;
    while (to > from && isBlankOrTab(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

} // namespace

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

void ProjectListing::setProjects(QList<Project> projects) {
    m_projects = std::move(projects);
    // Folded at the first search: opening the screen does not wait for it.
    m_keys.clear();
    m_ranks = {};
    m_order.reset();
}

void ProjectListing::setUsage(QHash<QString, ProjectUsage> usage) {
    m_usage = std::move(usage);
    m_order.reset();
}

ProjectUsage ProjectListing::usageOf(const Project& project) const {
    return m_usage.value(project.serial);
}

bool ProjectListing::holds(Filter filter, const Project& project) const {
    switch (filter) {
    case Filter::active:
        return project.isActive;
    case Filter::archived:
        return !project.isActive;
    case Filter::unused:
        break;
    }
    const auto found = m_usage.constFind(project.serial);
    return found == m_usage.cend() || found->sessions == 0;
}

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
            distinct.insert(text, 0);
            unique.append(text);
        }
    }
    const StandardOrder order;
    std::sort(unique.begin(), unique.end(),
              [&](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
    // The standard order is total: only identical texts share a rank.
    for (qsizetype i = 0; i < unique.size(); ++i)
        distinct[unique[i]] = int(i);
    std::vector<int> rank(std::size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i)
        rank[std::size_t(i)] = distinct.value(texts[i]);
    cached = std::move(rank);
    return *cached;
}

std::vector<int> ProjectListing::sortedIndices(Sort sort) const {
    std::vector<int> order(std::size_t(m_projects.size()));
    std::iota(order.begin(), order.end(), 0);
    const std::vector<int>& names = ranks(0);
    switch (sort) {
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
    if (!m_order || m_order->first != sort)
        m_order.emplace(sort, sortedIndices(sort));
    const QString query = trimmedOfBlanks(search);
    const Search::Needle needle(query);
    const bool searching = !query.isEmpty();
    if (searching && m_keys.size() != m_projects.size())
        m_keys = ProjectIndex(m_projects).keys();
    QList<Project> result;
    for (int index : m_order->second) {
        const Project& project = m_projects[index];
        if (!holds(filter, project))
            continue;
        if (searching && !needle.matchesFolded(m_keys[index]))
            continue;
        result.append(project);
    }
    return result;
}

QString ProjectListing::segmentTitle(Filter filter) const {
    const auto count =
        std::count_if(m_projects.cbegin(), m_projects.cend(),
                      [&](const Project& project) { return holds(filter, project); });
    if (count == 0)
        return label(filter);
    return QStringLiteral("%1  %2").arg(label(filter)).arg(count);
}

QString ProjectListing::summary() const {
    qsizetype active = 0;
    qsizetype never = 0;
    for (const Project& project : m_projects) {
        active += project.isActive;
        never += holds(Filter::unused, project);
    }
    const qsizetype archived = m_projects.size() - active;
    QStringList parts{active == 1 ? QStringLiteral("1 active project")
                                  : QStringLiteral("%1 active projects").arg(active)};
    if (archived > 0)
        parts.append(QStringLiteral("%1 archived").arg(archived));
    if (never != 0)
        parts.append(QStringLiteral("%1 never used").arg(never));
    return parts.join(QStringLiteral(" · "));
}

ProjectListing::Empty ProjectListing::emptyState(Filter filter, const QString& search) {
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

QString ProjectListing::deleteMessage(const Project& project) const {
    const ProjectUsage usage = usageOf(project);
    if (usage.sessions == 0)
        return QStringLiteral("Nothing has ever been tracked against it. It is removed from your "
                              "picker only. Anyone else who has it keeps it.");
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
    const QDate day = calendar.date(*lastTracked);
    const QDate today = calendar.date(now);
    const qint64 days = day.isValid() && today.isValid() ? day.daysTo(today) : 0;
    if (days == 0)
        return QStringLiteral("today");
    if (days == 1)
        return QStringLiteral("yesterday");
    if (days >= 2 && days <= 13)
        return QStringLiteral("%1 days ago").arg(days);
    return dateFromSkeleton(*lastTracked, u"yMMMd", QLocale(), calendar.timeZone);
}

} // namespace vok
