/*
 * Works out which projects the search lists, how they are titled and what choosing one does to a
 * draft, from its arguments alone and without state. searchIn turns a chosen id into an
 * administration, and searchesOther compares that with the open one. The result steers both
 * offered, for the list, and choose, for the move. The header uses these to show the search, the
 * editor to apply the choice.
 */
#include "app/views/history/EditorProjectChoice.h"

namespace vok::EditorProjectChoice {

std::optional<Administration> searchIn(const QList<Administration>& administrations,
                                       const std::optional<QString>& searchInId) {
    if (!searchInId)
        return std::nullopt;
    for (const Administration& administration : administrations)
        if (administration.id == *searchInId)
            return administration;
    return std::nullopt;
}

bool searchesOther(const std::optional<Administration>& searchIn, const Administration& current) {
    return searchIn && searchIn->id != current.id;
}

bool canChangeBooks(const TimeEntry& draft, qsizetype administrations) {
    return draft.endedAt.has_value() && administrations > 1;
}

QList<Project> offered(const TimeEntry& draft, const QList<Project>& openProjects,
                       bool searchesOther, const QList<Project>& otherProjects, Instant now) {
    if (searchesOther)
        return otherProjects;
    QList<Project> projects;
    projects.reserve(openProjects.size() + 1);
    bool hasOwn = false;
    for (const Project& project : openProjects) {
        if (project.serial.isEmpty())
            continue;
        hasOwn = hasOwn || project.serial == draft.projectSerial;
        projects.append(project);
    }
    // Unnumbered projects are skipped above, so a draft with an empty serial finds no match either
    // and its own project is put first.
    if (!hasOwn)
        projects.prepend(draft.project(now));
    return projects;
}

QList<Project> matching(const QList<Project>& projects, const QString& query) {
    QList<Project> matches;
    for (const Project& project : projects)
        if (project.matches(query))
            matches.append(project);
    return matches;
}

QString emptyText(const QString& query, const QString& administrationName) {
    if (!query.isEmpty())
        return QStringLiteral("Nothing matches \u201C%1\u201D.").arg(query);
    return QStringLiteral("%1 has no projects yet.").arg(administrationName);
}

QString booksTitle(const Administration& administration) {
    return administration.name.isEmpty() ? QStringLiteral("Untitled") : administration.name;
}

// Client "A" and project "B" give the title A over B; without a client, B is the title and the
// second line is empty.
QString title(const QString& projectName, const QString& clientName) {
    return clientName.isEmpty() ? projectName : clientName;
}

QString subtitle(const QString& projectName, const QString& clientName) {
    return clientName.isEmpty() ? QString() : projectName;
}

Choice choose(const TimeEntry& draft, const Project& project,
              const std::optional<Administration>& searchIn, const Administration& current,
              Instant now) {
    // Starts from the whole draft, so the times, pause, task and note carry over; only the
    // project's fields and the time of change are replaced.
    Choice choice{.draft = draft, .movingTo = std::nullopt};
    choice.draft.projectSerial = project.serial;
    choice.draft.projectName = project.name;
    choice.draft.clientName = project.clientName;
    choice.draft.isInternal = false;
    choice.draft.updatedAt = now;
    if (searchesOther(searchIn, current))
        choice.movingTo = searchIn;
    return choice;
}

} // namespace vok::EditorProjectChoice
