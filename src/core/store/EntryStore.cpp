#include "store/EntryStore.h"

#include "model/Project.h"
#include "model/Search.h"
#include "model/SearchRange.h"
#include "model/TaskList.h"
#include "model/TimeEntry.h"
#include "platform/DataFolder.h"
#include "store/SearchIndex.h"
#include "store/TextInterner.h"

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
namespace {

using Value = SQLiteDatabase::Value;
using Row = SQLiteDatabase::Row;

const QString kEntryColumns =
    QStringLiteral("id, machine_name, started_at, ended_at, paused_at, paused_seconds,\n"
                   "project_serial, project_name, client_name, note, is_internal,\n"
                   "uploaded_at, created_at, updated_at, deleted_at, task");

const QString kProjectColumns =
    QStringLiteral("serial, name, client_name, is_active, updated_at, created_at");

const QString kTasksKey = QStringLiteral("tasks");

QString selectEntries(const char* tail) {
    return QStringLiteral("SELECT ") + kEntryColumns + QString::fromLatin1(tail);
}

// The same columns for a read of live sessions only, whose deletion time is NULL whatever the
// row holds: one column fewer for SQLite to take apart on every row of a long read.
QString selectLiveEntries(const char* tail) {
    static const QString columns =
        QString(kEntryColumns).replace(QStringLiteral("deleted_at"), QStringLiteral("NULL"));
    return QStringLiteral("SELECT ") + columns + QString::fromLatin1(tail);
}

QString selectProjects(const char* tail) {
    return QStringLiteral("SELECT ") + kProjectColumns + QString::fromLatin1(tail);
}

// The texts of the rows of one read, one table per column: a text repeated from row to row
// is decoded once and shared. The id is each row's own. Notes are free text: a short trial
// tells whether they repeat, where holding thousands of unique ones costs more than it saves.
// Ids and notes, mostly each row's own, are decoded into shared blocks: a read of thousands
// of rows then makes a few allocations for them instead of one for each.
struct EntryTexts {
    TextBlocks blocks;
    TextInterner machine, serial, projectName, client;
    TextInterner note{256, &blocks};
    TextInterner task;
};

// Fills a session in place, so that a list made ready beforehand takes it without a copy.
void decodeInto(const Row& row, EntryTexts* texts, TimeEntry& e) {
    const auto text = [&](TextInterner EntryTexts::*table, int column) {
        return texts ? (texts->*table).text(row.utf8(column)) : row.text(column);
    };
    e.id = texts ? texts->blocks.text(row.utf8(0)) : row.text(0);
    e.machineName = text(&EntryTexts::machine, 1);
    e.startedAt = row.real(2);
    e.endedAt = row.optionalReal(3);
    e.pausedAt = row.optionalReal(4);
    e.pausedSeconds = row.real(5);
    e.projectSerial = text(&EntryTexts::serial, 6);
    e.projectName = text(&EntryTexts::projectName, 7);
    e.clientName = text(&EntryTexts::client, 8);
    e.note = text(&EntryTexts::note, 9);
    e.isInternal = row.integer(10) != 0;
    e.uploadedAt = row.optionalReal(11);
    e.createdAt = row.real(12);
    e.updatedAt = row.real(13);
    e.deletedAt = row.optionalReal(14);
    e.task = text(&EntryTexts::task, 15);
}

TimeEntry decode(const Row& row, EntryTexts* texts) {
    TimeEntry e;
    decodeInto(row, texts, e);
    return e;
}

Project decodeProject(const Row& row) {
    Project p;
    p.serial = row.text(0);
    p.name = row.text(1);
    p.clientName = row.text(2);
    p.isActive = row.integer(3) != 0;
    p.updatedAt = row.real(4);
    p.createdAt = row.real(5);
    return p;
}

QList<TimeEntry> queryEntries(SQLiteDatabase& db, const QString& sql,
                              const QList<Value>& values = {}) {
    EntryTexts texts;
    QList<TimeEntry> entries;
    db.forEachRow(sql, values, [&](const Row& row) {
        entries.append(decode(row, &texts));
        return true;
    });
    return entries;
}

// The live sessions that started in [from, to), counted on the index of live starts alone:
// the read that follows walks the same index pages, by then in the cache.
qsizetype liveStartsBetween(SQLiteDatabase& db, Instant from, Instant to) {
    qsizetype count = 0;
    db.forEachRow(QStringLiteral("SELECT count(*) FROM entries WHERE started_at >= ?1 AND "
                                 "started_at < ?2 AND deleted_at IS NULL;"),
                  {from, to}, [&](const Row& row) {
                      count = static_cast<qsizetype>(row.integer(0));
                      return false;
                  });
    return count;
}

// Reads the live sessions that started in [from, to) into the n entries from `out` on, newest
// first (rows stored in start order follow one another in the table, which SQLite then reaches
// by a step instead of a search from the root, so they are walked oldest first and placed
// from the back). Returns the number of rows read: with fewer than n, the first entries stay
// empty. Rows beyond n, when another connection added sessions since they were counted, go
// before the others in `more`, or are only counted.
qsizetype fillLiveEntries(SQLiteDatabase& db, EntryTexts& texts, Instant from, Instant to,
                          TimeEntry* out, qsizetype n, QList<TimeEntry>* more = nullptr) {
    qsizetype next = n;
    qsizetype read = 0;
    db.forEachRow(selectLiveEntries(" FROM entries WHERE started_at >= ?1 AND started_at < ?2 "
                                    "AND deleted_at IS NULL ORDER BY started_at ASC;"),
                  {from, to}, [&](const Row& row) {
                      ++read;
                      if (next > 0)
                          decodeInto(row, &texts, out[--next]);
                      else if (more)
                          more->prepend(decode(row, &texts));
                      return true;
                  });
    return read;
}

// Reads of at least this many rows are shared between two connections on two threads, in
// parts of the range that each takes as it comes free: a year of sessions then takes little
// more than half as long, however late the other thread starts. Shorter reads are not worth
// handing over.
constexpr qsizetype kSplitReadRows = 2000;
constexpr int kSplitReadParts = 8;

// The threads that help with long reads. They only ever read, so they wait on nothing, and
// they stay a while between reads, which keeps them quick to start.
QThreadPool& splitReaders() {
    static QThreadPool pool;
    return pool;
}

std::optional<TimeEntry> firstEntry(SQLiteDatabase& db, const QString& sql,
                                    const QList<Value>& values = {}, EntryTexts* texts = nullptr) {
    std::optional<TimeEntry> found;
    db.forEachRow(sql, values, [&](const Row& row) {
        found = decode(row, texts);
        return false;
    });
    return found;
}

// Reads the live sessions with the given rowids, each with its place in the list; none
// when the list is empty.
void readLive(SQLiteDatabase& db, const std::vector<std::int64_t>& rowids, EntryTexts& texts,
              const std::function<void(std::size_t, TimeEntry&&)>& take) {
    if (rowids.empty())
        return;
    // Each rowid with its place, sorted to be found again as rows come.
    std::vector<std::pair<std::int64_t, std::size_t>> places;
    places.reserve(rowids.size());
    QString list;
    list.reserve(static_cast<qsizetype>(rowids.size()) * 8 + 2);
    list.append(u'[');
    for (std::size_t i = 0; i < rowids.size(); ++i) {
        places.emplace_back(rowids[i], i);
        if (i > 0)
            list.append(u',');
        list.append(QString::number(rowids[i]));
    }
    list.append(u']');
    std::sort(places.begin(), places.end());

    static const QString sql =
        QStringLiteral("SELECT ") + kEntryColumns +
        QStringLiteral(", rowid FROM entries WHERE rowid IN (SELECT value FROM json_each(?1)) "
                       "AND deleted_at IS NULL;");
    db.forEachRow(sql, {list}, [&](const Row& row) {
        const std::int64_t rowid = row.integer(16);
        const auto place = std::lower_bound(places.begin(), places.end(),
                                            std::pair<std::int64_t, std::size_t>(rowid, 0));
        if (place == places.end() || place->first != rowid)
            return true;
        TimeEntry entry = decode(row, &texts);
        // A rowid listed twice goes to each place.
        for (auto next = place + 1; next != places.end() && next->first == rowid; ++next)
            take(next->second, TimeEntry(entry));
        take(place->second, std::move(entry));
        return true;
    });
}

// Appends the live sessions with the given rowids that match, in the order of the rowids.
void appendMatching(SQLiteDatabase& db, const std::vector<std::int64_t>& rowids,
                    const Search::Needle& needle, EntryTexts& texts, QList<TimeEntry>& to) {
    std::vector<std::optional<TimeEntry>> read(rowids.size());
    readLive(db, rowids, texts,
             [&](std::size_t place, TimeEntry&& entry) { read[place] = std::move(entry); });
    for (std::optional<TimeEntry>& entry : read) {
        if (entry && entry->matches(needle))
            to.append(std::move(*entry));
    }
}

// A search through the search index: false, with nothing found, when the index cannot answer
// it.
bool searchIndexed(SQLiteDatabase& db, const Search::Needle& needle, std::optional<Instant> start,
                   int limit, QList<TimeEntry>& found) {
    const std::optional<QString> match = SearchIndex::query(needle.folded);
    bool changed = false;
    if (!match || !SearchIndex::answers(db, changed))
        return false;

    // The index names sessions by start, newest second first; those of one second and any
    // it names wrongly are put right by reading them. Once enough are found, the rest of
    // that second is read too, and nothing after it can come first.
    struct Hit {
        std::int64_t rowid;
        TimeEntry entry;
    };
    std::vector<Hit> hits;
    EntryTexts texts;
    // Rows changed since the last fold (by another program, say) are read as they are now;
    // they do not count towards the hits that end the walk below, which may pass them by.
    static const QString noted =
        QStringLiteral("SELECT ") + kEntryColumns +
        QStringLiteral(", rowid FROM entries WHERE rowid IN (SELECT row FROM "
                       "entry_search_changes) AND deleted_at IS NULL;");
    if (changed) {
        db.forEachRow(noted, {}, [&](const Row& row) {
            TimeEntry entry = decode(row, &texts);
            if ((!start || entry.startedAt >= *start) && entry.matches(needle))
                hits.push_back(Hit{row.integer(16), std::move(entry)});
            return true;
        });
    }
    const std::size_t notedHits = hits.size();
    std::vector<std::int64_t> keys;
    std::vector<std::int64_t> rowids;
    const auto readKeys = [&] {
        rowids.clear();
        for (const std::int64_t key : keys)
            rowids.push_back(SearchIndex::rowid(key));
        readLive(db, rowids, texts, [&](std::size_t place, TimeEntry&& entry) {
            if (SearchIndex::key(entry.startedAt, rowids[place]) == keys[place] &&
                (!start || entry.startedAt >= *start) && entry.matches(needle))
                hits.push_back(Hit{rowids[place], std::move(entry)});
        });
        keys.clear();
    };
    std::optional<std::int64_t> lastSecond;
    db.forEachRow(
        QStringLiteral("SELECT rowid FROM entry_search WHERE entry_search MATCH ?1 AND rowid >= "
                       "?2 ORDER BY rowid DESC;"),
        {*match, start ? SearchIndex::firstKey(*start) : std::int64_t(0)}, [&](const Row& row) {
            const std::int64_t key = row.integer(0);
            if (lastSecond && SearchIndex::second(key) < *lastSecond)
                return false;
            keys.push_back(key);
            const std::size_t indexedHits = hits.size() - notedHits;
            const auto wanted = std::max<std::size_t>(
                64, static_cast<std::size_t>(limit) - std::min<std::size_t>(indexedHits, limit));
            if (keys.size() >= wanted) {
                readKeys();
                if (!lastSecond && hits.size() - notedHits >= static_cast<std::size_t>(limit))
                    lastSecond = SearchIndex::second(key);
            }
            return true;
        });
    readKeys();

    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.entry.startedAt > b.entry.startedAt ||
               (a.entry.startedAt == b.entry.startedAt && a.rowid < b.rowid);
    });
    hits.erase(std::unique(hits.begin(), hits.end(),
                           [](const Hit& a, const Hit& b) { return a.rowid == b.rowid; }),
               hits.end());
    found.reserve(std::min<qsizetype>(limit, static_cast<qsizetype>(hits.size())));
    for (Hit& hit : hits) {
        if (found.size() >= limit)
            break;
        found.append(std::move(hit.entry));
    }
    return true;
}

