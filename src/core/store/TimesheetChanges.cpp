/*
 * Has triggers on the entries table record changes to finished sessions, so each record joins the
 * transaction of the change it describes. Two tables are filled: timesheet_changes, a numbered log
 * written only while meta holds the metaKey row, and removed_sessions, a set of the ids of deleted
 * sessions, written whether or not that row exists. Everything is created with IF NOT EXISTS, so
 * setting up again is harmless, but an existing trigger keeps its old text until dropTriggers()
 * removes it.
 */
#include "store/TimesheetChanges.h"

#include "store/SQLiteDatabase.h"

#include <QString>

namespace vok {

namespace {

// Whether a change of the row can change a sheet that lists it: the cells of a row come from
// these columns, and a deletion or a restore takes it off or puts it back.
const char* const kListedChange =
    "(old.machine_name IS NOT new.machine_name OR old.started_at IS NOT new.started_at OR "
    "old.ended_at IS NOT new.ended_at OR old.paused_at IS NOT new.paused_at OR "
    "old.paused_seconds IS NOT new.paused_seconds OR "
    "old.project_serial IS NOT new.project_serial OR "
    "old.project_name IS NOT new.project_name OR old.client_name IS NOT new.client_name OR "
    "old.note IS NOT new.note OR old.is_internal IS NOT new.is_internal OR "
    "old.task IS NOT new.task OR (old.deleted_at IS NULL) IS NOT (new.deleted_at IS NULL))";

} // namespace

// The triggers test only that this key exists in meta, not its value. The key is copied into their
// text, so existing triggers go on looking for the old one if it changes here.
const char* const TimesheetChanges::metaKey = "timesheets";

void TimesheetChanges::prepare(SQLiteDatabase& db) {
    const QString watching =
        QStringLiteral("EXISTS (SELECT 1 FROM meta WHERE key = '%1')").arg(QLatin1String(metaKey));
    const QString note =
        QStringLiteral("INSERT INTO timesheet_changes (started_at, id) VALUES (%1, %2);\n");
    // An update logs the old start, and the new one too if it moved: a start changed from 100 to
    // 200 leaves two rows, an edited note leaves one. Ending a running session counts, since
    // either side having an end is enough. AUTOINCREMENT never reuses a seq, even after rows are
    // deleted.
    db.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS timesheet_changes (\n"
                       "    seq INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                       "    started_at REAL NOT NULL,\n"
                       "    id TEXT\n"
                       ");\n"
                       "CREATE TRIGGER IF NOT EXISTS entries_timesheet_insert AFTER INSERT ON "
                       "entries WHEN new.ended_at IS NOT NULL AND ") +
        watching + QStringLiteral(" BEGIN\n") +
        note.arg(QStringLiteral("new.started_at"), QStringLiteral("new.id")) +
        QStringLiteral("END;\n"
                       "CREATE TRIGGER IF NOT EXISTS entries_timesheet_delete AFTER DELETE ON "
                       "entries WHEN old.ended_at IS NOT NULL AND ") +
        watching + QStringLiteral(" BEGIN\n") +
        note.arg(QStringLiteral("old.started_at"), QStringLiteral("old.id")) +
        QStringLiteral("END;\n"
                       "CREATE TRIGGER IF NOT EXISTS entries_timesheet_update AFTER UPDATE ON "
                       "entries WHEN (old.ended_at IS NOT NULL OR new.ended_at IS NOT NULL) AND ") +
        QLatin1String(kListedChange) + QStringLiteral(" AND ") + watching +
        QStringLiteral(" BEGIN\n") +
        note.arg(QStringLiteral("old.started_at"), QStringLiteral("old.id")) +
        QStringLiteral(
            "INSERT INTO timesheet_changes (started_at, id) SELECT new.started_at, new.id WHERE "
            "new.started_at IS NOT old.started_at;\n"
            "END;"));
}

// Brings a log table made without ids up to date. The table must exist already; its older rows
// keep a NULL id.
void TimesheetChanges::noteIds(SQLiteDatabase& db) {
    bool hasIds = false;
    db.forEachRow(QStringLiteral("PRAGMA table_info(timesheet_changes);"), {},
                  [&](const SQLiteDatabase::Row& row) {
                      // Column 1 of table_info is the column's name.
                      hasIds = hasIds || row.text(1) == QLatin1String("id");
                      return true;
                  });
    if (!hasIds)
        db.execute(QStringLiteral("ALTER TABLE timesheet_changes ADD COLUMN id TEXT;"));
    // The drop also takes entries_removed, which prepare() does not create; only keepRemovals()
    // puts it back.
    dropTriggers(db);
    prepare(db);
}

void TimesheetChanges::dropTriggers(SQLiteDatabase& db) {
    db.execute(QStringLiteral("DROP TRIGGER IF EXISTS entries_timesheet_insert;\n"
                              "DROP TRIGGER IF EXISTS entries_timesheet_delete;\n"
                              "DROP TRIGGER IF EXISTS entries_timesheet_update;\n"
                              "DROP TRIGGER IF EXISTS entries_removed;"));
}

// Setting deleted_at is an update, so it adds nothing here.
void TimesheetChanges::keepRemovals(SQLiteDatabase& db) {
    // A running session is on no sheet, so discarding one is no removal.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS removed_sessions (\n"
                              "    id TEXT PRIMARY KEY NOT NULL\n"
                              ") WITHOUT ROWID;\n"
                              "CREATE TRIGGER IF NOT EXISTS entries_removed AFTER DELETE ON "
                              "entries WHEN old.ended_at IS NOT NULL BEGIN\n"
                              "INSERT OR IGNORE INTO removed_sessions (id) VALUES (old.id);\n"
                              "END;"));
}

// Finds earlier removals from the log: an id noted there but absent from entries has been deleted.
// Rows without an id cannot tell and are skipped.
void TimesheetChanges::takeRemovalsFromNotes(SQLiteDatabase& db) {
    db.execute(QStringLiteral("INSERT OR IGNORE INTO removed_sessions (id) SELECT DISTINCT n.id "
                              "FROM timesheet_changes n WHERE n.id IS NOT NULL AND NOT EXISTS "
                              "(SELECT 1 FROM entries e WHERE e.id = n.id);"));
}

void TimesheetChanges::forgetRemovals(SQLiteDatabase& db) {
    db.execute(QStringLiteral("DELETE FROM removed_sessions;"));
    // Puts the trigger back if it had been dropped.
    keepRemovals(db);
}

} // namespace vok
