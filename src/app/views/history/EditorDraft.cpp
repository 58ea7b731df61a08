/*
 * Holds the session editor's rules as functions that take a draft and return a changed copy or a
 * text, leaving the draft itself alone. The three time changes return the draft unchanged when no
 * finite instant results. They may leave an end at or before the start; endsBeforeStart detects
 * that, and isValid and problem build on it together with the caller's count of overlapping
 * sessions. forSaving makes the copy to store.
 */
#include "app/views/history/EditorDraft.h"

#include "model/DurationText.h"
#include "support/DateText.h"

#include <cmath>

namespace vok::EditorDraft {

TimeEntry withDay(const TimeEntry& draft, QDate day, const Calendar& calendar) {
    const QTime time = calendar.time(draft.startedAt);
    // Built from whole seconds, so a fraction of a second in the old start is dropped.
    const Instant start = calendar.instant(day, QTime(time.hour(), time.minute(), time.second()));
    if (!std::isfinite(start))
        return draft;
    TimeEntry moved = draft;
    moved.startedAt = start;
    // The end is moved by elapsed time, not set by the clock: 22:00 to 23:30 still lasts 90
    // minutes on the new day. An open session stays open.
    if (draft.endedAt)
        moved.endedAt = start + (*draft.endedAt - draft.startedAt);
    return moved;
}

TimeEntry withStartTime(const TimeEntry& draft, QTime time, const Calendar& calendar) {
    const Instant start =
        calendar.instant(calendar.date(draft.startedAt), QTime(time.hour(), time.minute()));
    if (!std::isfinite(start))
        return draft;
    TimeEntry changed = draft;
    // Only the start changes, so the length does too. Moving 9:00–10:00 to start at 10:30 leaves
    // the end before the start, which problem reports.
    changed.startedAt = start;
    return changed;
}

TimeEntry withEndTime(const TimeEntry& draft, QTime time, const Calendar& calendar) {
    std::optional<Instant> end;
    const bool midnight = time.hour() == 0 && time.minute() == 0;
    // After a 22:00 start, 00:00 means the coming midnight, a two-hour session. A start exactly at
    // midnight fails this test, so 00:00 gives an end equal to the start, which is refused.
    // Another time such as 01:00 stays on the start's day and is refused after a 22:00 start.
    if (midnight && calendar.startOfDay(draft.startedAt) < draft.startedAt)
        end = calendar.nextMidnight(draft.startedAt);
    else
        end = calendar.instant(calendar.date(draft.startedAt), QTime(time.hour(), time.minute()));
    if (!end || !std::isfinite(*end))
        return draft;
    TimeEntry changed = draft;
    // Also closes a draft that was still open.
    changed.endedAt = *end;
    return changed;
}

bool endsBeforeStart(const TimeEntry& draft) {
    // An end equal to the start counts too, so a session of no length cannot be saved; an open one
    // passes.
    return draft.endedAt && !(*draft.endedAt > draft.startedAt);
}

bool isValid(const TimeEntry& draft, qsizetype conflicts) {
    return conflicts == 0 && !endsBeforeStart(draft);
}

std::optional<QString> problem(const TimeEntry& draft, qsizetype conflicts) {
    // A wrong end is reported before any overlap, so only one reason shows at a time. The cases
    // mirror isValid: no text exactly when saving is allowed, for counts of zero and up.
    if (endsBeforeStart(draft))
        return QStringLiteral("The end time is before the start.");
    if (conflicts == 1)
        return QStringLiteral("Those hours are already tracked.");
    if (conflicts >= 2)
        return QStringLiteral("Those hours are already tracked on %1 other sessions.")
            .arg(conflicts);
    return std::nullopt;
}

QString durationText(const TimeEntry& draft, bool valid, Instant now) {
    return valid ? coarseString(draft.duration(now)) : QStringLiteral("\u00B7");
}

QStringList taskChoices(const TaskList& list, const QString& task) {
    QStringList choices = list.choices();
    if (choices.contains(task))
        return choices;
    // The draft's own task is added so the picker can show the current value even when the list no
    // longer offers it.
    if (!task.isEmpty())
        choices.append(task);
    else
        choices.prepend(QString());
    return choices;
}

QString taskTitle(const QString& task) {
    return task.isEmpty() ? QStringLiteral("No task") : task;
}

bool showsTask(const TaskList& list, const QString& task) {
    // A task already set stays visible even while the list is switched off.
    return list.isEnabled() || !task.isEmpty();
}

QString rangeText(const TimeEntry& entry, const QLocale& locale, const QTimeZone& zone) {
    return timeOfDay(entry.startedAt, locale, zone) + QStringLiteral("\u2013") +
           (entry.endedAt ? timeOfDay(*entry.endedAt, locale, zone) : QStringLiteral("\u2026"));
}

QString describe(const TimeEntry& entry) {
    if (entry.clientName.isEmpty())
        return entry.projectName;
    return entry.projectName + QStringLiteral(" \u00B7 ") + entry.clientName;
}

QString uploadNotice(const Administration& current, const std::optional<Administration>& movingTo) {
    if (!movingTo)
        return QStringLiteral("Already uploaded. Saving marks it unsent, so the correction goes "
                              "with the next upload of that period.");
    // Both names go in with one arg call, so a "%2" inside the first name is not taken for a
    // placeholder.
    return QStringLiteral("Already handed in by %1. It comes out of that timesheet at the next "
                          "upload, and goes to %2 instead.")
        .arg(current.name, movingTo->name);
}

TimeEntry forSaving(const TimeEntry& draft) {
    TimeEntry copy = draft;
    copy.note = draft.note.trimmed();
    return copy;
}

} // namespace vok::EditorDraft
