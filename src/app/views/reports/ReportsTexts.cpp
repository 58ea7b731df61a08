/*
 * Turns periods, records and reading states into the words, numbers and fractions that a report
 * shows. The functions hold no changing state; the current moment, the locale and the calendar
 * come in as arguments where they are needed. Records take two paths: figures and figureTexts make
 * the headline numbers, while breakdown makes rows with a share, which percentage rounds for
 * display. readingState picks one of four states, and the notes and the lede supply words to go
 * with them.
 */
#include "app/views/reports/ReportsTexts.h"

#include "model/DurationText.h"
#include "support/DateText.h"

#include <QRegularExpression>

#include <cmath>

namespace vok::reports {

using Kind = TimesheetPeriod::Kind;

// groupingFromRawValue compares against these words, so changing one means that a string holding
// the old word no longer maps back. Unlike label, they are not meant as headings.
QString rawValue(Grouping grouping) {
    switch (grouping) {
    case Grouping::person:
        return QStringLiteral("person");
    case Grouping::client:
        return QStringLiteral("client");
    case Grouping::project:
        return QStringLiteral("project");
    case Grouping::task:
        return QStringLiteral("task");
    }
    return {};
}

// Searches allGroupings instead of keeping a second table, so a grouping is found only if it is
// listed there. The match is exact: "Person" gives nullopt.
std::optional<Grouping> groupingFromRawValue(QStringView rawValue) {
    for (Grouping grouping : allGroupings) {
        // The parameter hides the function of the same name, so the call has to be qualified.
        if (reports::rawValue(grouping) == rawValue)
            return grouping;
    }
    return std::nullopt;
}

QString label(Grouping grouping) {
    switch (grouping) {
    case Grouping::person:
        return QStringLiteral("People");
    case Grouping::client:
        return QStringLiteral("Clients");
    case Grouping::project:
        return QStringLiteral("Projects");
    case Grouping::task:
        return QStringLiteral("Tasks");
    }
    return {};
}

// Zero takes the plural, as in "0 sessions".
QString counted(qint64 count, const QString& singular, const QString& plural) {
    return QString::number(count) + u' ' + (count == 1 ? singular : plural);
}

QString readAgo(Instant date, Instant now, const QLocale& locale, const Calendar& calendar) {
    const double elapsed = now - date;
    // Written as a negation so that a date ahead of now, which gives a negative value, and a NaN
    // both read as "just now".
    if (!(elapsed >= 60))
        return QStringLiteral("just now");
    // Whole minutes are cut off, not rounded: 119 seconds is 1 minute and 3599 is 59. From 3600
    // on, the time of day is given instead.
    const double minutes = std::trunc(elapsed / 60);
    if (minutes <= 59)
        return minutes == 1 ? QStringLiteral("1 minute ago")
                            : QStringLiteral("%1 minutes ago").arg(qint64(minutes));
    return QStringLiteral("at ") + timeOfDay(date, locale, calendar.timeZone);
}

// A held snapshot leads to the report even if a later read failed or is still running. Without
// one, an error outranks a read under way.
ReadingState readingState(bool holdsSnapshot, bool hasError, bool isReading) {
    if (hasError && !holdsSnapshot)
        return ReadingState::failed;
    if (isReading && !holdsSnapshot)
        return ReadingState::reading;
    if (holdsSnapshot)
        return ReadingState::report;
    return ReadingState::nothingUploaded;
}

Note failedNote(const QString& error, bool folderChosen) {
    if (!folderChosen)
        return {.symbol = QStringLiteral("externaldrive.badge.questionmark"),
                .title = error,
                .detail = QStringLiteral("Choose one in Setup, Studio. Until then there is "
                                         "nothing shared to report on.")};
    return {.symbol = QStringLiteral("externaldrive.badge.exclamationmark"),
            .title = error,
            .detail = QStringLiteral(
                "Nothing is wrong with anybody\u2019s hours. This computer just cannot see "
                "the drive.")};
}

Note nothingUploadedNote() {
    return {.symbol = QStringLiteral("tray"),
            .title = QStringLiteral("Nothing uploaded yet"),
            .detail = QStringLiteral("The studio folder is there, but nobody has handed a week "
                                     "in. Hours stay on each person\u2019s own computer until "
                                     "they press Upload in History."),
            .art = QStringLiteral("status-none")};
}

// The cases are tried in order: no snapshot, then a query, then the plain account of the reading.
// The number of matches is used only in the second, the people and the time of reading only in the
// third.
QString lede(bool holdsSnapshot, qsizetype people, Instant readAt, const QString& query,
             qsizetype matching, Instant now, const QLocale& locale, const Calendar& calendar) {
    if (!holdsSnapshot)
        return QStringLiteral(
            "Everyone\u2019s uploaded timesheets, read straight off the studio folder.");
    // Blanks are a query too: they were typed.
    if (!query.isEmpty())
        return counted(matching, QStringLiteral("session"), QStringLiteral("sessions")) +
               QStringLiteral(" matching \u201c") + query + QStringLiteral("\u201d.");
    return QStringLiteral("Read from %1 %2\u2019s uploaded timesheets %3.")
        .arg(QString::number(people),
             people == 1 ? QStringLiteral("person") : QStringLiteral("people"),
             readAgo(readAt, now, locale, calendar));
}

// Each record counts as one session. The people and projects are counted over the same rows, so
// all four figures describe one selection.
Figures figures(const StudioHours::Rows& rows) {
    Figures result;
    for (const StudioHours::Record& row : rows)
        result.seconds += row.seconds;
    result.people = StudioHours::Snapshot::peopleCount(rows);
    result.projects = StudioHours::Snapshot::projectCount(rows);
    result.sessions = rows.size();
    return result;
}

// ReportsFigures assigns these by position, so the order is fixed: time, people, projects,
// sessions.
std::array<Figure, 4> figureTexts(const Figures& figures) {
    const auto number = [](qsizetype n) { return QString::number(n); };
    return {Figure{coarseString(figures.seconds), QStringLiteral("tracked"), true},
            Figure{number(figures.people),
                   figures.people == 1 ? QStringLiteral("person") : QStringLiteral("people")},
            Figure{number(figures.projects),
                   figures.projects == 1 ? QStringLiteral("project") : QStringLiteral("projects")},
            Figure{number(figures.sessions),
                   figures.sessions == 1 ? QStringLiteral("session") : QStringLiteral("sessions")}};
}

// An empty list gives 0, which barFraction takes as no bars at all.
double peak(const QList<StudioHours::Bucket>& buckets) {
    double result = 0;
    for (const StudioHours::Bucket& bucket : buckets)
        result = std::max(result, bucket.seconds);
    return result;
}

// The first check also prevents a division by zero. One minute against a peak of 100 minutes is
// 0.01 and is raised to 0.03 so that it can be seen, while zero seconds stays 0 and has no bar.
double barFraction(double seconds, double peak) {
    if (!(peak > 0) || !(seconds > 0))
        return 0;
    return std::clamp(seconds / peak, 0.03, 1.0);
}

// Seven or twelve bars stand 6 apart, the 28 to 31 of a month only 3.
int barSpacing(qsizetype bars) {
    return bars > 20 ? 3 : 6;
}

// The number of bars alone decides, not the kind of period: fourteen still pass, fifteen do not.
bool showsWeekdays(qsizetype bars) {
    return bars < 15;
}

QString chartHeading(Kind kind) {
    return kind == Kind::year ? QStringLiteral("Month by month") : QStringLiteral("Day by day");
}

QString dayAndMonth(QDate date, const QLocale& locale) {
    // The locale's long date without its year (and a word that only leads to the year).
    static const QRegularExpression year(QStringLiteral("(\\s*'[^']*')?[\\s,.]*y+[.]?"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Takes the separators before the year along with it: "dddd, MMMM d, yyyy" becomes "dddd, MMMM
    // d", and "d 'de' MMMM 'de' yyyy" loses its second quoted word but keeps the first. The loop
    // after it trims spaces and commas that the removal leaves at the end.
    format.remove(year);
    while (!format.isEmpty() && (format.back().isSpace() || format.back() == u','))
        format.chop(1);
    // If the locale's format lacks a day or a month once the year is gone, a fixed order is used
    // instead, still with the locale's own names.
    if (!format.contains(u'd') || !format.contains(u'M'))
        format = QStringLiteral("dddd d MMMM");
    return locale.toString(date, format);
}

namespace {

QString timeSuffix(double seconds) {
    return seconds > 0 ? QStringLiteral(", ") + coarseString(seconds)
                       : QStringLiteral(", nothing tracked");
}

} // namespace

QString readout(Instant day, double seconds, Kind kind, const QLocale& locale,
                const Calendar& calendar) {
    const QDate date = calendar.date(day);
    // The standalone form is the one for a month named without a day; some languages inflect it
    // differently beside one.
    const QString when =
        kind == Kind::year ? locale.standaloneMonthName(date.month()) : dayAndMonth(date, locale);
    return when + timeSuffix(seconds);
}

QString barReadout(Instant day, double seconds, Kind kind, const QLocale& locale,
                   const Calendar& calendar) {
    const QDate date = calendar.date(day);
    // A bar of a year chart stands for its whole month, not for the month's first day.
    const QString when = kind == Kind::year ? locale.standaloneMonthName(date.month()) + u' ' +
                                                  QString::number(date.year())
                                            : dayAndMonth(date, locale);
    return when + timeSuffix(seconds);
}

// Shares are fractions of the sum over all groups: totals of 3 hours and 1 hour give 0.75 and
// 0.25. The rows keep the order in which the totals arrive.
QList<TotalRow> breakdown(const StudioHours::Rows& rows, Grouping grouping) {
    QList<StudioHours::Total> totals;
    switch (grouping) {
    case Grouping::person:
        totals = StudioHours::Snapshot::byPerson(rows);
        break;
    case Grouping::client:
        totals = StudioHours::Snapshot::byClient(rows);
        break;
    case Grouping::project:
        totals = StudioHours::Snapshot::byProject(rows);
        break;
    case Grouping::task:
        totals = StudioHours::Snapshot::byTask(rows);
        break;
    }
    double sum = 0;
    // The whole sum is needed before the first share, and the next loop moves the totals away, so
    // the two loops cannot be merged.
    for (const StudioHours::Total& total : totals)
        sum += total.seconds;
    QList<TotalRow> result;
    result.reserve(totals.size());
    for (StudioHours::Total& total : totals) {
        // When no group has any time the share is 0, which avoids dividing by zero.
        const double share = sum > 0 ? total.seconds / sum : 0;
        // The last value marks project rows, whose titles BreakdownList::titleFont sets in a
        // fixed-width font.
        result.append({std::move(total), share, grouping == Grouping::project});
    }
    return result;
}

// Halves round away from zero, so 0.125 gives 13. Each row is rounded by itself, so a column need
// not add up to 100: three equal shares show 33 each.
int percentage(double share) {
    return int(std::round(share * 100));
}

QString emptyBreakdownText(const QString& query) {
    if (query.isEmpty())
        return QStringLiteral("Nothing in this period.");
    return QStringLiteral("Nothing matching \u201c") + query +
           QStringLiteral("\u201d in this period.");
}

QString unreadableText(const QStringList& files, const QStringList& rows) {
    return StudioHours::uncountedText(files, rows);
}

// Only a negative direction means the previous period; zero counts as next.
QString stepTitle(int direction, Kind kind) {
    return (direction < 0 ? QStringLiteral("Previous ") : QStringLiteral("Next ")) +
           TimesheetPeriod::label(kind).toLower();
}

QString thisPeriodTitle(Kind kind) {
    return QStringLiteral("This ") + TimesheetPeriod::label(kind).toLower();
}

// Both ends belong to the period. ReportsFigures hides its button for as long as this is true.
bool holds(const TimesheetPeriod& period, Instant now) {
    return now >= period.start && now <= period.end();
}

} // namespace vok::reports