std::optional<Project> firstProject(SQLiteDatabase& db, const QString& sql,
                                    const QList<Value>& values) {
    std::optional<Project> found;
    db.forEachRow(sql, values, [&](const Row& row) {
        found = decodeProject(row);
        return false;
    });
    return found;
}

QSet<QString> columnNames(SQLiteDatabase& db, const QString& table) {
    QSet<QString> names;
    db.forEachRow(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(");"), {},
                  [&](const Row& row) {
                      names.insert(row.text(1));
                      return true;
                  });
    return names;
}

bool anyRow(SQLiteDatabase& db, const QString& sql) {
    bool found = false;
    db.forEachRow(sql, {}, [&](const Row&) {
        found = true;
        return false;
    });
    return found;
}

// Inserts a project, new rows marked typed-here or not; an existing row keeps its mark.
QString insertProjectSql(bool manual) {
    return QStringLiteral("INSERT INTO projects (serial, name, client_name, is_active, is_manual, "
                          "updated_at, created_at) VALUES (?1,?2,?3,?4,") +
           (manual ? QStringLiteral("1") : QStringLiteral("0")) +
           QStringLiteral(",?5,?6) ON CONFLICT(serial) DO UPDATE SET name = excluded.name, "
                          "client_name = excluded.client_name, is_active = excluded.is_active, "
                          "updated_at = excluded.updated_at, created_at = excluded.created_at;");
}

