#pragma once

#include "app/model/ModelTypes.h"
#include "app/model/UploadState.h"
#include "model/TimeEntry.h"
#include "support/Calendar.h"
#include "support/Instant.h"
#include "sync/TimesheetPeriod.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace vok {

// The History screen's words and small decisions, free of widgets so they can be tested as
// tables. Dates follow the given locale and calendar.
namespace HistoryTexts {

// "Today", "Yesterday", else the day's weekday written out.
QString dayTitle(Instant day, Instant now, const Calendar& calendar, const QLocale& locale);
// The day's date with its day number, full month name and year, then " · " and the total.
QString daySubtitle(Instant day, double total, const Calendar& calendar, const QLocale& locale);
// The period's total, and the hand-in caption after it while hand-in is possible and the
// caption says something.
QString periodSubtitle(double total, bool canUpload, const QString& uploadCaption);
// The hand-in caption under the period's title. A period whose only sessions are still open
// has nothing to hand in, yet it lists them: it never reads "Nothing tracked" above them.
QString handInCaption(const UploadState& state, bool automatic, bool listsSessions);

// The present button: "Today", "This week" or "This month".
QString presentTitle(HistoryScope scope);
// Previous and Next: their help text and their spoken label.
QString stepHelp(HistoryScope scope, bool forward);
QString stepLabel(HistoryScope scope, bool forward);

// Whether the shown day, week or month holds the present.
bool isShowingNow(HistoryScope scope, Instant historyDay, const TimesheetPeriod& period,
                  Instant now, const Calendar& calendar, const Calendar& periodCalendar);
// Whether Next may move on: to a next day, or to a period that has begun.
bool canStepForward(HistoryScope scope, std::optional<Instant> nextDay,
                    const TimesheetPeriod& period, Instant now, const Calendar& periodCalendar);

// The empty note's title and detail: nothing ever tracked, or nothing in what is shown.
struct EmptyTexts {
    QString title;
    QString detail;
};
EmptyTexts emptyTexts(bool anyTrackedDays);

// The hand-in button's help text; `timesheetFile` is the shown period's file, if known.
QString uploadHelp(const std::optional<QString>& timesheetFile, const UploadState& state,
                   bool automatic, bool periodHasRunningEntry);
QString handInSymbol(const UploadState& state);
bool handInEnabled(const UploadState& state, bool isUploading);

// "1 session", "2 sessions".
QString countPhrase(qsizetype count);
// The distinct project numbers among the sessions: "1 project", "3 projects". Internal time
// carries no number, so all of it counts once.
QString projectCount(const QList<TimeEntry>& entries);
// A day header's date: full weekday, day and month, no year.
QString dayHeaderDate(Instant day, const QTimeZone& zone, const QLocale& locale);

// "9:00 – 10:30", or the start and " – running" / " – paused" while open.
QString timeRange(const TimeEntry& entry, const QTimeZone& zone, const QLocale& locale);
// "· 5m paused" when the pauses add up to more than a minute, else empty.
QString pausedText(const TimeEntry& entry, Instant now);

// Whether a session is open, handed in or waiting, as its row's badge shows it.
struct SyncLook {
    enum class Tint { waiting, wrong, done, secondary };
    QString symbol;
    Tint tint = Tint::secondary;
    QString tooltip;
    bool operator==(const SyncLook&) const = default;
};
SyncLook syncLook(const TimeEntry& entry, const QTimeZone& zone, const QLocale& locale);

} // namespace HistoryTexts

} // namespace vok
