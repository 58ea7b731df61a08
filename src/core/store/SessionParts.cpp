// The ties between the open session and the days split off it, and the store's operations on
// them.
#include "store/SessionParts.h"

#include "store/EntryStore.h"
#include "store/EntryStoreRows.h"

#include "support/Calendar.h"

#include <algorithm>

namespace vok {

using namespace entry_rows;

void SessionParts::prepare(SQLiteDatabase& db) {
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS session_parts (\n"
                              "    part_id TEXT PRIMARY KEY NOT NULL,\n"
                              "    open_id TEXT NOT NULL\n"
                              ");\n"
                              "CREATE INDEX IF NOT EXISTS session_parts_open ON session_parts "
                              "(open_id);"));
}

void SessionParts::tieSplitRows(SQLiteDatabase& db, const Calendar& calendar) {
    const std::optional<TimeEntry> open =
        firstEntry(db, selectEntries(" FROM entries WHERE ended_at IS NULL AND deleted_at IS "
                                     "NULL ORDER BY started_at DESC LIMIT 1;"));
    if (!open)
        return;
    // A day, even one of 25 hours, begins less than two days before its midnight.
    constexpr double twoDays = 2 * 86400;
    // Days paused from end to end were not written; the days before such a gap were found
    // only this far back.
    constexpr double longestGap = 14 * 86400;
    const auto sameWork = [](const TimeEntry& row, const TimeEntry& later) {
        return row.machineName == later.machineName && row.isInternal == later.isInternal &&
               row.projectSerial == later.projectSerial &&
               (!row.isInternal || row.projectName == later.projectName);
    };
    TimeEntry later = *open;
    for (;;) {
        const QList<TimeEntry> before =
            queryEntries(db,
                         selectEntries(" FROM entries WHERE started_at >= ?1 AND started_at < ?2 "
                                       "AND ended_at = ?2 AND deleted_at IS NULL AND id <> ?3;"),
                         {later.startedAt - twoDays, later.startedAt, later.id});
        const auto day = std::find_if(before.cbegin(), before.cend(), [&](const TimeEntry& row) {
            return sameWork(row, later) && calendar.nextMidnight(row.startedAt) == later.startedAt;
        });
        std::optional<TimeEntry> found;
        if (day != before.cend()) {
            found = *day;
        } else if (calendar.startOfDay(later.startedAt) == later.startedAt) {
            // A part that begins at midnight with no day before it came after days paused
            // whole: its day before is this computer's last row before it, when that is a day
            // of the same work ending at its own first midnight, before the part.
            found = firstEntry(
                db,
                selectEntries(" FROM entries WHERE started_at >= ?1 AND "
                              "started_at < ?2 AND deleted_at IS NULL AND id <> "
                              "?3 AND machine_name = ?4 ORDER BY started_at DESC, "
                              "rowid ASC LIMIT 1;"),
                {later.startedAt - longestGap, later.startedAt, later.id, later.machineName});
            if (found &&
                !(found->endedAt && *found->endedAt < later.startedAt && sameWork(*found, later) &&
                  calendar.nextMidnight(found->startedAt) == found->endedAt))
                found.reset();
        }
        if (!found)
            return;
        db.run(QStringLiteral("INSERT OR REPLACE INTO session_parts (part_id, open_id) VALUES "
                              "(?1, ?2);"),
               {found->id, open->id});
        later = *found;
    }
}

QList<TimeEntry> EntryStore::sessionParts(const QString& openId) {
    std::lock_guard lock(m_mutex);
    return queryEntries(m_database,
                        selectEntries(" FROM entries WHERE deleted_at IS NULL AND id IN (SELECT "
                                      "part_id FROM session_parts WHERE open_id = ?1) ORDER BY "
                                      "started_at ASC, rowid ASC;"),
                        {openId});
}

void EntryStore::tieSessionParts(const QString& openId, const QStringList& partIds) {
    std::lock_guard lock(m_mutex);
    write([&] {
        m_database.run(QStringLiteral("DELETE FROM session_parts WHERE open_id = ?1;"), {openId});
        for (const QString& id : partIds)
            m_database.run(QStringLiteral("INSERT OR REPLACE INTO session_parts (part_id, "
                                          "open_id) VALUES (?1, ?2);"),
                           {id, openId});
    });
}

void EntryStore::untieSessionParts(const QString& openId) {
    std::lock_guard lock(m_mutex);
    write([&] {
        // Ties of rows that ended or went some other way go too. One deleted while open keeps
        // its own: an Undo may let it run on.
        m_database.run(QStringLiteral("DELETE FROM session_parts WHERE open_id = ?1 OR NOT EXISTS "
                                      "(SELECT 1 FROM entries WHERE id = session_parts.open_id "
                                      "AND ended_at IS NULL);"),
                       {openId});
    });
}

} // namespace vok
