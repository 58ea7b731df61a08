// The books' layout and its migrations.
#include "store/EntryStore.h"

#include "store/EntryStoreRows.h"

#include "model/Project.h"
#include "model/Search.h"
#include "model/SearchRange.h"
#include "model/TaskList.h"
#include "model/TimeEntry.h"
#include "platform/DataFolder.h"
#include "store/SearchIndex.h"
#include "store/SessionParts.h"
#include "store/TextInterner.h"
#include "store/TimesheetChanges.h"

#include "support/Calendar.h"
#include "support/FileNames.h"
#include "support/JsonRead.h"
#include "support/JsonWriter.h"
#include "support/TextFolding.h"
#include <sqlite3.h>

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vok {

using namespace entry_rows;

namespace {

// Runs a statement whose failure leaves only an unused leftover behind (a SQLite too old to
// drop columns). A failure that also ended the step's transaction is still a failure: what
// came after it would not be undone with the rest of the step.
void executeTolerated(SQLiteDatabase& db, const QString& sql) {
    try {
        db.execute(sql);
    } catch (const SQLiteDatabase::Error&) {
        if (sqlite3_get_autocommit(db.handle()))
            throw;
    }
}

int userVersion(SQLiteDatabase& db) {
    int version = 0;
    db.forEachRow(QStringLiteral("PRAGMA user_version;"), {}, [&](const Row& row) {
        version = static_cast<int>(row.integer(0));
        return false;
    });
    return version;
}

// Blank numbers sort before "!", and a plain comparison is cheaper than trimming each one.
const QString kWithoutNumber =
    QStringLiteral(" WHERE is_internal = 0 AND project_serial < '!' AND TRIM(project_serial) = ''");

void markSessionsWithoutNumberInternal(SQLiteDatabase& db) {
    // Looking first takes no write lock when there is nothing to mark.
    if (anyRow(db, QStringLiteral("SELECT 1 FROM entries") + kWithoutNumber +
                       QStringLiteral(" LIMIT 1;")))
        db.run(QStringLiteral("UPDATE entries SET is_internal = 1") + kWithoutNumber +
               QStringLiteral(";"));
}

void stampProjectsWithoutEditTime(SQLiteDatabase& db, Instant now) {
    if (anyRow(db, QStringLiteral("SELECT 1 FROM projects WHERE updated_at <= 0 LIMIT 1;")))
        db.run(QStringLiteral("UPDATE projects SET updated_at = ?1 WHERE updated_at <= 0;"), {now});
}

// The layout of the first books, columns added since, and the one-time clean-up of short
// sessions.
void migrateToVersion1(SQLiteDatabase& db, Instant now) {
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS entries (\n"
                              "    id TEXT PRIMARY KEY NOT NULL,\n"
                              "    machine_name TEXT NOT NULL,\n"
                              "    started_at REAL NOT NULL,\n"
                              "    ended_at REAL,\n"
                              "    paused_at REAL,\n"
                              "    paused_seconds REAL NOT NULL DEFAULT 0,\n"
                              "    project_serial TEXT NOT NULL,\n"
                              "    project_name TEXT NOT NULL,\n"
                              "    client_name TEXT NOT NULL DEFAULT '',\n"
                              "    note TEXT NOT NULL DEFAULT '',\n"
                              "    task TEXT NOT NULL DEFAULT '',\n"
                              "    is_internal INTEGER NOT NULL DEFAULT 0,\n"
                              "    uploaded_at REAL,\n"
                              "    created_at REAL NOT NULL,\n"
                              "    updated_at REAL NOT NULL,\n"
                              "    deleted_at REAL\n"
                              ");\n"
                              "CREATE INDEX IF NOT EXISTS entries_started_at ON entries "
                              "(started_at DESC);\n"
                              "CREATE TABLE IF NOT EXISTS projects (\n"
                              "    serial TEXT PRIMARY KEY NOT NULL,\n"
                              "    name TEXT NOT NULL,\n"
                              "    client_name TEXT NOT NULL DEFAULT '',\n"
                              "    is_active INTEGER NOT NULL DEFAULT 1,\n"
                              "    updated_at REAL NOT NULL DEFAULT 0,\n"
                              "    created_at REAL NOT NULL DEFAULT 0,\n"
                              "    is_manual INTEGER NOT NULL DEFAULT 0\n"
                              ");\n"
                              "CREATE TABLE IF NOT EXISTS meta (\n"
                              "    key TEXT PRIMARY KEY NOT NULL,\n"
                              "    value TEXT NOT NULL\n"
                              ");"));

    // Read once: columns added below are deliberately not in this set.
    const QSet<QString> entryColumns = columnNames(db, QStringLiteral("entries"));

    static const std::pair<const char*, const char*> addedEntryColumns[] = {
        {"paused_at", "ALTER TABLE entries ADD COLUMN paused_at REAL;"},
        {"paused_seconds",
         "ALTER TABLE entries ADD COLUMN paused_seconds REAL NOT NULL DEFAULT 0;"},
        {"deleted_at", "ALTER TABLE entries ADD COLUMN deleted_at REAL;"},
        {"uploaded_at", "ALTER TABLE entries ADD COLUMN uploaded_at REAL;"},
        {"task", "ALTER TABLE entries ADD COLUMN task TEXT NOT NULL DEFAULT '';"},
    };
    for (const auto& [column, statement] : addedEntryColumns) {
        if (!entryColumns.contains(QLatin1String(column)))
            db.execute(QString::fromLatin1(statement));
    }

    if (!columnNames(db, QStringLiteral("projects")).contains(QStringLiteral("created_at")))
        db.execute(
            QStringLiteral("ALTER TABLE projects ADD COLUMN created_at REAL NOT NULL DEFAULT 0;"));

    // Older books marked internal time by an "INT:" serial.
    if (!entryColumns.contains(QStringLiteral("is_internal"))) {
        db.execute(QStringLiteral(
            "ALTER TABLE entries ADD COLUMN is_internal INTEGER NOT NULL DEFAULT 0;"));
        db.run(QStringLiteral("UPDATE entries SET is_internal = 1, project_serial = '' WHERE "
                              "project_serial LIKE ?1;"),
               {QStringLiteral("INT:%")});
        db.run(QStringLiteral("DELETE FROM projects WHERE serial LIKE ?1;"),
               {QStringLiteral("INT:%")});
    }

    markSessionsWithoutNumberInternal(db);

    // Closed sessions under a minute are soft-deleted once.
    db.run(QStringLiteral("UPDATE entries SET deleted_at = ?1, updated_at = ?1 WHERE "
                          "deleted_at IS NULL AND ended_at IS NOT NULL AND (ended_at - "
                          "started_at - paused_seconds) < 60;"),
           {now});
}

// Leftovers of the old sync go; hand-in state is indexed; projects get an edit time. Books
// at version 1 may stem from an open that stopped before any of this, so each part looks.
void migrateToVersion2(SQLiteDatabase& db, Instant now) {
    executeTolerated(db, QStringLiteral("DROP INDEX IF EXISTS entries_sync_state;"));
    const QSet<QString> entryColumns = columnNames(db, QStringLiteral("entries"));
    for (const char* column : {"sync_state", "sync_error", "remote_serial"}) {
        if (entryColumns.contains(QLatin1String(column)))
            executeTolerated(db, QStringLiteral("ALTER TABLE entries DROP COLUMN ") +
                                     QLatin1String(column) + QStringLiteral(";"));
    }

    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS entries_uploaded ON entries (uploaded_at);"));

    if (!columnNames(db, QStringLiteral("projects")).contains(QStringLiteral("updated_at")))
        db.execute(
            QStringLiteral("ALTER TABLE projects ADD COLUMN updated_at REAL NOT NULL DEFAULT 0;"));
    stampProjectsWithoutEditTime(db, now);
}

// Two partial indexes hold only the rare rows that opening and every start and stop look
// for: the open session, and sessions without a number not yet marked internal. Without them
// each lookup that finds nothing walks the whole history; they cost a save next to nothing.
void migrateToVersion3(SQLiteDatabase& db, Instant) {
    db.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS entries_open ON entries (started_at DESC) WHERE "
        "ended_at IS NULL AND deleted_at IS NULL;\n"
        "CREATE INDEX IF NOT EXISTS entries_without_number ON entries (project_serial) WHERE "
        "is_internal = 0 AND project_serial < '!';"));
}

