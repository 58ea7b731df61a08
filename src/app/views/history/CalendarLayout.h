#pragma once

// The arithmetic of the History calendars, apart from any widget: which days hold which
// sessions, the week's hour range and lanes, the month's blanks and bars, the legend's
// clients. The widgets paint what these functions give.

#include "app/model/AppModel.h"
#include "model/TimeEntry.h"
#include "support/Calendar.h"
#include "support/Instant.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace vok {

// One day of the shown period with the sessions that began on it, in the period's order.
struct CalendarColumn {
    Instant day = 0;
    QList<TimeEntry> entries;
};

namespace CalendarLayout {

// --- Sessions by day ---

// One element per day of `days`, in their order, each with the sessions of `periodEntries`
// that began on it (empty for a day without any).
QList<CalendarColumn> weekDays(const QList<TimeEntry>& periodEntries,
                               const QList<AppModel::CalendarDay>& days, const Calendar& calendar);
// The sessions by the start of their day; days without sessions have no key.
QHash<Instant, QList<TimeEntry>> entriesByDay(const QList<TimeEntry>& periodEntries,
                                              const Calendar& calendar);

// --- The week ---

// Height of a column's header, above the hour grid.
inline constexpr double headerHeight = 34;
// An hour row is never shorter than this; below it the week scrolls.
inline constexpr double minimumHourHeight = 26;
// The shortest block, so that a few minutes stay visible and clickable.
inline constexpr double minimumBlockHeight = 16;
// How far each further lane of overlapping sessions is moved right.
inline constexpr double laneShift = 6;
// The bottom line of a block shows only on blocks taller than this.
inline constexpr double bottomTextHeight = 34;

// The hours the week's grid shows: from `first` up to, not including, `last`.
struct HourRange {
    int first = 7;
    int last = 20;
    int count() const { return last - first; }
    bool operator==(const HourRange&) const = default;
};
// At least 7 to 20, widened to the earliest start hour and the latest end (an end with
// minutes counts as the next hour; seconds do not count; an end past midnight is 24), at most
// 0 to 24. An open session ends at `now`.
HourRange hourRange(const QList<CalendarColumn>& days, Instant now, const Calendar& calendar);

// How the hour rows fit a height.
struct HourFit {
    double unclamped = 0;  // the offered height shared out among the hours
    double hourHeight = 0; // never below minimumHourHeight
    bool scrolls = false;  // the hours do not fit
    double rowHeight = 0;  // header and every hour at hourHeight
};
HourFit fitHours(double offeredHeight, HourRange range);

// A session's block in its day's grid.
struct Placed {
    TimeEntry entry;
    double offsetY = 0; // below the top of the hour grid
    double height = 0;
    double offsetX = 0; // lane × laneShift
    int lane = 0;
};
// The day's sessions by start (stable), each in the lowest lane whose last session ended at
// or before its start. Its top follows the start hour and minute, its height the tracked
// duration at `now`, cut at the end of the day (hour 24).
QList<Placed> laidOut(const QList<TimeEntry>& entries, double hourHeight, int firstHour,
                      Instant now, const Calendar& calendar);

// Tracked seconds of the sessions at `now`.
double total(const QList<TimeEntry>& entries, Instant now);
// A day's total as the calendars write it: "·" for nothing tracked.
QString totalText(double seconds);
// The short text at the top of a block: "internal", the project number, or the project's
// name while it has none.
QString blockLabel(const TimeEntry& entry);
// The text at the bottom of a tall block: the description of internal time, else the
// duration.
QString blockDetail(const TimeEntry& entry, Instant now);
// "Facade · 9:00 AM–10:30 AM · 1h 30m", "running" for the end of an open session.
QString blockTooltip(const TimeEntry& entry, Instant now, const QLocale& locale,
                     const Calendar& calendar);

// --- The month ---

// Seven short weekday names, Monday first.
QStringList weekdayNames(const QLocale& locale);
// Empty cells before the first day so that columns run Monday to Sunday (0 to 6).
int leadingBlanks(const QList<AppModel::CalendarDay>& days, const Calendar& calendar);
// The day total every bar is measured against: the busiest day, at least an hour.
double busiest(const QList<AppModel::CalendarDay>& days);

struct Bar {
    double fraction = 0;
    double width = 0;
    double opacity = 0;
    bool operator==(const Bar&) const = default;
};
// A day's bar in an area `areaWidth` wide; never thinner than 4 points.
Bar bar(double total, double busiest, double areaWidth);
// The session whose colour a day's bar takes: the longest at `now`, the first of equals.
const TimeEntry* longest(const QList<TimeEntry>& entries, Instant now);

// --- Colours and the legend ---

// A session's colour at full opacity: its project colour, or the internal-work colour.
QColor sessionColour(const TimeEntry& entry);

struct LegendClient {
    QString name;
    QColor colour;
    double total = 0;
};
// One element per client ("Internal" for internal time, else the client name, else the
// project name), coloured as its last session, largest total first; equal totals keep the
// order in which they first appear.
QList<LegendClient> legendClients(const QList<TimeEntry>& entries, Instant now);

// The clients listed one by one; the rest are summed into one text.
inline constexpr qsizetype legendListed = 5;
struct LegendRest {
    QString text;    // "+2 more · 3h 5m"
    QString tooltip; // one "Name: 1h" line per client
};
std::optional<LegendRest> legendRest(const QList<LegendClient>& clients);

} // namespace CalendarLayout
} // namespace vok
