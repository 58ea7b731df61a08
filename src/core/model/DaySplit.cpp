#include "model/DaySplit.h"

#include "support/Uuid.h"

#include <algorithm>

namespace vok {

std::optional<Instant> DaySplit::nextMidnight(Instant after, const Calendar& calendar) {
    return calendar.nextMidnight(after);
}

std::optional<DaySplit::Parts> DaySplit::split(const TimeEntry& entry, Instant now,
                                               const Calendar& calendar) {
    if (entry.endedAt)
        return std::nullopt;
    const std::optional<Instant> midnight = nextMidnight(entry.startedAt, calendar);
    if (!midnight || now < *midnight || *midnight <= entry.startedAt)
        return std::nullopt;

    TimeEntry closed = entry;
    if (entry.pausedAt) {
        // A pause that began after midnight adds nothing to the old day.
        closed.pausedSeconds += std::max(0.0, *midnight - *entry.pausedAt);
        closed.pausedAt.reset();
    }
    closed.endedAt = *midnight;
    closed.updatedAt = now;
    closed.uploadedAt.reset();

    TimeEntry next;
    next.id = newUuidString();
    next.machineName = entry.machineName;
    next.startedAt = *midnight;
    next.pausedSeconds = 0;
    next.projectSerial = entry.projectSerial;
    next.projectName = entry.projectName;
    next.isInternal = entry.isInternal;
    next.clientName = entry.clientName;
    next.note = entry.note;
    next.task = entry.task;
    next.createdAt = now;
    next.updatedAt = now;
    // Paused from midnight, or from the pause itself when it began after midnight, so the work
    // done between midnight and that pause still counts.
    if (entry.pausedAt)
        next.pausedAt = std::max(*midnight, *entry.pausedAt);

    return Parts{std::move(closed), std::move(next)};
}

bool DaySplit::holdsNoWork(const TimeEntry& part) {
    // Below what rounding leaves of pauses that add up to the whole part.
    constexpr double kRounding = 1e-3;
    return part.endedAt && part.duration(*part.endedAt) < kRounding;
}

} // namespace vok
