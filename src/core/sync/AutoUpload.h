#pragma once

#include "model/TimeEntry.h"
#include "support/Calendar.h"
#include "support/Instant.h"
#include "sync/TimesheetPeriod.h"

#include <QList>

namespace vok {

// Which timesheet periods to hand in. Pure functions on values.
struct AutoUpload {
    // The current week and month, plus the week and month in which each finished session
    // started; latest first, the week before the month at equal starts.
    static QList<TimesheetPeriod> periods(const QList<TimeEntry>& needingUpload, Instant now,
                                          const Calendar& calendar);
    // The same, with the week and month of each start at which the books noted a change: the
    // periods sessions left as well as those they came to.
    static QList<TimesheetPeriod> periods(const QList<TimeEntry>& needingUpload,
                                          const QList<Instant>& changedStarts, Instant now,
                                          const Calendar& calendar);
    // The week and month of every given day; same order.
    static QList<TimesheetPeriod> allPeriods(const QList<Instant>& coveringDays,
                                             const Calendar& calendar);
    // Finished and not deleted.
    static bool shouldSend(const TimeEntry& entry);
};

} // namespace vok
