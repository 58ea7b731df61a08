#pragma once

#include "support/Calendar.h"
#include "support/Instant.h"

#include <QHashFunctions>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>

namespace vok {

// One ISO-8601 week, calendar month or calendar year. Its id names timesheet and report files,
// so every computer of a studio must produce it identically.
//
// Every member works in the period calendar (ISO-8601 in the system's current time zone, read
// afresh at each call); the overloads that take a Calendar are for callers and tests that pin
// the zone.
struct TimesheetPeriod {
    enum class Kind { week, month, year };

    static constexpr std::array<Kind, 3> allKinds{Kind::week, Kind::month, Kind::year};
    // The kinds whose timesheets are handed in; year periods are only read and reported.
    static constexpr std::array<Kind, 2> uploadedKinds{Kind::week, Kind::month};

    // "week", "month", "year" (also the kind's id).
    static QString rawValue(Kind kind);
    // Exactly "week", "month" or "year"; case-sensitive.
    static std::optional<Kind> kindFromRawValue(QStringView rawValue);
    // "Week", "Month", "Year".
    static QString label(Kind kind);
    // The folder of a person's sheets of that kind inside a year folder: "weeks", "months",
    // "years".
    static QString folderName(Kind kind);

    Kind kind = Kind::week;
    Instant start = 0; // always the first moment of a period of its kind

    TimesheetPeriod() = default;
    // The period of the kind that holds the moment.
    TimesheetPeriod(Kind kind, Instant containing, const Calendar& calendar);

    // The ISO-8601 calendar in the system's current time zone, made afresh.
    static Calendar calendar();
    // The period of the kind that holds the clock's now, in that calendar.
    static TimesheetPeriod current(Kind kind);

    bool operator==(const TimesheetPeriod&) const = default;

    // "2025-W05", "2025-03" or "2025".
    QString id() const { return id(calendar()); }
    QString id(const Calendar& calendar) const;

    // "Week 5 · January 27 – February 2", "January 2025" or "2025", in the user's locale.
    QString title() const { return title(QLocale(), calendar()); }
    QString title(const QLocale& locale, const Calendar& calendar) const;

    // The last whole second of the period.
    Instant end() const { return end(calendar()); }
    Instant end(const Calendar& calendar) const;

    // start <= t <= end.
    bool contains(Instant t) const { return contains(t, calendar()); }
    bool contains(Instant t, const Calendar& calendar) const;
    bool isCurrent() const;

    // The year the period's timesheet is filed under: the week-numbering year for a week.
    int year() const { return year(calendar()); }
    int year(const Calendar& calendar) const;

    // The period of the same kind `count` units later (earlier when negative).
    TimesheetPeriod offset(int count) const { return offset(count, calendar()); }
    TimesheetPeriod offset(int count, const Calendar& calendar) const;

    // The period a timesheet file name stands for ("2025-W05.csv", "2025-03.csv", "2025.csv",
    // with or without the extension); absent for any other name.
    static std::optional<TimesheetPeriod> fromFileName(QStringView name, const Calendar& calendar);
};

size_t qHash(const TimesheetPeriod& period, size_t seed = 0) noexcept;

} // namespace vok

template <>
struct std::hash<vok::TimesheetPeriod> {
    size_t operator()(const vok::TimesheetPeriod& period) const noexcept {
        return vok::qHash(period);
    }
};