QList<Value> projectValues(const Project& p) {
    return {p.serial, p.name, p.clientName, Value::boolean(p.isActive), p.updatedAt, p.createdAt};
}

const QString& saveSql() {
    static const QString sql =
        QStringLiteral("INSERT INTO entries (") + kEntryColumns +
        QStringLiteral(
            ") VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16) ON CONFLICT(id) "
            "DO UPDATE SET machine_name = excluded.machine_name, "
            "started_at = excluded.started_at, ended_at = excluded.ended_at, "
            "paused_at = excluded.paused_at, paused_seconds = excluded.paused_seconds, "
            "project_serial = excluded.project_serial, project_name = excluded.project_name, "
            "client_name = excluded.client_name, note = excluded.note, "
            "is_internal = excluded.is_internal, uploaded_at = excluded.uploaded_at, "
            "updated_at = excluded.updated_at, deleted_at = excluded.deleted_at, "
            "task = excluded.task;");
    return sql;
}

void saveRow(SQLiteDatabase& db, const TimeEntry& e, Instant savedAt) {
    db.run(saveSql(),
           {e.id, e.machineName, e.startedAt, e.endedAt, e.pausedAt, e.pausedSeconds,
            e.projectSerial, e.projectName, e.clientName, e.note, Value::boolean(e.isInternal),
            e.uploadedAt, e.createdAt, savedAt, e.deletedAt, e.task});
}

} // namespace

// --- File, opening and migration ---

EntryStore::InvalidAdministrationId::InvalidAdministrationId(const QString& id)
    : vok::Error(QStringLiteral("The administration id \u201C") + id +
                 QStringLiteral("\u201D cannot be used in a file name.")) {}

QString EntryStore::url(const QString& administrationId) {
    // The id is checked before the folder is made.
    if (!isSafeFileNameComponent(administrationId))
        throw InvalidAdministrationId(administrationId);
    return url(administrationId, DataFolder::path());
}

QString EntryStore::url(const QString& administrationId, const QString& folder) {
    // The id comes from settings and invitation files: it must not lead out of the folder.
    if (!isSafeFileNameComponent(administrationId))
        throw InvalidAdministrationId(administrationId);
    const QString file =
        administrationId == QLatin1String("default")
            ? QStringLiteral("vok.sqlite3")
            : QStringLiteral("vok-") + administrationId + QStringLiteral(".sqlite3");
    return folder + QLatin1Char('/') + file;
}

QString EntryStore::defaultURL() {
    return url(QStringLiteral("default"));
}

namespace {

// Sessions a search index build adds per step: a write waits at most for one step.
constexpr int kIndexStepRows = 2000;
// Books with at most this many sessions to index get it at once, as they open.
constexpr std::int64_t kIndexBuiltAtOnce = 5000;

} // namespace

EntryStore::EntryStore(const QString& path, IndexBuild indexBuild)
    : m_database(path) {
    migrate(m_database);
    const bool inMemory = filePath().isEmpty();
    if (inMemory) {
        while (buildSearchIndexStep(std::numeric_limits<int>::max())) {
        }
    } else if (indexBuild == IndexBuild::inBackground && SearchIndex::isBuilding(m_database)) {
        m_indexBuilder = std::thread([this] { buildSearchIndexInBackground(); });
    }
}

EntryStore::~EntryStore() {
    m_closing = true;
    if (m_indexBuilder.joinable())
        m_indexBuilder.join();
}

bool EntryStore::isSearchIndexReady() {
    std::lock_guard lock(m_mutex);
    return SearchIndex::isReady(m_database);
}

bool EntryStore::buildSearchIndexStep(int rows) {
    std::lock_guard lock(m_mutex);
    bool more = false;
    write([&] { more = SearchIndex::buildStep(m_database, rows); });
    return more;
}

void EntryStore::buildSearchIndexInBackground() {
    try {
        while (!m_closing && buildSearchIndexStep(kIndexStepRows))
            std::this_thread::yield(); // a waiting write goes first
    } catch (const std::exception&) {
        // Searches go on reading every session; the next opening goes on from here.
    }
}

void EntryStore::setStatementHook(SQLiteDatabase::StatementHook hook) {
    std::lock_guard searchLock(m_searchMutex);
    std::lock_guard lock(m_mutex);
    m_statementHook = std::move(hook);
    m_database.setStatementHook(m_statementHook);
    if (m_searcher)
        m_searcher->setStatementHook(m_statementHook);
}

QString EntryStore::filePath() {
    std::lock_guard lock(m_mutex);
    const char* name = sqlite3_db_filename(m_database.handle(), "main");
    return name ? QString::fromUtf8(name) : QString();
}

EntryStore::Version EntryStore::version() {
    std::lock_guard lock(m_mutex);
    return Version{m_database.dataVersion(), m_database.totalChanges()};
}

