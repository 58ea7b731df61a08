#pragma once

// What the Analytics screen shows, worked out without widgets: reading states, the subtitle,
// figures, chart geometry and texts, breakdown rows and warnings.

#include "report/StudioHours.h"
#include "support/Calendar.h"
#include "support/Instant.h"
#include "sync/TimesheetPeriod.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace vok::reports {

// What the breakdown totals by.
enum class Grouping { person, client, project, task };
inline constexpr std::array<Grouping, 4> allGroupings{Grouping::person, Grouping::client,
                                                      Grouping::project, Grouping::task};
// "person", "client", "project", "task".
QString rawValue(Grouping grouping);
// Exactly one of the raw values; anything else is none.
std::optional<Grouping> groupingFromRawValue(QStringView rawValue);
// "People", "Clients", "Projects", "Tasks".
QString label(Grouping grouping);

// "0 sessions", "1 session", "2 sessions": plain digits, singular for exactly 1.
QString counted(qint64 count, const QString& singular, const QString& plural);

// "just now", "1 minute ago", "<m> minutes ago", then "at <short time>".
QString readAgo(Instant date, Instant now, const QLocale& locale = QLocale(),
                const Calendar& calendar = Calendar::current());

// What the pane holds, tested in this order.
enum class ReadingState { failed, reading, report, nothingUploaded };
ReadingState readingState(bool holdsSnapshot, bool hasError, bool isReading);

// An empty note's content.
struct Note {
    QString symbol;
    QString title;
    QString detail;
    QString art;
};
Note failedNote(const QString& error, bool folderChosen);
Note nothingUploadedNote();

// The window's subtitle. `people` and `readAt` are the held snapshot's; `matching` counts the
// rows that match the query.
QString lede(bool holdsSnapshot, qsizetype people, Instant readAt, const QString& query,
             qsizetype matching, Instant now, const QLocale& locale = QLocale(),
             const Calendar& calendar = Calendar::current());

// The four headline numbers of a list of rows.
struct Figures {
    double seconds = 0;
    qsizetype people = 0;
    qsizetype projects = 0;
    qsizetype sessions = 0;
    bool operator==(const Figures&) const = default;
};
Figures figures(const StudioHours::Rows& rows);

struct Figure {
    QString value;
    QString label;
    bool isLead = false;
    bool operator==(const Figure&) const = default;
};
// Tracked time, people, projects, sessions.
std::array<Figure, 4> figureTexts(const Figures& figures);

// The day chart.
double peak(const QList<StudioHours::Bucket>& buckets);
// The bar's share of the bar area: a sliver of at least 3% for any tracked time.
double barFraction(double seconds, double peak);
// Points between bars: 3 for more than 20 bars, else 6.
int barSpacing(qsizetype bars);
bool showsWeekdays(qsizetype bars);
// "Month by month" for a year, else "Day by day".
QString chartHeading(TimesheetPeriod::Kind kind);
inline const QString chartHint = QStringLiteral("Point at a day for its total");
// "Wednesday, March 4" (a month alone for a year), then ", 2h 5m" or ", nothing tracked".
QString readout(Instant day, double seconds, TimesheetPeriod::Kind kind,
                const QLocale& locale = QLocale(), const Calendar& calendar = Calendar::current());
// A bar's tooltip: its day (its month for a year chart) and its time.
QString barReadout(Instant day, double seconds, TimesheetPeriod::Kind kind,
                   const QLocale& locale = QLocale(),
                   const Calendar& calendar = Calendar::current());
// A date as the wide weekday, the day and the wide month, in the locale's order.
QString dayAndMonth(QDate date, const QLocale& locale);

// The breakdown.
struct TotalRow {
    StudioHours::Total total;
    double share = 0; // of the breakdown's sum, 0...1
    bool isProjectNumber = false;
    bool operator==(const TotalRow&) const = default;
};
QList<TotalRow> breakdown(const StudioHours::Rows& rows, Grouping grouping);
// The share in whole percent, halves away from zero.
int percentage(double share);
// "Nothing in this period." or "Nothing matching “<query>” in this period."
QString emptyBreakdownText(const QString& query);
// "<n> file(s) could not be read: a, b. Those hours are missing from these figures.", with
// the rows of other files that could not be counted named likewise.
QString unreadableText(const QStringList& files, const QStringList& rows = {});
inline const QString missingTitle = QStringLiteral("Nothing uploaded for this period");
inline const QString missingDetail =
    QStringLiteral("They have a folder on the share but handed nothing in. Their hours may "
                   "simply still be on their own computer.");
inline const QString staleLead = QStringLiteral("Showing what was last read, ");

// The toolbar and heading row.
// "Previous week", "Next month"...
QString stepTitle(int direction, TimesheetPeriod::Kind kind);
// "This week", "This month", "This year".
QString thisPeriodTitle(TimesheetPeriod::Kind kind);
// Whether the period holds `now`, ends included.
bool holds(const TimesheetPeriod& period, Instant now);

} // namespace vok::reports
