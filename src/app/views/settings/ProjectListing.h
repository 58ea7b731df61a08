#pragma once

#include "app/model/ModelTypes.h"
#include "model/Project.h"
#include "model/ProjectIndex.h"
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
// order and the counts are worked out once per change of the projects, their usage or the
// sort, and the answers to the query as it was typed are kept for the next keystroke.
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

    // `folded`: an index already made of some of them (the picker's), whose keys the search
    // takes rather than folding those projects again.
    void setProjects(QList<Project> projects, ProjectIndex folded = {});
    void setUsage(QHash<QString, ProjectUsage> usage);
    // The sessions could not be counted: no project is called never used.
    void setUsageNotCounted();
    const QList<Project>& projects() const { return m_projects; }
    const QHash<QString, ProjectUsage>& usage() const { return m_usage; }
    // The usage of a project; nothing tracked when it has no entry.
    ProjectUsage usageOf(const Project& project) const;

    bool holds(Filter filter, const Project& project) const;
    // The projects of the filter matching the search (trimmed of blanks and tabs), in the
    // sort's order; equal ones keep the model's order.
    QList<Project> shown(Filter filter, Sort sort, const QString& search) const;
    // The same, as indices into projects().
    const std::vector<int>& shownRows(Filter filter, Sort sort, const QString& search) const;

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
    // The same over shown rows, as indices into projects().
    std::optional<Project> widestNumberOf(const std::vector<int>& rows) const;
    // The question's text before a project leaves the picker.
    QString deleteMessage(const Project& project) const;

    // "today", "yesterday", "<n> days ago" up to 13 days, else the date; empty when never.
    static QString lastTrackedText(std::optional<Instant> lastTracked, Instant now,
                                   const Calendar& calendar);

private:
    struct Counts {
        qsizetype active = 0;
        qsizetype never = 0;
        // Per project: nothing tracked against it.
        std::vector<bool> isNever;
    };
    const Counts& counts() const;
    bool holdsAt(Filter filter, int index) const;
    // The rank of each project's text in the locale's standard order, made when first needed.
    const std::vector<int>& ranks(int which) const;
    std::vector<int> sortedIndices(Sort sort) const;

    QList<Project> m_projects;
    QHash<QString, ProjectUsage> m_usage;
    bool m_counted = true;
    // Folded "number, client, name" per project, for the search; made at the first search.
    const QStringList& keys() const;
    ProjectIndex m_folded;
    mutable QStringList m_keys;
    // The length of each project's number label; made with the keys.
    mutable std::vector<int> m_numberLengths;
    mutable std::optional<Counts> m_counts;
    // 0: name, 1: client, 2: shown number.
    mutable std::array<std::optional<std::vector<int>>, 3> m_ranks;
    mutable std::optional<std::pair<Sort, std::vector<int>>> m_order;
    // The answers while the query was typed, each narrowing the one before it: typing on
    // searches only the last answer, erasing goes back to an earlier one.
    struct Answer {
        QString folded;
        std::vector<int> rows;
    };
    // The filter they answer for.
    mutable std::optional<Filter> m_answered;
    mutable std::vector<Answer> m_answers;
};

} // namespace vok