std::unique_ptr<EntryStore> EntryStore::inMemory() {
    return std::make_unique<EntryStore>(QStringLiteral(":memory:"));
}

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

} // namespace

void EntryStore::migrate(SQLiteDatabase& db) {
    // Step i brings the books from version i to i + 1 in one transaction that ends by setting
    // the version, so a crash or an error leaves the layout before the step or after it.
    using Step = void (*)(SQLiteDatabase&, Instant);
    static constexpr Step steps[] = {migrateToVersion1, migrateToVersion2, migrateToVersion3,
                                     migrateToVersion4, migrateToVersion5, migrateToVersion6};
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
    // again; small books get it at once, larger ones step by step after opening.
    if (!SearchIndex::isPrepared(db))
        db.transaction([&] { SearchIndex::prepare(db); });
    if (SearchIndex::isBuilding(db) && SearchIndex::rowsToBuild(db) <= kIndexBuiltAtOnce) {
        db.transaction([&] {
            while (SearchIndex::buildStep(db, std::numeric_limits<int>::max())) {
            }
        });
    }
    // Changes other programs made since.
    if (SearchIndex::hasChanges(db))
        db.transaction([&] { SearchIndex::fold(db); });

    // Rows written since by other versions of the program, found through the indexes above.
    markSessionsWithoutNumberInternal(db);
    stampProjectsWithoutEditTime(db, now);
}

void EntryStore::transaction(const std::function<void()>& work) {
    std::lock_guard lock(m_mutex);
    write(work);
}

void EntryStore::write(const std::function<void()>& work) {
    if (!sqlite3_get_autocommit(m_database.handle())) {
        m_database.savepoint(work);
        return;
    }
    // The search index takes in what the triggers noted in one pass, in the same transaction.
    m_database.transaction([&] {
        work();
        SearchIndex::fold(m_database);
    });
}

// --- Sessions ---

void EntryStore::save(const TimeEntry& entry) {
    std::lock_guard lock(m_mutex);
    write([&] { saveRow(m_database, entry, Clock::now()); });
}

void EntryStore::saveAll(const QList<TimeEntry>& entries) {
    std::lock_guard lock(m_mutex);
    if (entries.isEmpty())
        return;
    const Instant now = Clock::now();
    write([&] {
        for (const TimeEntry& entry : entries)
            saveRow(m_database, entry, now);
    });
}

void EntryStore::deleteEntry(const QString& id) {
    std::lock_guard lock(m_mutex);
    write([&] {
        m_database.run(
            QStringLiteral("UPDATE entries SET deleted_at = ?1, updated_at = ?1 WHERE id = ?2;"),
            {Clock::now(), id});
    });
}

void EntryStore::purge(const QString& id) {
    std::lock_guard lock(m_mutex);
    write([&] { m_database.run(QStringLiteral("DELETE FROM entries WHERE id = ?1;"), {id}); });
}

void EntryStore::restore(const QString& id) {
    std::lock_guard lock(m_mutex);
    write([&] {
        m_database.run(
            QStringLiteral("UPDATE entries SET deleted_at = NULL, updated_at = ?1 WHERE id = ?2;"),
            {Clock::now(), id});
    });
}

QList<TimeEntry> EntryStore::deletedEntries(int limit) {
    std::lock_guard lock(m_mutex);
    return queryEntries(m_database,
                        selectEntries(" FROM entries WHERE deleted_at IS NOT NULL ORDER BY "
                                      "deleted_at DESC, rowid ASC LIMIT ?1;"),
                        {limit});
}

EntryStore::DeletedTally EntryStore::deletedTally(int skipped, Instant now) {
    std::lock_guard lock(m_mutex);
    // TimeEntry::duration, term for term and in the list's order, so the sum comes out as
    // adding up the read sessions would.
    DeletedTally tally;
    m_database.forEachRow(
        QStringLiteral("SELECT count(*), total(max(0.0, coalesce(ended_at, ?2) - started_at - "
                       "(paused_seconds + CASE WHEN paused_at IS NULL THEN 0.0 "
                       "ELSE max(0.0, coalesce(ended_at, ?2) - paused_at) END))) "
                       "FROM (SELECT started_at, ended_at, paused_at, paused_seconds FROM entries "
                       "WHERE deleted_at IS NOT NULL ORDER BY deleted_at DESC, rowid ASC "
                       "LIMIT -1 OFFSET ?1);"),
        {std::max(skipped, 0), now}, [&](const Row& row) {
            tally.count = row.integer(0);
            tally.duration = row.real(1);
            return false;
        });
    return tally;
}

void EntryStore::purgeDeleted(Instant olderThan) {
    std::lock_guard lock(m_mutex);
    write([&] {
        m_database.run(
            QStringLiteral("DELETE FROM entries WHERE deleted_at IS NOT NULL AND deleted_at < ?1;"),
            {olderThan});
    });
}

std::optional<TimeEntry> EntryStore::entry(const QString& id) {
    std::lock_guard lock(m_mutex);
    return firstEntry(m_database,
                      selectEntries(" FROM entries WHERE id = ?1 AND deleted_at IS NULL;"), {id});
}

std::optional<TimeEntry> EntryStore::storedEntry(const QString& id) {
    std::lock_guard lock(m_mutex);
    return firstEntry(m_database, selectEntries(" FROM entries WHERE id = ?1;"), {id});
}

std::optional<TimeEntry> EntryStore::openEntry() {
    std::lock_guard lock(m_mutex);
    return firstEntry(m_database, selectEntries(" FROM entries WHERE ended_at IS NULL AND "
                                                "deleted_at IS NULL ORDER BY started_at DESC "
                                                "LIMIT 1;"));
}

