/*
 * Turns a moment into the week, month or year that holds it, and derives the id, title, end and
 * neighbours from that. A period stores only its kind and first moment, so the rest is computed
 * from the calendar passed in; that calendar should have the same time zone as the one that made
 * the period, or the start may fall on another date. id writes the names that fromFileName reads
 * back.
 */
#include "sync/TimesheetPeriod.h"

#include "support/DateText.h"
#include "support/NumberText.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <limits>
#include <memory>

namespace vok {

namespace {

// An optional "+" then ASCII digits, nothing else; absent when it does not fit an int.
std::optional<int> decimalInteger(QStringView text) {
    // The qualified name reaches the shared parser rather than this function. Only the upper bound
    // needs a check, as a minus sign is not accepted.
    const std::optional<long long> value = vok::decimalInteger(text, false);
    if (!value || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

std::optional<TimesheetPeriod> periodHolding(TimesheetPeriod::Kind kind, const QDate& date,
                                             const Calendar& calendar) {
    // QDate has no year 0 and turns invalid when a day count leads out of its range; both end here
    // as an absent period.
    if (!date.isValid())
        return std::nullopt;
    return TimesheetPeriod(kind, calendar.instant(date), calendar);
}

} // namespace

QString TimesheetPeriod::rawValue(Kind kind) {
    switch (kind) {
    case Kind::week:
        return QStringLiteral("week");
    case Kind::month:
        return QStringLiteral("month");
    case Kind::year:
        return QStringLiteral("year");
    }
    return {};
}

std::optional<TimesheetPeriod::Kind> TimesheetPeriod::kindFromRawValue(QStringView rawValue) {
    // Compares with what rawValue writes, so reading and writing cannot drift apart.
    for (Kind kind : allKinds) {
        if (rawValue == TimesheetPeriod::rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

QString TimesheetPeriod::label(Kind kind) {
    switch (kind) {
    case Kind::week:
        return QStringLiteral("Week");
    case Kind::month:
        return QStringLiteral("Month");
    case Kind::year:
        return QStringLiteral("Year");
    }
    return {};
}

QString TimesheetPeriod::folderName(Kind kind) {
    switch (kind) {
    case Kind::week:
        return QStringLiteral("weeks");
    case Kind::month:
        return QStringLiteral("months");
    case Kind::year:
        return QStringLiteral("years");
    }
    return {};
}

TimesheetPeriod::TimesheetPeriod(Kind kind, Instant containing, const Calendar& calendar)
    : kind(kind) {
    // Any moment inside the period gives the same start, which lets periods be compared by kind
    // and start alone. Wednesday 29 January 2025 as a week starts on Monday 27 January.
    switch (kind) {
    case Kind::week:
        start = calendar.startOfWeek(containing);
        break;
    case Kind::month:
        start = calendar.startOfMonth(containing);
        break;
    case Kind::year:
        start = calendar.startOfYear(containing);
        break;
    }
}

Calendar TimesheetPeriod::calendar() {
    return Calendar::iso8601(QTimeZone::systemTimeZone());
}

TimesheetPeriod TimesheetPeriod::current(Kind kind) {
    return TimesheetPeriod(kind, Clock::now(), calendar());
}

QString TimesheetPeriod::id(const Calendar& calendar) const {
    switch (kind) {
    case Kind::week: {
        // The year must be the week-numbering one: the week starting on Monday 30 December 2024 is
        // "2025-W01". The zero padding keeps the fixed widths that file names are read by.
        const IsoWeek week = calendar.isoWeek(start);
        return zeroPadded(week.yearForWeekOfYear, 4) + QStringLiteral("-W") +
               zeroPadded(week.weekOfYear, 2);
    }
    case Kind::month: {
        const QDate date = calendar.date(start);
        return zeroPadded(date.year(), 4) + u'-' + zeroPadded(date.month(), 2);
    }
    case Kind::year:
        return zeroPadded(calendar.date(start).year(), 4);
    }
    return {};
}

QString TimesheetPeriod::title(const QLocale& locale, const Calendar& calendar) const {
    const QTimeZone& zone = calendar.timeZone;
    switch (kind) {
    case Kind::week:
        // The end is the last second of Sunday, so the second date is the week's own last day and
        // not the Monday after it.
        return QStringLiteral("Week ") + QString::number(calendar.isoWeek(start).weekOfYear) +
               QStringLiteral(" \u00B7 ") + dateFromSkeleton(start, u"dMMMM", locale, zone) +
               QStringLiteral(" \u2013 ") + dateFromSkeleton(end(calendar), u"dMMMM", locale, zone);
    case Kind::month:
        return dateFromSkeleton(start, u"yMMMM", locale, zone);
    case Kind::year:
        return QString::number(calendar.date(start).year());
    }
    return {};
}

Instant TimesheetPeriod::end(const Calendar& calendar) const {
    // Finds the start of the next period and steps back one second. Calendar steps are used
    // because months differ in length and a week with a clock change does not have 168 hours.
    Instant next = start;
    switch (kind) {
    case Kind::week:
        next = calendar.addingDays(start, 7);
        break;
    case Kind::month:
        next = calendar.addingMonths(start, 1);
        break;
    case Kind::year:
        next = calendar.addingYears(start, 1);
        break;
    }
    return next - 1;
}

bool TimesheetPeriod::contains(Instant t, const Calendar& calendar) const {
    // Both ends are included. As end is one second before the next start, neighbouring periods
    // neither overlap nor leave a second out.
    return t >= start && t <= end(calendar);
}

bool TimesheetPeriod::isCurrent() const {
    return contains(Clock::now());
}

int TimesheetPeriod::year(const Calendar& calendar) const {
    // Matches the year in id: the week of 30 December 2024 is filed under 2025.
    if (kind == Kind::week)
        return calendar.isoWeek(start).yearForWeekOfYear;
    return calendar.date(start).year();
}

TimesheetPeriod TimesheetPeriod::offset(int count, const Calendar& calendar) const {
    // Starting from the first day of the period, a month step never meets a day the target month
    // lacks, as 31 January plus one month would. The constructor then sets the start afresh, so
    // January 2025 with -1 gives December 2024.
    Instant moved = start;
    switch (kind) {
    case Kind::week:
        moved = calendar.addingDays(start, 7 * count);
        break;
    case Kind::month:
        moved = calendar.addingMonths(start, count);
        break;
    case Kind::year:
        moved = calendar.addingYears(start, count);
        break;
    }
    return TimesheetPeriod(kind, moved, calendar);
}

std::optional<TimesheetPeriod> TimesheetPeriod::fromFileName(QStringView name,
                                                             const Calendar& calendar) {
    QStringView stem = name;
    if (stem.endsWith(u".csv"))
        stem.chop(4);
    QList<QStringView> pieces;
    for (QStringView piece : stem.split(u'-', Qt::SkipEmptyParts))
        pieces << piece;

    if (pieces.size() == 1) {
        // The whole stem is measured, not the piece: "2025-" also splits into one piece but has 5
        // characters and is refused.
        if (stem.size() != 4)
            return std::nullopt;
        const std::optional<int> year = decimalInteger(pieces[0]);
        if (!year)
            return std::nullopt;
        // Any day of the year would do, as the constructor goes back to its start; mid-June is far
        // from both edges.
        return periodHolding(Kind::year, QDate(*year, 6, 15), calendar);
    }
    if (pieces.size() != 2)
        return std::nullopt;

    if (pieces[1].startsWith(u'W')) {
        const std::optional<int> year = decimalInteger(pieces[0]);
        const std::optional<int> week = decimalInteger(pieces[1].mid(1));
        if (year && week) {
            // Week 1 is the week that holds 4 January.
            const QDate january4(*year, 1, 4);
            if (january4.isValid()) {
                // For "2025-W05", 4 January 2025 is a Saturday, day 6, so the Monday of week 1 is
                // 5 days earlier, 30 December 2024. Adding (5 - 1) * 7 = 28 days gives 27 January
                // 2025.
                const QDate monday = january4.addDays(1 - january4.dayOfWeek());
                // Computed in 64 bits, because a week number near the int limit times 7 would
                // overflow an int.
                const qint64 days = (qint64(*week) - 1) * 7;
                if (const auto period = periodHolding(Kind::week, monday.addDays(days), calendar))
                    return period;
            }
        }
    }

    // A week name that gave no period also comes here and ends as absent, since "W05" is not a
    // plain number.
    const std::optional<int> year = decimalInteger(pieces[0]);
    const std::optional<int> month = decimalInteger(pieces[1]);
    if (!year || !month || *month < 1 || *month > 12)
        return std::nullopt;
    // Every month has a 15th, so only the year can still make the date invalid.
    return periodHolding(Kind::month, QDate(*year, *month, 15), calendar);
}

size_t qHash(const TimesheetPeriod& period, size_t seed) noexcept {
    // Hashes the same two fields that operator== compares, so equal periods get equal hashes for
    // the same seed.
    return qHashMulti(seed, TimesheetPeriod::rawValue(period.kind), period.start);
}

} // namespace vok
