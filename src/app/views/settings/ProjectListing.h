#pragma once

#include "app/model/ModelTypes.h"
#include "model/Project.h"
#include "support/Calendar.h"
#include "support/Instant.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace vok {

// What the Projects screen shows of the model's project list and usage figures: the filters,
// the orders, the counts and the texts. Kept apart from the widgets so that it can be read as
// a table of cases. A keystroke in the search field only filters the list already sorted: the
// order is worked out once per change of the projects, their usage or the sort.
class ProjectListing {
public:
    enum class Filter { active, archived, unused };
    enum class Sort { recent, mostTracked, number, client, name };
    static constexpr std::array<Filter, 3> filters{Filter::active, Filter::archived,
                                                   Filter::unused};
    static constexpr std::array<Sort, 5> sorts{Sort::recent, Sort::mostTracked, Sort::number,
                                               Sort::client, Sort::name};

    static QString label(Filter filter);
    static QString label(Sort sort);

    void setProjects(QList<Project> projects);
    void setUsage(QHash<QString, ProjectUsage> usage);
    const QList<Project>& projects() const { return m_projects; }
    const QHash<QString, ProjectUsage>& usage() const { return m_usage; }
    // The usage of a project; nothing tracked when it has no entry.
    ProjectUsage usageOf(const Project& project) const;

    bool holds(Filter filter, const Project& project) const;
    // The projects of the filter matching the search (trimmed of blanks and tabs), in the
    // sort's order; equal ones keep the model's order.
    QList<Project> shown(Filter filter, Sort sort, const QString& search) const;

    // The filter's segment title: its label, and two blanks and the count when there are any.
    QString segmentTitle(Filter filter) const;
    // "3 active projects · 1 archived · 2 never used".
    QString summary() const;

    struct Empty {
        QString symbol, title, detail, art;
        bool operator==(const Empty&) const = default;
    };
    // What the list shows when nothing is shown; decided on the search as typed.
    static Empty emptyState(Filter filter, const QString& search);
    // The shown project whose number label is longest; the first among equals.
    static std::optional<Project> widestNumber(const QList<Project>& shown);
    // The question's text before a project leaves the picker.
    QString deleteMessage(const Project& project) const;

    // "today", "yesterday", "<n> days ago" up to 13 days, else the date; empty when never.
    static QString lastTrackedText(std::optional<Instant> lastTracked, Instant now,
                                   const Calendar& calendar);

private:
    // The rank of each project's text in the locale's standard order, made when first needed.
    const std::vector<int>& ranks(int which) const;
    std::vector<int> sortedIndices(Sort sort) const;

    QList<Project> m_projects;
    QHash<QString, ProjectUsage> m_usage;
    // Folded "number, client, name" per project, for the search; made at the first search.
    mutable QStringList m_keys;
    // 0: name, 1: client, 2: shown number.
    mutable std::array<std::optional<std::vector<int>>, 3> m_ranks;
    mutable std::optional<std::pair<Sort, std::vector<int>>> m_order;
};

} // namespace vok