QList<TimeEntry> EntryStore::recentEntries(int limit) {
    std::lock_guard lock(m_mutex);
    // A limit that takes in every live session reads them as a range does, the long read
    // shared between two connections.
    if (limit >= kSplitReadRows && sqlite3_get_autocommit(m_database.handle())) {
        qsizetype count = 0;
        Instant first = 0, last = 0;
        m_database.forEachRow(QStringLiteral("SELECT count(*), min(started_at), max(started_at) "
                                             "FROM entries WHERE deleted_at IS NULL;"),
                              {}, [&](const Row& row) {
                                  count = static_cast<qsizetype>(row.integer(0));
                                  first = row.real(1);
                                  last = row.real(2);
                                  return false;
                              });
        const Instant to = std::nextafter(last, std::numeric_limits<double>::infinity());
        // More than the limit: the newest sessions from the limit's oldest start on are a
        // range too, cut to the limit after the read (a start shared at the edge reads a few
        // more).
        std::optional<Instant> from;
        if (count <= limit)
            from = first;
        else
            m_database.forEachRow(QStringLiteral("SELECT started_at FROM entries WHERE "
                                                 "deleted_at IS NULL ORDER BY started_at DESC "
                                                 "LIMIT 1 OFFSET ?1;"),
                                  {limit - 1}, [&](const Row& row) {
                                      from = row.real(0);
                                      return false;
                                  });
        if (from) {
            QList<TimeEntry> found = readLiveRange(
                *from, to, count <= limit ? count : liveStartsBetween(m_database, *from, to));
            // Sessions another connection added since the count may go past the limit.
            if (found.size() > limit)
                found.resize(limit);
            return found;
        }
    }
    return queryEntries(m_database,
                        selectEntries(" FROM entries WHERE deleted_at IS NULL ORDER BY "
                                      "started_at DESC LIMIT ?1;"),
                        {limit});
}

void EntryStore::readLiveEntries(const std::function<void(const QList<TimeEntry>&)>& take) {
    static const QString sql =
        selectLiveEntries(" FROM entries WHERE deleted_at IS NULL ORDER BY started_at DESC;");
    std::unique_ptr<SQLiteDatabase> own;
    QList<TimeEntry> all;
    {
        std::lock_guard lock(m_mutex);
        const char* name = sqlite3_db_filename(m_database.handle(), "main");
        if (name && *name)
            own = std::make_unique<SQLiteDatabase>(QString::fromUtf8(name));
        else
            all = queryEntries(m_database, sql);
    }
    if (!own) {
        if (!all.isEmpty())
            take(all);
        return;
    }
    // The texts shared within a part go with it, and the pages read stay few.
    constexpr qsizetype kPart = 4096;
    own->withSmallPageCache([&] {
        auto texts = std::make_unique<EntryTexts>();
        QList<TimeEntry> part;
        part.reserve(kPart);
        own->forEachRow(sql, {}, [&](const Row& row) {
            part.append(decode(row, texts.get()));
            if (part.size() == kPart) {
                take(part);
                part.clear();
                texts = std::make_unique<EntryTexts>();
            }
            return true;
        });
        if (!part.isEmpty())
            take(part);
    });
}

QHash<QString, EntryStore::ProjectTally> EntryStore::projectTallies(int limit, Instant now) {
    // A long read: through the search side's connection, so a write does not wait for it.
    std::lock_guard searchLock(m_searchMutex);
    std::unique_lock lock(m_mutex);
    SQLiteDatabase* reader = searchReader();
    if (reader)
        lock.unlock();
    SQLiteDatabase& db = reader ? *reader : m_database;
    QHash<QString, ProjectTally> tallies;
    TextInterner serials;
    // The order and limit of recentEntries(), so the same sessions add up in the same order.
    db.forEachRow(
        QStringLiteral("SELECT project_serial, started_at, ended_at, paused_at, paused_seconds, "
                       "is_internal FROM entries WHERE deleted_at IS NULL ORDER BY started_at "
                       "DESC LIMIT ?1;"),
        {limit}, [&](const Row& row) {
            if (row.integer(5) != 0)
                return true;
            TimeEntry span;
            span.startedAt = row.real(1);
            span.endedAt = row.optionalReal(2);
            span.pausedAt = row.optionalReal(3);
            span.pausedSeconds = row.real(4);
            ProjectTally& tally = tallies[serials.text(row.utf8(0))];
            tally.sessions += 1;
            tally.total += span.duration(now);
            if (!tally.lastStarted || span.startedAt >= *tally.lastStarted)
                tally.lastStarted = span.startedAt;
            return true;
        });
    return tallies;
}

QList<Instant> EntryStore::trackedDays(const Calendar& calendar) {
    std::lock_guard lock(m_mutex);
    QList<Instant> days;
    // The index of live starts is walked newest first without touching the rows. Going back in
    // time, a start at or after the last day found lies on that day: the calendar is asked
    // once per day, not once per session.
    m_database.forEachRow(QStringLiteral("SELECT started_at FROM entries WHERE deleted_at IS NULL "
                                         "ORDER BY started_at DESC;"),
                          {}, [&](const Row& row) {
                              const Instant started = row.real(0);
                              if (!days.isEmpty() && started >= days.last())
                                  return true;
                              const Instant day = calendar.startOfDay(started);
                              if (days.isEmpty() || days.last() != day)
                                  days.append(day);
                              return true;
                          });
    return days;
}

QList<TimeEntry> EntryStore::entries(Instant day, const Calendar& calendar) {
    std::lock_guard lock(m_mutex);
    const Instant from = calendar.startOfDay(day);
    const Instant to = calendar.addingDays(from, 1);
    return queryEntries(
        m_database,
        selectLiveEntries(" FROM entries WHERE started_at >= ?1 AND started_at < ?2 "
                          "AND deleted_at IS NULL ORDER BY started_at ASC;"),
        {from, to});
}

QList<TimeEntry> EntryStore::entries(Instant from, Instant to) {
    std::lock_guard lock(m_mutex);
    return readLiveRange(from, to, liveStartsBetween(m_database, from, to));
}

QList<TimeEntry> EntryStore::readLiveRange(Instant from, Instant to, qsizetype counted) {
    // Inside a transaction the other connection would not see its changes.
    const bool inTransaction = !sqlite3_get_autocommit(m_database.handle());
    if (counted >= kSplitReadRows && !inTransaction && openReader()) {
        if (std::optional<QList<TimeEntry>> found = splitRead(from, to, counted))
            return *std::move(found);
    }
    QList<TimeEntry> found(counted);
    EntryTexts texts;
    const qsizetype read =
        fillLiveEntries(m_database, texts, from, to, found.data(), counted, &found);
    // Another connection may commit between the count and the read: rows beyond the count
    // went before the others, and fewer rows left the first entries empty.
    found.remove(0, std::max<qsizetype>(0, counted - read));
    return found;
}

