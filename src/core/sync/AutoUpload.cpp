/*
 * Turns moments into the distinct periods that contain them. The public functions differ in which
 * moments they gather; each passes them through addPeriodsContaining into one list, which skips
 * repeats, and calls sortLatestFirst once at the end. No state is kept between calls.
 */
#include "sync/AutoUpload.h"

#include <algorithm>

namespace vok {

namespace {

using Kind = TimesheetPeriod::Kind;

void addPeriodsContaining(Instant moment, const Calendar& calendar,
                          QList<TimesheetPeriod>& periods) {
    for (const Kind kind : TimesheetPeriod::uploadedKinds) {
        const TimesheetPeriod period(kind, moment, calendar);
        // The lists stay short: one entry per distinct week and month.
        if (!periods.contains(period))
            periods << period;
    }
}

void sortLatestFirst(QList<TimesheetPeriod>& periods) {
    std::stable_sort(periods.begin(), periods.end(),
                     [](const TimesheetPeriod& a, const TimesheetPeriod& b) {
                         if (a.start != b.start)
                             return a.start > b.start;
                         // When a month opens on the first day of a week, both periods share a
                         // start: week against month gives true, month against week false. Two of
                         // the same kind give false both ways, as the sort requires.
                         return a.kind == Kind::week && b.kind == Kind::month;
                     });
}

} // namespace

QList<TimesheetPeriod> AutoUpload::periods(const QList<TimeEntry>& needingUpload, Instant now,
                                           const Calendar& calendar) {
    return periods(needingUpload, {}, now, calendar);
}

QList<TimesheetPeriod> AutoUpload::periods(const QList<TimeEntry>& needingUpload,
                                           const QList<Instant>& changedStarts, Instant now,
                                           const Calendar& calendar) {
    QList<TimesheetPeriod> periods;
    // Added unconditionally, so the current periods are present even when both lists are empty.
    addPeriodsContaining(now, calendar, periods);
    // A session still running adds nothing. A deleted one that has ended still counts, since
    // deletedAt is not tested here as it is in shouldSend.
    for (const TimeEntry& entry : needingUpload)
        if (entry.endedAt)
            addPeriodsContaining(entry.startedAt, calendar, periods);
    for (const Instant start : changedStarts)
        addPeriodsContaining(start, calendar, periods);
    sortLatestFirst(periods);
    return periods;
}

QList<TimesheetPeriod> AutoUpload::allPeriods(const QList<Instant>& coveringDays,
                                              const Calendar& calendar) {
    QList<TimesheetPeriod> periods;
    for (const Instant day : coveringDays)
        addPeriodsContaining(day, calendar, periods);
    sortLatestFirst(periods);
    return periods;
}

bool AutoUpload::shouldSend(const TimeEntry& entry) {
    return entry.endedAt.has_value() && !entry.deletedAt.has_value();
}

} // namespace vok
