#pragma once

#include "model/TimeEntry.h"
#include "support/Calendar.h"
#include "support/Instant.h"

#include <optional>

namespace vok {

// Cutting a session that is still open when midnight passes. Pure: the current time and the
// calendar are passed in.
class DaySplit {
public:
    DaySplit() = delete;

    struct Parts {
        TimeEntry closed; // the session up to midnight, same id
        TimeEntry next;   // a new open session from midnight

        bool operator==(const Parts&) const = default;
    };

    // The first moment after `after` at which the calendar reads 00:00:00 (the first moment
    // after a skipped midnight, the first of a repeated one).
    static std::optional<Instant> nextMidnight(Instant after, const Calendar& calendar);

    // Cuts an open session at the first midnight after its start, once that midnight has come.
    // A session that crossed several midnights needs one call per midnight.
    static std::optional<Parts> split(const TimeEntry& entry, Instant now,
                                      const Calendar& calendar);

    // A finished part paused from end to end holds no time worked and is not written: it would
    // stand in History and on a timesheet as a day of nothing. Any time worked at all keeps it.
    static bool holdsNoWork(const TimeEntry& part);
};

} // namespace vok