bool EntryStore::openReader() {
    if (!m_reader && !m_noReader) {
        const char* name = sqlite3_db_filename(m_database.handle(), "main");
        try {
            if (name && *name)
                m_reader = std::make_unique<SQLiteDatabase>(QString::fromUtf8(name));
        } catch (const std::exception&) {
            // Long reads then stay on the one connection.
        }
        m_noReader = !m_reader;
    }
    return m_reader != nullptr;
}

std::optional<QList<TimeEntry>> EntryStore::splitRead(Instant from, Instant to, qsizetype counted) {
    // A commit by another connection after this shows in the version; one since the count, in
    // the parts' rows, which then do not fill the list exactly.
    const std::int64_t version = m_database.dataVersion();
    // The list holds the newest first: this thread takes parts from the oldest end and places
    // them from the back of the list, the other from the newest end and places them from the
    // front. Each counts a part as it takes it, so neither waits for the other to start.
    struct Part {
        Instant from, to;
        qsizetype count = 0, read = -1;
    };
    std::array<Part, kSplitReadParts> parts;
    for (int k = 0; k < kSplitReadParts; ++k) {
        parts[size_t(k)].from = k == 0 ? from : from + (to - from) * k / kSplitReadParts;
        parts[size_t(k)].to =
            k == kSplitReadParts - 1 ? to : from + (to - from) * (k + 1) / kSplitReadParts;
    }
    QList<TimeEntry> found(counted);
    TimeEntry* entries = found.data();
    std::mutex placing;
    int oldest = 0, newest = kSplitReadParts - 1; // the parts not taken yet
    qsizetype front = 0, back = counted;          // the entries not placed yet
    bool overfilled = false;
    const auto readParts = [&](SQLiteDatabase& db, bool fromNewest) {
        EntryTexts texts;
        for (;;) {
            int k = 0;
            {
                std::lock_guard lock(placing);
                if (overfilled || oldest > newest)
                    return;
                k = fromNewest ? newest-- : oldest++;
            }
            Part& part = parts[size_t(k)];
            part.count = liveStartsBetween(db, part.from, part.to);
            qsizetype at = 0;
            {
                std::lock_guard lock(placing);
                // Parts that outnumber the count would overwrite each other's entries.
                if (part.count > back - front) {
                    overfilled = true;
                    return;
                }
                at = fromNewest ? std::exchange(front, front + part.count) : back -= part.count;
            }
            part.read = fillLiveEntries(db, texts, part.from, part.to, entries + at, part.count);
        }
    };
    std::promise<void> helped;
    std::future<void> helpDone = helped.get_future();
    SQLiteDatabase& reader = *m_reader;
    splitReaders().start([&] {
        try {
            readParts(reader, true);
            helped.set_value();
        } catch (...) {
            helped.set_exception(std::current_exception());
        }
    });
    // The other thread writes into the list until it is done, whatever happens here.
    const auto waitForIt = qScopeGuard([&] {
        if (helpDone.valid())
            helpDone.wait();
    });
    readParts(m_database, false);
    helpDone.get();
    // A commit by another connection since the count may have reached one part and not
    // another: the one connection's read then tells what the books hold.
    if (overfilled || front != back)
        return std::nullopt;
    for (const Part& part : parts)
        if (part.read != part.count)
            return std::nullopt;
    if (m_database.dataVersion() != version)
        return std::nullopt;
    return found;
}

bool EntryStore::hasFinishedEntries() {
    std::lock_guard lock(m_mutex);
    return anyRow(m_database, QStringLiteral("SELECT 1 FROM entries WHERE deleted_at IS NULL AND "
                                             "ended_at IS NOT NULL LIMIT 1;"));
}

QList<TimeEntry> EntryStore::entriesNotUploaded() {
    std::lock_guard lock(m_mutex);
    return queryEntries(m_database,
                        selectEntries(" FROM entries WHERE ended_at IS NOT NULL AND deleted_at IS "
                                      "NULL AND uploaded_at IS NULL ORDER BY started_at ASC;"));
}

QList<TimeEntry> EntryStore::entriesNeedingUpload() {
    std::lock_guard lock(m_mutex);
    return queryEntries(
        m_database, selectEntries(" FROM entries WHERE ended_at IS NOT NULL AND ((deleted_at IS "
                                  "NULL AND (uploaded_at IS NULL OR updated_at > uploaded_at)) OR "
                                  "(deleted_at IS NOT NULL AND uploaded_at IS NOT NULL)) ORDER BY "
                                  "started_at ASC;"));
}

void EntryStore::clearUploaded(const QStringList& ids) {
    std::lock_guard lock(m_mutex);
    if (ids.isEmpty())
        return;
    write([&] {
        for (const QString& id : ids)
            m_database.run(QStringLiteral("UPDATE entries SET uploaded_at = NULL WHERE id = ?1;"),
                           {id});
    });
}

QList<TimeEntry> EntryStore::deletedEntries(Instant from, Instant to) {
    std::lock_guard lock(m_mutex);
    return queryEntries(m_database,
                        selectEntries(" FROM entries WHERE deleted_at IS NOT NULL AND uploaded_at "
                                      "IS NOT NULL AND started_at >= ?1 AND started_at <= ?2;"),
                        {from, to});
}

void EntryStore::markUploaded(const QStringList& ids, Instant at) {
    std::lock_guard lock(m_mutex);
    if (ids.isEmpty())
        return;
    write([&] {
        for (const QString& id : ids)
            m_database.run(
                QStringLiteral(
                    "UPDATE entries SET uploaded_at = ?1, updated_at = ?1 WHERE id = ?2;"),
                {at, id});
    });
}

QStringList EntryStore::markUploadedIfUnchanged(const QList<TimeEntry>& entries, Instant at) {
    std::lock_guard lock(m_mutex);
    QStringList marked;
    if (entries.isEmpty())
        return marked;
    write([&] {
        for (const TimeEntry& entry : entries) {
            m_database.run(QStringLiteral("UPDATE entries SET uploaded_at = ?1, updated_at = ?1 "
                                          "WHERE id = ?2 AND updated_at = ?3;"),
                           {at, entry.id, entry.updatedAt});
            if (m_database.changes() > 0)
                marked.append(entry.id);
        }
    });
    return marked;
}

