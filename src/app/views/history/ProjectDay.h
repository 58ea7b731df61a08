#pragma once

#include "model/Project.h"
#include "model/TimeEntry.h"
#include "support/Calendar.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vok {

// One project's sessions on one day, or one piece of internal time, as a card of the History
// list shows it.
struct ProjectDay {
    Project project;
    QList<TimeEntry> entries;
    double total = 0; // tracked seconds, open sessions counted up to the list's clock

    // What keys the card and its unfolded state: an internal session's id, else the day's
    // start and the project number, so a renumbered project's cards start folded.
    QString id(const Calendar& calendar) const;
    bool isInternal() const { return !entries.isEmpty() && entries.first().isInternal; }
    // A session of the group is still open (running or paused).
    bool isLive() const;

    // The card's first line: the client, else the project's name.
    QString headline() const;
    // The project's name under the headline, where it says something the headline does not.
    bool showsProjectName() const;
    // "Delete 2 sessions".
    QString deleteLabel() const;
    // The confirmation's title and message.
    QString deleteTitle() const;
    QString deleteMessage() const;
};

// Groups sessions per project in the order met, every internal session on its own, then
// sorts the groups by total, largest first; equal totals keep the order met. `projectOf`
// gives the listed project of a number; a number it does not know gets a project made from
// the session.
using ProjectLookup = std::function<std::optional<Project>(const QString& serial)>;
QList<ProjectDay> groupByProject(const QList<TimeEntry>& entries, Instant now,
                                 const ProjectLookup& projectOf);

} // namespace vok