// The starts of live sessions alone, so the days with sessions are read from a narrow index
// instead of the wide rows. SQLite reads the condition's column from the row unless the index
// holds it too; it is always NULL here and costs a byte. Ordered like entries_started_at, so
// equal starts come in the same order whichever of the two a query is given.
void migrateToVersion4(SQLiteDatabase& db, Instant) {
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS entries_live_started ON entries "
                              "(started_at DESC, deleted_at) WHERE deleted_at IS NULL;"));
}

// The deleted sessions alone, in the Deleted list's order (equal times by rowid, which every
// index ends with), so listing them and tallying those past the list walks this small index
// instead of sorting every deleted row.
void migrateToVersion5(SQLiteDatabase& db, Instant) {
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS entries_deleted ON entries "
                              "(deleted_at DESC) WHERE deleted_at IS NOT NULL;"));
}

// The search index over the live sessions' texts, with the triggers that keep it; it is
// filled after opening.
void migrateToVersion6(SQLiteDatabase& db, Instant) {
    SearchIndex::prepare(db);
}

// The notes of where the timesheets may have fallen behind the sessions, and their triggers.
void migrateToVersion7(SQLiteDatabase& db, Instant) {
    TimesheetChanges::prepare(db);
}

// The notes name the session they are of.
void migrateToVersion8(SQLiteDatabase& db, Instant) {
    TimesheetChanges::noteIds(db);
}

