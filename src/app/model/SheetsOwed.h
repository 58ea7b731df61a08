#pragma once

#include "model/TimeEntry.h"
#include "support/Instant.h"
#include "sync/TimesheetPeriod.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <utility>

namespace vok {

class EntryStore;

// What the books owe this person's sheets in a studio folder: every change they noted within a
// sheet's time, the hand-in mark of each session on it, and taking off the deleted sessions it
// lists. One mark stands for a session's week and month sheet both, so it is set (a deleted
// session's cleared, a note spent) only where every sheet that holds the session's moment was
// written. A sheet left alone because it cannot be read keeps everything it is owed: a later
// pass finds its period due again, says it was left, and writes it once it reads whole.
struct SheetsOwed {
    SheetsOwed() = delete;

    // A stretch of time [first, second).
    using Span = std::pair<Instant, Instant>;

    // The parts of [from, to) that none of the periods left alone holds.
    static QList<Span> settledSpans(Instant from, Instant to,
                                    const QList<TimesheetPeriod>& leftAlone);

    // `period`'s sheet holds `entries` as the books made them when the notes went up to
    // `noted`, and the other kind's sheets sharing its time were brought along except those
    // `leftAlone`. Marks the sessions, clears the marks of deleted ones and spends the notes,
    // in the settled spans of the period only, in one transaction. Whether any was marked.
    static bool settle(EntryStore& store, const QString& folder, std::int64_t noted,
                       const TimesheetPeriod& period, const QList<TimeEntry>& entries,
                       const QList<TimesheetPeriod>& leftAlone);

    // After a pass wrote every period due, save those left alone: spends the notes up to
    // `upTo` outside them.
    static void settlePass(EntryStore& store, const QString& folder, std::int64_t upTo,
                           const QList<TimesheetPeriod>& leftAlone);
};

} // namespace vok
