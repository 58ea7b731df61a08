#pragma once

#include "model/Administration.h"
#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QList>
#include <QString>

#include <optional>

namespace vok {

// How the session editor's project search chooses a project, also one of another
// administration. Pure: the editor's header shows what these give.
namespace EditorProjectChoice {

// The listed administration with that id; none for no id or one no longer listed.
std::optional<Administration> searchIn(const QList<Administration>& administrations,
                                       const std::optional<QString>& searchInId);
// The search lists another administration than the open one.
bool searchesOther(const std::optional<Administration>& searchIn, const Administration& current);

// Only a finished session can move, and only when there is somewhere to move it.
bool canChangeBooks(const TimeEntry& draft, qsizetype administrations);

// The projects offered: the other administration's as loaded, else the open one's numbered
// projects with the session's own project first when the list lacks it (archived, say).
QList<Project> offered(const TimeEntry& draft, const QList<Project>& openProjects,
                       bool searchesOther, const QList<Project>& otherProjects, Instant now);
// The offered projects that match the query, in their order.
QList<Project> matching(const QList<Project>& projects, const QString& query);

// What the results say when nothing is listed.
QString emptyText(const QString& query, const QString& administrationName);
// An administration's entry in the picker.
QString booksTitle(const Administration& administration);

// The header's title and second line for a session's project.
QString title(const QString& projectName, const QString& clientName);
QString subtitle(const QString& projectName, const QString& clientName);

struct Choice {
    TimeEntry draft;
    // Where Save moves the session; none keeps it in the open administration.
    std::optional<Administration> movingTo;
};
// The draft on the chosen project; a project of another administration also sets the move,
// one of the open administration cancels an earlier move.
Choice choose(const TimeEntry& draft, const Project& project,
              const std::optional<Administration>& searchIn, const Administration& current,
              Instant now);

} // namespace EditorProjectChoice

} // namespace vok