// The sessions the books removed, kept for good: a sheet in a folder not handed in to since
// may still list one.
void migrateToVersion9(SQLiteDatabase& db, Instant) {
    TimesheetChanges::keepRemovals(db);
    TimesheetChanges::takeRemovalsFromNotes(db);
}

// The days split off the open session are tied to it.
void migrateToVersion10(SQLiteDatabase& db, Instant) {
    SessionParts::prepare(db);
    SessionParts::tieSplitRows(db, Calendar::current());
}

} // namespace

void EntryStore::migrate(SQLiteDatabase& db) {
    // Step i brings the books from version i to i + 1 in one transaction that ends by setting
    // the version, so a crash or an error leaves the layout before the step or after it.
    using Step = void (*)(SQLiteDatabase&, Instant);
    static constexpr Step steps[] = {migrateToVersion1, migrateToVersion2, migrateToVersion3,
                                     migrateToVersion4, migrateToVersion5, migrateToVersion6,
                                     migrateToVersion7, migrateToVersion8, migrateToVersion9,
                                     migrateToVersion10};
    constexpr int latest = static_cast<int>(std::size(steps));

    const Instant now = Clock::now();
    // Books that are up to date are only read here: no write lock, no scan of the sessions.
    for (int version = userVersion(db); version < latest;) {
        db.transaction([&] {
            // Another connection may have migrated the file since it was read.
            version = userVersion(db);
            if (version >= latest)
                return;
            steps[version](db, now);
            ++version;
            db.execute(QStringLiteral("PRAGMA user_version = ") + QString::number(version) +
                       QStringLiteral(";"));
        });
    }

    // An index of another layout or fold, or whose triggers need Vok's functions, is started
    // again, the old one set aside; small books get the new one at once, larger ones step by
    // step after opening. Changes other programs made since are left to those steps too:
    // however many there are, opening does not wait for them.
    if (!SearchIndex::isPrepared(db))
        db.transaction([&] { SearchIndex::prepare(db); });
    if (SearchIndex::isBuilding(db) && SearchIndex::rowsToBuild(db) <= kIndexBuiltAtOnce) {
        db.transaction([&] {
            while (SearchIndex::buildStep(db, std::numeric_limits<int>::max())) {
            }
        });
    }

    // Rows written since by other versions of the program, found through the indexes above.
    markSessionsWithoutNumberInternal(db);
    stampProjectsWithoutEditTime(db, now);
}

} // namespace vok