QList<TimeEntry> EntryStore::search(const QString& query, SearchRange range, Instant now,
                                    int limit) {
    QList<TimeEntry> found;
    if (trimmed(query).isEmpty() || limit <= 0)
        return found;
    const std::optional<Instant> start = range.start(now, Calendar::current());
    const Search::Needle needle(query);
    std::lock_guard searchLock(m_searchMutex);
    std::unique_lock lock(m_mutex);
    SQLiteDatabase* reader = searchReader();
    // With a connection of its own, a search holds no lock a write takes.
    if (reader)
        lock.unlock();
    // Inside a transaction the texts took in changes that may yet be undone.
    const auto forgetUncommitted = qScopeGuard([&] {
        if (!reader)
            m_searchTexts.invalidate();
    });
    SQLiteDatabase& db = reader ? *reader : m_database;
    if (searchIndexed(db, needle, start, limit, found))
        return found;

    // Short needles: the folded texts held in memory pick the sessions, which are then read whole
    // together: one statement for them all costs a fraction of one per session, each its own read
    // transaction. The session's own rule decides (a number shows only once the project has
    // one); should it turn one down, more are picked.
    if (reader)
        lock.lock();
    m_searchTexts.catchUp();
    if (reader)
        lock.unlock();
    EntryTexts texts;
    std::vector<std::int64_t> picked;
    m_searchTexts.forEachMatch(db, needle, start, [&](std::int64_t rowid) {
        picked.push_back(rowid);
        if (found.size() + static_cast<qsizetype>(picked.size()) < limit)
            return true;
        appendMatching(db, picked, needle, texts, found);
        picked.clear();
        return found.size() < limit;
    });
    appendMatching(db, picked, needle, texts, found);
    return found;
}

SQLiteDatabase* EntryStore::searchReader() {
    // Inside a transaction the other connection would not see its changes; in-memory books
    // have no other connection.
    const bool inTransaction = !sqlite3_get_autocommit(m_database.handle());
    if (!m_searcher && !m_noSearcher && !inTransaction) {
        const char* name = sqlite3_db_filename(m_database.handle(), "main");
        try {
            if (name && *name) {
                auto searcher = std::make_unique<SQLiteDatabase>(QString::fromUtf8(name));
                // The sessions a search finds lie anywhere in the books, mostly one to a page,
                // and are read once. Through the store's cache they would push out the pages
                // other reads keep there, and fill it with fresh memory, each new page of which
                // costs more to map than the reading itself.
                searcher->execute(QStringLiteral("PRAGMA cache_size = -256;"));
                searcher->setStatementHook(m_statementHook);
                m_searcher = std::move(searcher);
            }
        } catch (const std::exception&) {
            // Searches then read through the store's connection.
        }
        m_noSearcher = !m_searcher;
    }
    return inTransaction ? nullptr : m_searcher.get();
}

QList<TimeEntry> EntryStore::overlaps(const TimeEntry& entry) {
    std::lock_guard lock(m_mutex);
    if (!entry.endedAt)
        return {};
    return queryEntries(m_database,
                        selectEntries(" FROM entries WHERE id != ?1 AND deleted_at IS NULL AND "
                                      "ended_at IS NOT NULL AND started_at < ?3 AND ended_at > ?2 "
                                      "ORDER BY started_at ASC;"),
                        {entry.id, entry.startedAt, *entry.endedAt});
}

QList<TimeEntry> EntryStore::entriesChanged(Instant since, int limit) {
    std::lock_guard lock(m_mutex);
    return queryEntries(m_database,
                        selectEntries(" FROM entries WHERE updated_at > ?1 ORDER BY updated_at "
                                      "ASC LIMIT ?2;"),
                        {since, limit});
}

QSet<QString> EntryStore::allIds() {
    std::lock_guard lock(m_mutex);
    QSet<QString> ids;
    m_database.forEachRow(QStringLiteral("SELECT id FROM entries;"), {}, [&](const Row& row) {
        ids.insert(row.text(0));
        return true;
    });
    return ids;
}

// --- Task list ---

TaskList EntryStore::readTaskList() {
    const QList<QString> values =
        m_database.query<QString>(QStringLiteral("SELECT value FROM meta WHERE key = ?1;"),
                                  {kTasksKey}, [](const Row& row) { return row.text(0); });
    if (values.isEmpty())
        return TaskList();
    const QJsonDocument document = QJsonDocument::fromJson(values.first().toUtf8());
    if (!document.isObject())
        return TaskList();
    try {
        return TaskList::fromJson(document.object(), DateCoding::secondsSince2001);
    } catch (const DecodingError&) {
        // A damaged list reads as none; the next save replaces it.
        return TaskList();
    }
}

void EntryStore::writeTaskList(const TaskList& list) {
    // The store's own copy: compact, keys in the list's order, slashes escaped.
    const QByteArray json =
        toJson(list.toJson(DateCoding::secondsSince2001),
               JsonFormat{.pretty = false, .sortedKeys = false, .escapeSlashes = true});
    m_database.run(QStringLiteral("INSERT INTO meta (key, value) VALUES (?1, ?2) ON "
                                  "CONFLICT(key) DO UPDATE SET value = excluded.value;"),
                   {kTasksKey, QString::fromUtf8(json)});
}

TaskList EntryStore::taskList() {
    std::lock_guard lock(m_mutex);
    return readTaskList();
}

void EntryStore::saveTaskList(const TaskList& list) {
    std::lock_guard lock(m_mutex);
    writeTaskList(list);
}

bool EntryStore::mergeTaskList(const TaskList& list) {
    std::lock_guard lock(m_mutex);
    if (!(list.updatedAt() > readTaskList().updatedAt()))
        return false;
    writeTaskList(list);
    return true;
}

// --- Projects ---

QList<Project> EntryStore::projects(bool includeInactive) {
    std::lock_guard lock(m_mutex);
    const QString sql =
        QStringLiteral("SELECT ") + kProjectColumns + QStringLiteral(" FROM projects\n") +
        (includeInactive ? QString() : QStringLiteral("WHERE is_active = 1")) +
        QStringLiteral("\nORDER BY client_name COLLATE NOCASE, name COLLATE NOCASE;");
    return m_database.query<Project>(sql, {}, decodeProject);
}

