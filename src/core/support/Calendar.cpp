#include "support/Calendar.h"

#include "support/NumberText.h"
#include "support/ZoneOffsets.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vok {
namespace {

constexpr qint64 kDay = 86400;

// Whole seconds at or before t, and the fraction left over (exact for the instants we meet).
struct Split {
    qint64 seconds;
    double fraction;
};

// Moments read from files may be anything: beyond about three million years (or NaN) they are
// clamped, so that no conversion to an integer overflows.
constexpr double kFarthest = 1e14;

Split split(Instant t) {
    if (!(t > -kFarthest))
        t = -kFarthest;
    else if (t > kFarthest)
        t = kFarthest;
    const double whole = std::floor(t);
    return {static_cast<qint64>(whole), t - whole};
}

struct Local {
    QDate date;
    qint64 secondOfDay;
};

Local localParts(const QTimeZone& zone, qint64 seconds) {
    const qint64 local = seconds + ZoneOffsets::offsetAt(zone, seconds);
    const qint64 days = floorDiv(local, kDay);
    return {QDate::fromJulianDay(days + kJulianDayOf1970), local - days * kDay};
}

// The wall clock reading of a local date and second of day, counted like UTC seconds.
qint64 wallSeconds(QDate date, qint64 secondOfDay) {
    return (date.toJulianDay() - kJulianDayOf1970) * kDay + secondOfDay;
}

enum class GapPolicy {
    FirstMomentAfter, // the moment the gap ends
    ShiftForward,     // later by the gap's length (02:30 in a one-hour gap reads 03:30)
};

// The moment a wall clock reading happens: its first occurrence when it happens twice.
qint64 resolveWall(const QTimeZone& zone, qint64 wall, GapPolicy policy) {
    // No zone moves more than a day, so the offsets a day either side are the candidates.
    const int before = ZoneOffsets::offsetAt(zone, wall - kDay);
    const int after = ZoneOffsets::offsetAt(zone, wall + kDay);
    std::optional<qint64> best;
    for (const int offset : {before, after}) {
        const qint64 candidate = wall - offset;
        if (ZoneOffsets::offsetAt(zone, candidate) == offset && (!best || candidate < *best))
            best = candidate;
    }
    if (best)
        return *best;
    // The reading falls into a gap: clocks jumped from `before` to `after`.
    if (policy == GapPolicy::ShiftForward || after <= before)
        return wall - before;
    qint64 lo = wall - after;  // still before the jump
    qint64 hi = wall - before; // already after it
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (ZoneOffsets::offsetAt(zone, mid) == before)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

} // namespace

Calendar Calendar::current() {
    return Calendar{QTimeZone::systemTimeZone(), false, QLocale().firstDayOfWeek()};
}

Calendar Calendar::iso8601(QTimeZone zone) {
    return Calendar{std::move(zone), true, Qt::Monday};
}

Calendar Calendar::gregorian(QTimeZone zone, Qt::DayOfWeek firstWeekday) {
    return Calendar{std::move(zone), false, firstWeekday};
}

QDateTime Calendar::dateTime(Instant t) const {
    return utcDateTime(t).toTimeZone(timeZone);
}

QDate Calendar::date(Instant t) const {
    return localParts(timeZone, split(t).seconds).date;
}

QTime Calendar::time(Instant t) const {
    const Split s = split(t);
    const Local local = localParts(timeZone, s.seconds);
    const int ms = std::min(999, static_cast<int>(s.fraction * 1000));
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(local.secondOfDay) * 1000 + ms);
}

Instant Calendar::instant(QDate date, QTime time) const {
    if (!date.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    const int ms = time.isValid() ? time.msecsSinceStartOfDay() : 0;
    const qint64 wall = wallSeconds(date, ms / 1000);
    const qint64 seconds = resolveWall(timeZone, wall, GapPolicy::FirstMomentAfter);
    return static_cast<Instant>(seconds) + (ms % 1000) / 1000.0;
}

int Calendar::offsetFromUtc(Instant t) const {
    return ZoneOffsets::offsetAt(timeZone, split(t).seconds);
}

Instant Calendar::startOfDay(Instant t) const {
    return instant(date(t));
}

Instant Calendar::startOfWeek(Instant t) const {
    const QDate day = date(t);
    const int first = isIso8601 ? Qt::Monday : firstWeekday;
    const int back = (day.dayOfWeek() - first + 7) % 7;
    return instant(day.addDays(-back));
}

Instant Calendar::startOfMonth(Instant t) const {
    const QDate day = date(t);
    return instant(QDate(day.year(), day.month(), 1));
}

Instant Calendar::startOfYear(Instant t) const {
    return instant(QDate(date(t).year(), 1, 1));
}

bool Calendar::isSameDay(Instant a, Instant b) const {
    return date(a) == date(b);
}

namespace {

template <typename Step>
Instant addingCalendarUnits(const QTimeZone& zone, Instant t, Step step) {
    const Split s = split(t);
    const Local local = localParts(zone, s.seconds);
    const QDate target = step(local.date);
    if (!target.isValid())
        return t;
    const qint64 wall = wallSeconds(target, local.secondOfDay);
    return static_cast<Instant>(resolveWall(zone, wall, GapPolicy::ShiftForward)) + s.fraction;
}

} // namespace

Instant Calendar::addingDays(Instant t, int days) const {
    return addingCalendarUnits(timeZone, t, [days](QDate d) { return d.addDays(days); });
}

// QDate's month and year arithmetic is not overflow-safe; no real count comes near this.
constexpr int kMostYears = 1'000'000;

Instant Calendar::addingMonths(Instant t, int months) const {
    if (std::abs(months / 12) > kMostYears)
        return t;
    return addingCalendarUnits(timeZone, t, [months](QDate d) { return d.addMonths(months); });
}

Instant Calendar::addingYears(Instant t, int years) const {
    if (std::abs(years) > kMostYears)
        return t;
    return addingCalendarUnits(timeZone, t, [years](QDate d) { return d.addYears(years); });
}

std::optional<Instant> Calendar::nextMidnight(Instant after) const {
    if (!std::isfinite(after))
        return std::nullopt;
    const QDate next = date(after).addDays(1);
    if (!next.isValid() || next.year() > 9999)
        return std::nullopt;
    return instant(next);
}

IsoWeek Calendar::isoWeek(Instant t) const {
    int year = 0;
    const int week = date(t).weekNumber(&year);
    return {year, week};
}

QDateTime utcDateTime(Instant t) {
    const Split s = split(t);
    const qint64 ms =
        s.seconds * 1000 + std::min<qint64>(999, static_cast<qint64>(s.fraction * 1000));
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

Instant toInstant(const QDateTime& dateTime) {
    const qint64 ms = dateTime.toMSecsSinceEpoch();
    const qint64 seconds = floorDiv(ms, 1000);
    return static_cast<Instant>(seconds) + static_cast<double>(ms - seconds * 1000) / 1000.0;
}

} // namespace vok
