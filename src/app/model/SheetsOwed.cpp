/*
 * Records in the store what a round of sheet writing has covered. Both entry points cut the
 * left-alone periods out of their range with settledSpans, then change the store for the remaining
 * spans in one transaction. settle also updates hand-in marks for one period, while settlePass
 * only spends notes, over all time.
 */
#include "app/model/SheetsOwed.h"

#include "store/EntryStore.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace vok {

QList<SheetsOwed::Span> SheetsOwed::settledSpans(Instant from, Instant to,
                                                 const QList<TimesheetPeriod>& leftAlone) {
    QList<Span> alone;
    for (const TimesheetPeriod& period : leftAlone)
        alone << Span(period.start, period.offset(1).start);
    // The single sweep below needs the spans in order of their start.
    std::sort(alone.begin(), alone.end());
    QList<Span> settled;
    // The cursor is the end of what has been dealt with. From 0 to 30 with [-3, 4) and [10, 17)
    // left alone, it moves to 4, yields [4, 10), moves to 17, and the tail yields [17, 30).
    Instant cursor = from;
    for (const Span& span : alone) {
        if (span.second <= cursor || span.first >= to)
            continue;
        if (span.first > cursor)
            settled << Span(cursor, span.first);
        cursor = std::max(cursor, span.second);
    }
    if (cursor < to)
        settled << Span(cursor, to);
    return settled;
}

bool SheetsOwed::settle(EntryStore& store, const QString& folder, std::int64_t noted,
                        const TimesheetPeriod& period, const QList<TimeEntry>& entries,
                        const QList<TimesheetPeriod>& leftAlone) {
    const QList<Span> spans = settledSpans(period.start, period.offset(1).start, leftAlone);
    // A session belongs where it starts, even if it ends in a later span.
    const auto settled = [&](Instant at) {
        return std::any_of(spans.begin(), spans.end(),
                           [at](const Span& span) { return span.first <= at && at < span.second; });
    };
    QList<TimeEntry> marking;
    for (const TimeEntry& entry : entries)
        if (settled(entry.startedAt))
            marking << entry;
    bool marked = false;
    store.transaction([&] {
        // A session edited while its sheet was being written stays in need of hand-in. The
        // marks are this folder's from here on, with those made for another folder cleared.
        marked = !store.markHandedInTo(folder, marking, Clock::now()).isEmpty();
        // Deleted sessions keep their mark until no sheet that held them lists them.
        QStringList deleted;
        // The start is checked against the span's end because a session beginning exactly there
        // belongs to the next span and must keep its mark.
        for (const Span& span : spans)
            for (const TimeEntry& entry : store.deletedEntries(span.first, span.second))
                if (entry.startedAt < span.second)
                    deleted << entry.id;
        if (!deleted.isEmpty())
            store.clearUploaded(deleted);
        // Only notes up to `noted` go: writeSheet takes that number before reading the books, so a
        // change made during the write keeps its note.
        for (const Span& span : spans)
            store.forgetTimesheetNotes(folder, noted, span.first, span.second);
    });
    return marked;
}

void SheetsOwed::settlePass(EntryStore& store, const QString& folder, std::int64_t upTo,
                            const QList<TimesheetPeriod>& leftAlone) {
    // With nothing left alone, the infinite ends give one span over all time.
    const QList<Span> spans = settledSpans(-std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::infinity(), leftAlone);
    store.transaction([&] {
        for (const Span& span : spans)
            store.forgetTimesheetNotes(folder, upTo, span.first, span.second);
    });
}

} // namespace vok