std::optional<Project> EntryStore::project(const QString& number) {
    std::lock_guard lock(m_mutex);
    const QString key = Project::normalizedNumber(number);
    if (key.isEmpty())
        return std::nullopt;
    return firstProject(m_database,
                        selectProjects(" FROM projects WHERE UPPER(TRIM(serial)) = ?1;"), {key});
}

void EntryStore::setProjectActive(const QString& serial, bool isActive) {
    std::lock_guard lock(m_mutex);
    m_database.run(
        QStringLiteral("UPDATE projects SET is_active = ?1, updated_at = ?2 WHERE serial = ?3;"),
        {Value::boolean(isActive), Clock::now(), serial});
}

void EntryStore::replaceRemoteProjects(const QList<Project>& projects) {
    std::lock_guard lock(m_mutex);
    write([&] {
        m_database.run(QStringLiteral("DELETE FROM projects WHERE is_manual = 0;"));
        const QString insert = insertProjectSql(false);
        for (const Project& project : projects)
            m_database.run(insert, projectValues(project));
    });
}

QList<Project> EntryStore::projectsChanged(Instant since, int limit) {
    std::lock_guard lock(m_mutex);
    return m_database.query<Project>(
        selectProjects(" FROM projects WHERE updated_at > ?1 ORDER BY updated_at ASC LIMIT ?2;"),
        {since, limit}, decodeProject);
}

int EntryStore::mergeProjects(const QList<Project>& projects) {
    std::lock_guard lock(m_mutex);
    int written = 0;
    write([&] {
        const QString lookup = selectProjects(" FROM projects WHERE serial = ?1;");
        const QString write = insertProjectSql(true);
        for (const Project& received : projects) {
            if (received.needsNumber())
                continue;
            const std::optional<Project> existing =
                firstProject(m_database, lookup, {received.serial});
            Project toWrite = received;
            if (existing) {
                switch (received.claim(*existing)) {
                case Project::Claim::youngerClaim:
                    continue; // on a number someone already owns
                case Project::Claim::sameLineage:
                    // A later edit with other details wins, the creation stays.
                    if (!(received.updatedAt > existing->updatedAt) ||
                        received.hasSameDetails(*existing))
                        continue;
                    toWrite.createdAt = existing->createdAt;
                    break;
                case Project::Claim::olderClaim:
                    break;
                }
            }
            m_database.run(write, projectValues(toWrite));
            ++written;
        }
    });
    return written;
}

void EntryStore::addManualProject(const Project& project) {
    std::lock_guard lock(m_mutex);
    // Adding a number this computer already holds is an edit, not a fresh claim: the earlier
    // creation time stays.
    m_database.run(
        QStringLiteral("INSERT INTO projects (serial, name, client_name, is_active, is_manual, "
                       "updated_at, created_at) VALUES (?1,?2,?3,?4,1,?5,?6) ON CONFLICT(serial) "
                       "DO UPDATE SET name = excluded.name, client_name = excluded.client_name, "
                       "is_active = excluded.is_active, is_manual = 1, updated_at = "
                       "excluded.updated_at, created_at = MIN(projects.created_at, "
                       "excluded.created_at);"),
        projectValues(project));
}

void EntryStore::rekeyProject(const QString& from, const QString& to) {
    const QString target = trimmedBlanks(to);
    if (target.isEmpty() || target == from)
        return;
    const std::optional<Project> holder =
        firstProject(m_database, selectProjects(" FROM projects WHERE serial = ?1;"), {target});
    if (!holder) {
        m_database.run(QStringLiteral("UPDATE projects SET serial = ?1 WHERE serial = ?2;"),
                       {target, from});
    } else {
        // The two become one: the row that already held the number stays.
        m_database.run(QStringLiteral("DELETE FROM projects WHERE serial = ?1;"), {from});
    }
    m_database.run(QStringLiteral("UPDATE entries SET project_serial = ?1, project_name = "
                                  "COALESCE(?2, project_name), updated_at = ?3 WHERE "
                                  "project_serial = ?4;"),
                   {target, holder ? Value(holder->name) : Value(nullptr), Clock::now(), from});
}

void EntryStore::linkProject(const QString& localSerial, const QString& number) {
    std::lock_guard lock(m_mutex);
    write([&] { rekeyProject(localSerial, number); });
}

void EntryStore::updateProject(const QString& serial, const QString& name,
                               const QString& clientName, const QString& newSerial) {
    std::lock_guard lock(m_mutex);
    const QString trimmedName = trimmed(name);
    const QString trimmedClient = trimmed(clientName);
    if (trimmedName.isEmpty())
        return;
    write([&] {
        rekeyProject(serial, newSerial);
        const QString newKey = trimmedBlanks(newSerial);
        const QString key = newKey.isEmpty() ? serial : newKey;
        const Instant now = Clock::now();
        m_database.run(QStringLiteral("UPDATE projects SET name = ?1, client_name = ?2, "
                                      "updated_at = ?3 WHERE serial = ?4;"),
                       {trimmedName, trimmedClient, now, key});
        m_database.run(QStringLiteral("UPDATE entries SET project_name = ?1, client_name = ?2, "
                                      "updated_at = ?3 WHERE project_serial = ?4;"),
                       {trimmedName, trimmedClient, now, key});
    });
}

void EntryStore::eraseEverything() {
    std::lock_guard lock(m_mutex);
    // Emptying a table whole goes past the change hook.
    m_searchTexts.invalidate();
    write([&] {
        // Without the search index's triggers SQLite empties the table whole instead of row
        // by row; the index is made again, empty.
        SearchIndex::drop(m_database);
        m_database.run(QStringLiteral("DELETE FROM entries;"));
        SearchIndex::build(m_database);
        m_database.run(QStringLiteral("DELETE FROM projects;"));
        m_database.run(QStringLiteral("DELETE FROM meta WHERE key = ?1;"), {kTasksKey});
    });
}

void EntryStore::deleteProject(const QString& serial) {
    std::lock_guard lock(m_mutex);
    m_database.run(QStringLiteral("DELETE FROM projects WHERE serial = ?1;"), {serial});
}

} // namespace vok
