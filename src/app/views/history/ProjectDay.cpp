/*
 * Gathers a day's sessions into one group per project and derives each card's key and wording from
 * the group. groupByProject makes a single pass that finds or opens a group, appends the session
 * and adds to its total, then sorts. The other methods compute their answers from the entries,
 * project and total at each call, so they follow later changes to those fields.
 */
#include "app/views/history/ProjectDay.h"

#include "app/views/history/HistoryTexts.h"
#include "model/DurationText.h"

#include <QHash>

#include <algorithm>
#include <charconv>

namespace vok {

namespace {

// The shortest text that reads back to the same number, with ".0" on whole numbers.
QString shortestText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // The 'n' test catches "nan" and "inf", which must not gain a suffix: 86400 becomes "86400.0",
    // while "1.5" and "1e+20" stay as they are.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
        !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString ProjectDay::id(const Calendar& calendar) const {
    if (entries.isEmpty())
        return project.serial;
    const TimeEntry& first = entries.first();
    if (first.isInternal)
        return first.id;
    return shortestText(calendar.startOfDay(first.startedAt)) + QLatin1Char('-') + project.serial;
}

bool ProjectDay::isLive() const {
    return std::any_of(entries.begin(), entries.end(),
                       [](const TimeEntry& entry) { return entry.isOpen(); });
}

QString ProjectDay::headline() const {
    return project.clientName.isEmpty() ? project.name : project.clientName;
}

// With no client the headline is the project's name itself, so this is false and the name is not
// shown twice.
bool ProjectDay::showsProjectName() const {
    return !isInternal() && project.name != headline();
}

QString ProjectDay::deleteLabel() const {
    return QStringLiteral("Delete ") + HistoryTexts::countPhrase(entries.size());
}

QString ProjectDay::deleteTitle() const {
    const QString number = project.displaySerial();
    return deleteLabel() + QStringLiteral(" on ") + (number.isEmpty() ? project.name : number) +
           QLatin1Char('?');
}

QString ProjectDay::deleteMessage() const {
    return coarseString(total) +
           QStringLiteral(" will be removed from this day. This cannot be undone.");
}

QList<ProjectDay> groupByProject(const QList<TimeEntry>& entries, Instant now,
                                 const ProjectLookup& projectOf) {
    QList<ProjectDay> groups;
    // Holds positions rather than pointers, because appending to the list may move the groups
    // already in it.
    QHash<QString, qsizetype> indexOf;
    for (const TimeEntry& entry : entries) {
        // Internal sessions are keyed by their own id, so two of them do not merge even if they
        // carry the same project number.
        const QString& key = entry.isInternal ? entry.id : entry.projectSerial;
        const auto found = indexOf.constFind(key);
        qsizetype index;
        if (found == indexOf.cend()) {
            index = groups.size();
            indexOf.insert(key, index);
            ProjectDay group;
            std::optional<Project> listed;
            if (!entry.isInternal && projectOf)
                listed = projectOf(key);
            group.project = listed ? *listed : entry.project(now);
            groups.append(std::move(group));
        } else {
            index = *found;
        }
        // Taken only after any append above, which could have left an earlier reference dangling.
        ProjectDay& group = groups[index];
        group.entries.append(entry);
        group.total += entry.duration(now);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ProjectDay& a, const ProjectDay& b) { return a.total > b.total; });
    return groups;
}

} // namespace vok
