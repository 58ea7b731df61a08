#pragma once

#include "support/Instant.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <optional>

namespace vok {

// An ISO-8601 week: the week-numbering year (which may differ from the calendar year around
// New Year) and the week number 1...53.
struct IsoWeek {
    int yearForWeekOfYear = 0;
    int weekOfYear = 0;

    bool operator==(const IsoWeek&) const = default;
};

// Gregorian calendar work in one explicit time zone. Instants keep their sub-second fraction:
// results that are "the start of" something are whole seconds, results of adding keep the
// input's fraction. Moments beyond about three million years from 1970, and NaN, are clamped
// (NaN to the far past) so that hostile values never overflow.
//
// Wall times that do not exist (inside a daylight-saving gap) map to the first moment after the
// gap; wall times that occur twice map to their first occurrence.
struct Calendar {
    QTimeZone timeZone = QTimeZone::utc();
    // Monday-first weeks with week 1 holding 4 January (the ISO-8601 calendar).
    bool isIso8601 = false;
    Qt::DayOfWeek firstWeekday = Qt::Sunday;

    // The system time zone with the default locale's first weekday.
    static Calendar current();
    // The ISO-8601 calendar: Monday first, in the given zone.
    static Calendar iso8601(QTimeZone zone = QTimeZone::systemTimeZone());
    // A Gregorian calendar in the given zone with the given first weekday.
    static Calendar gregorian(QTimeZone zone, Qt::DayOfWeek firstWeekday = Qt::Sunday);

    // The local date and time of a moment, to the millisecond (fraction floored).
    QDateTime dateTime(Instant t) const;
    QDate date(Instant t) const;
    QTime time(Instant t) const;
    // The moment at a wall time on a date (gap: first moment after it; repeat: first one).
    // An invalid date gives NaN.
    Instant instant(QDate date, QTime time = QTime(0, 0)) const;

    // Offset from UTC in seconds at a moment.
    int offsetFromUtc(Instant t) const;

    Instant startOfDay(Instant t) const;
    // First moment of the week (by firstWeekday, Monday for the ISO-8601 calendar) holding t.
    Instant startOfWeek(Instant t) const;
    Instant startOfMonth(Instant t) const;
    Instant startOfYear(Instant t) const;
    bool isSameDay(Instant a, Instant b) const;

    // Calendar arithmetic keeping the wall-clock time: a day missing from the target month
    // becomes the month's last day (31 March minus one month is the end of February); a wall
    // time that falls into a gap moves forward by the gap's length. Negative counts go back.
    // A count beyond a million years leaves the moment unchanged.
    Instant addingDays(Instant t, int days) const;
    Instant addingMonths(Instant t, int months) const;
    Instant addingYears(Instant t, int years) const;

    // The next moment strictly after `after` whose wall time is 00:00:00, or the first moment
    // after the gap when that midnight is skipped. Absent past the last representable date.
    std::optional<Instant> nextMidnight(Instant after) const;

    // ISO-8601 week-numbering year and week of the moment's local date (whatever the calendar's
    // first weekday).
    IsoWeek isoWeek(Instant t) const;
};

// A moment as a UTC QDateTime, to the millisecond (fraction floored).
QDateTime utcDateTime(Instant t);
// A QDateTime as a moment (millisecond precision).
Instant toInstant(const QDateTime& dateTime);

} // namespace vok
