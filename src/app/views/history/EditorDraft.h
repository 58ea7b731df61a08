#pragma once

#include "model/Administration.h"
#include "model/TaskList.h"
#include "model/TimeEntry.h"
#include "support/Calendar.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace vok {

// What the session editor does to its working copy, and the texts it shows about it. Pure, so
// the rules can be checked without a sheet.
namespace EditorDraft {

// The session on another day: the start keeps its time of day (a time that day lacks becomes
// the next one it has) and a finished session keeps its length. Unchanged when the day is
// not a date.
TimeEntry withDay(const TimeEntry& draft, QDate day, const Calendar& calendar);

// The start at another time of day on its own day, seconds cleared; the end stays.
TimeEntry withStartTime(const TimeEntry& draft, QTime time, const Calendar& calendar);

// The end at a time of day on the start's day, seconds cleared. 00:00 after a start later
// that day is the midnight that ends the day: a session cut at midnight stays editable.
TimeEntry withEndTime(const TimeEntry& draft, QTime time, const Calendar& calendar);

// The draft has an end that is not after its start.
bool endsBeforeStart(const TimeEntry& draft);
// Save is allowed: no overlaps, and the end (if any) after the start.
bool isValid(const TimeEntry& draft, qsizetype conflicts);
// Why Save is refused, or none.
std::optional<QString> problem(const TimeEntry& draft, qsizetype conflicts);

// The Duration row: the draft's tracked time while valid, else a red dot.
QString durationText(const TimeEntry& draft, bool valid, Instant now);

// The task picker's entries: the list's choices, then the draft's own task when the list
// lacks it; an empty task puts an empty entry ("No task") first.
QStringList taskChoices(const TaskList& list, const QString& task);
// The picker's title of an entry.
QString taskTitle(const QString& task);
// The Task section is shown.
bool showsTask(const TaskList& list, const QString& task);

// An overlapping session's span ("09:00–10:30", "09:00–…" while open) and its project.
QString rangeText(const TimeEntry& entry, const QLocale& locale, const QTimeZone& zone);
QString describe(const TimeEntry& entry);

// The orange line of a session that was handed in, staying or moving.
QString uploadNotice(const Administration& current, const std::optional<Administration>& movingTo);

// The copy Save hands on: the note trimmed of blanks and line breaks at both ends.
TimeEntry forSaving(const TimeEntry& draft);

} // namespace EditorDraft

} // namespace vok
