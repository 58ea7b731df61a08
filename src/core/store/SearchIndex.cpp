#include "store/SearchIndex.h"

#include "store/SQLiteDatabase.h"
#include "support/TextFolding.h"

#include <sqlite3.h>
#include <unicode/uchar.h>

#include <QByteArray>
#include <QChar>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vok {
namespace {

// Changes whenever what goes into the index changes; the Unicode versions cover the fold.
constexpr int kLayout = 2;
// The fold of a finished index; while one is built, the fold it is built with and the rowid
// it goes on from.
const QString kMetaKey = QStringLiteral("search_index");
const QString kBuildingKey = QStringLiteral("search_index_building");
const QString kNextKey = QStringLiteral("search_index_next");
// Set by a step that wrote runs into the index, until a merge step finds nothing to merge.
const QString kMergeKey = QStringLiteral("search_index_merge");

QString foldVersion() {
    UVersionInfo icu{};
    u_getUnicodeVersion(icu);
    char icuText[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(icu, icuText);
    return QStringLiteral("%1 unicode %2 qt %3")
        .arg(kLayout)
        .arg(QLatin1String(icuText))
        .arg(int(QChar::currentUnicodeVersion()));
}

char asciiLowerByte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Appends one searched text as a search finds it: folded without a locale. A search also
// looks for an ASCII needle in the text's leading ASCII run as it stands (in lower case);
// where the fold does not keep that run, the run follows on a line of its own.
void appendFoldedRun(std::string& to, std::string_view utf8);

// A NUL ends the index's reading of a text, so it goes in as a line break: the text after it
// stays found, and no needle the index answers holds either.
void appendFolded(std::string& to, std::string_view utf8) {
    if (utf8.empty())
        return;
    if (!to.empty())
        to.push_back('\n');
    const std::size_t begin = to.size();
    appendFoldedRun(to, utf8);
    std::replace(to.begin() + static_cast<std::ptrdiff_t>(begin), to.end(), '\0', '\n');
}

void appendFoldedRun(std::string& to, std::string_view utf8) {
    if (std::all_of(utf8.begin(), utf8.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::transform(utf8.begin(), utf8.end(), std::back_inserter(to), asciiLowerByte);
        return;
    }
    static const QLocale c = QLocale::c();
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const QString folded = fold(text, FoldOptions{}, c);
    to.append(folded.toUtf8().toStdString());
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead).unicode() < 0x80) {
        const char lower = asciiLowerByte(static_cast<char>(text.at(lead).unicode()));
        if (lead >= folded.size() || folded.at(lead).unicode() != char16_t(lower))
            break;
        ++lead;
    }
    if (lead < text.size() && text.at(lead).unicode() < 0x80) {
        qsizetype end = lead;
        while (end < text.size() && text.at(end).unicode() < 0x80)
            ++end;
        to.push_back('\n');
        for (qsizetype i = 0; i < end; ++i)
            to.push_back(asciiLowerByte(static_cast<char>(text.at(i).unicode())));
    }
}

std::string_view argumentText(sqlite3_value* value) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!bytes)
        return {};
    return {bytes, static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

// vok_search_text(number, client, project, note, computer)
void searchText(sqlite3_context* context, int count, sqlite3_value** values) {
    try {
        std::string text;
        for (int i = 0; i < count; ++i)
            appendFolded(text, argumentText(values[i]));
        sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

// vok_search_key(started_at, rowid)
void searchKey(sqlite3_context* context, int, sqlite3_value** values) {
    sqlite3_result_int64(
        context, SearchIndex::key(sqlite3_value_double(values[0]), sqlite3_value_int64(values[1])));
}

// The fields the fold and the build index: the live sessions' whose rowids fit in a key.
const QString kIndexed =
    QStringLiteral("vok_search_key(%1.started_at, %1.rowid), vok_search_text(%1.project_serial, "
                   "%1.client_name, %1.project_name, %1.note, %1.machine_name)");

// Notes a row once between folds, with what the index holds for it then: a later change of
// the same row leaves the note alone. No conflict clause: a statement's own (INSERT OR
// REPLACE) would take its place.
QString noteOf(const QString& row, const QString& indexed, bool withTexts) {
    const QString texts = withTexts ? QStringLiteral(", %1.started_at, %1.project_serial, "
                                                     "%1.client_name, %1.project_name, %1.note, "
                                                     "%1.machine_name")
                                          .arg(row)
                                    : QString();
    return QStringLiteral("INSERT INTO entry_search_changes (row, indexed") +
           (withTexts ? QStringLiteral(", started_at, project_serial, client_name, "
                                       "project_name, note, machine_name")
                      : QString()) +
           QStringLiteral(") SELECT %1.rowid, ").arg(row) + indexed + texts +
           QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM entry_search_changes WHERE row = "
                          "%1.rowid);\n")
               .arg(row);
}

std::optional<QString> metaValue(SQLiteDatabase& db, const QString& key) {
    std::optional<QString> value;
    db.forEachRow(QStringLiteral("SELECT value FROM meta WHERE key = ?1;"), {key},
                  [&](const SQLiteDatabase::Row& row) {
                      value = row.text(0);
                      return false;
                  });
    return value;
}

void setMetaValue(SQLiteDatabase& db, const QString& key, const QString& value) {
    db.run(QStringLiteral("INSERT INTO meta (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO "
                          "UPDATE SET value = excluded.value;"),
           {key, value});
}

// The rowid a build goes on from, or none when no build is under way with this fold.
std::optional<std::int64_t> buildCursor(SQLiteDatabase& db) {
    if (metaValue(db, kBuildingKey) != foldVersion())
        return std::nullopt;
    return metaValue(db, kNextKey).value_or(QStringLiteral("0")).toLongLong();
}

// Whether the tables and triggers are this layout's: triggers of older builds called functions
// only Vok registers.
bool hasOwnSchema(SQLiteDatabase& db) {
    int tables = 0, triggers = 0, foreign = 0;
    db.forEachRow(
        QStringLiteral("SELECT type, sql LIKE '%vok\\_search%' ESCAPE '\\' FROM sqlite_master "
                       "WHERE name IN ('entry_search', 'entry_search_changes', "
                       "'entries_search_insert', 'entries_search_update', "
                       "'entries_search_delete');"),
        {}, [&](const SQLiteDatabase::Row& row) {
            (row.text(0) == QLatin1String("table") ? tables : triggers) += 1;
            foreign += row.integer(1) != 0;
            return true;
        });
    return tables == 2 && triggers == 3 && foreign == 0;
}

// FTS5 merges its runs as it writes, inside the statement that writes: at a million
// sessions a share of merging made one step of the build hold the books for 100-160 ms. Here
// nothing merges as it writes; merges are steps of their own (mergeStep()). Sixteen runs to
// a level instead of FTS5's four make fewer levels, so each entry is rewritten less often: a
// build of a million sessions took a quarter less time. These are settings FTS5 keeps in the
// books, which earlier versions of the program read as well.
constexpr int kRunsToALevel = 16;

bool mergesApart(SQLiteDatabase& db) {
    bool apart = false;
    db.forEachRow(QStringLiteral("SELECT (SELECT v FROM entry_search_config WHERE k = "
                                 "'automerge') IS 0 AND (SELECT v FROM entry_search_config WHERE "
                                 "k = 'usermerge') IS ?1;"),
                  {kRunsToALevel}, [&](const SQLiteDatabase::Row& row) {
                      apart = row.integer(0) != 0;
                      return false;
                  });
    return apart;
}

void setMergesApart(SQLiteDatabase& db) {
    db.run(QStringLiteral("INSERT INTO entry_search (entry_search, rank) VALUES ('automerge', "
                          "0);"));
    db.run(QStringLiteral("INSERT INTO entry_search (entry_search, rank) VALUES ('usermerge', "
                          "?1);"),
           {kRunsToALevel});
}

// Tables set aside whole, to be emptied and dropped in steps: dropping an index of a million
// sessions at once holds the books for seconds. FTS5's own tables of a retired index share
// its name as their prefix.
// Literals only, never strings built at start-up: the index keeper of books whose worker
// hangs on a share may still run as the program exits, after such strings are freed.
const QString kRetiredPrefix = QStringLiteral("entry_search_retired_");
const QString kRetiredPattern = QStringLiteral("entry_search_retired_[0-9]*");

QString quotedName(const QString& name) {
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

bool tableExists(SQLiteDatabase& db, const QString& name) {
    bool found = false;
    db.forEachRow(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1;"),
                  {name}, [&](const SQLiteDatabase::Row&) {
                      found = true;
                      return false;
                  });
    return found;
}

// Sets the index's tables aside under new names, which takes no longer than renaming them
// whatever they hold; a table that cannot be renamed (another program's view names it, say)
// is dropped.
void retire(SQLiteDatabase& db) {
    db.execute(QStringLiteral("DROP TRIGGER IF EXISTS entries_search_insert;\n"
                              "DROP TRIGGER IF EXISTS entries_search_update;\n"
                              "DROP TRIGGER IF EXISTS entries_search_delete;"));
    for (const QString& table :
         {QStringLiteral("entry_search"), QStringLiteral("entry_search_changes")}) {
        if (!tableExists(db, table))
            continue;
        std::int64_t number = 0;
        db.forEachRow(QStringLiteral("SELECT coalesce(max(CAST(substr(name, ?1) AS INTEGER)), 0) "
                                     "FROM sqlite_master WHERE name GLOB ?2;"),
                      {kRetiredPrefix.size() + 1, kRetiredPattern},
                      [&](const SQLiteDatabase::Row& row) {
                          number = row.integer(0);
                          return false;
                      });
        try {
            db.savepoint([&] {
                db.execute(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" RENAME TO ") +
                           kRetiredPrefix + QString::number(number + 1) + QStringLiteral(";"));
            });
        } catch (const SQLiteDatabase::Error&) {
            db.execute(QStringLiteral("DROP TABLE ") + table + QStringLiteral(";"));
        }
    }
    db.run(QStringLiteral("DELETE FROM meta WHERE key IN (?1, ?2, ?3, ?4);"),
           {kMetaKey, kBuildingKey, kNextKey, kMergeKey});
}

// Empties the index and starts a build; an index there was is retired.
void reset(SQLiteDatabase& db) {
    retire(db);
    // Contentless, without positions or text lengths: the texts are in the sessions, and each
    // session named is tested against the whole needle anyway. A fold then writes only the
    // index's own pages.
    db.execute(QStringLiteral("CREATE VIRTUAL TABLE entry_search USING fts5(text, tokenize = "
                              "'trigram case_sensitive 1', detail = none, content = '', "
                              "columnsize = 0);\n"
                              "CREATE TABLE entry_search_changes (row INTEGER PRIMARY KEY, "
                              "indexed INTEGER NOT NULL, started_at REAL, project_serial TEXT, "
                              "client_name TEXT, project_name TEXT, note TEXT, "
                              "machine_name TEXT);"));
    db.execute(QStringLiteral("INSERT INTO entry_search (entry_search, rank) VALUES "
                              "('crisismerge', 64);"));
    setMergesApart(db);
    // A save writes every column: only a change to what is indexed is noted, so a pause or a
    // stop costs the index nothing.
    const QString changed = QStringLiteral(
        "old.rowid IS NOT new.rowid OR old.started_at IS NOT new.started_at OR "
        "old.project_serial IS NOT new.project_serial OR old.client_name IS NOT new.client_name "
        "OR old.project_name IS NOT new.project_name OR old.note IS NOT new.note OR "
        "old.machine_name IS NOT new.machine_name OR "
        "(old.deleted_at IS NULL) != (new.deleted_at IS NULL)");
    const QString oldRow = QStringLiteral("old");
    const QString newRow = QStringLiteral("new");
    db.execute(QStringLiteral("CREATE TRIGGER entries_search_insert AFTER INSERT ON entries "
                              "WHEN new.deleted_at IS NULL BEGIN\n") +
               noteOf(newRow, QStringLiteral("0"), false) +
               QStringLiteral("END;\n"
                              "CREATE TRIGGER entries_search_update AFTER UPDATE ON entries "
                              "WHEN ") +
               changed + QStringLiteral(" BEGIN\n") +
               noteOf(oldRow, QStringLiteral("old.deleted_at IS NULL"), true) +
               noteOf(newRow, QStringLiteral("0"), false) +
               QStringLiteral("END;\n"
                              "CREATE TRIGGER entries_search_delete AFTER DELETE ON entries "
                              "WHEN old.deleted_at IS NULL BEGIN\n") +
               noteOf(oldRow, QStringLiteral("1"), true) + QStringLiteral("END;"));
    setMetaValue(db, kBuildingKey, foldVersion());
    setMetaValue(db, kNextKey, QStringLiteral("0"));
}

} // namespace

void SearchIndex::addFunctions(sqlite3* handle) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(handle, "vok_search_text", 5, flags, nullptr, &searchText, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(handle, "vok_search_key", 2, flags, nullptr, &searchKey, nullptr,
                               nullptr, nullptr);
}

std::int64_t SearchIndex::key(Instant startedAt, std::int64_t rowid) {
    // Seconds from 1834 to 2106: other starts share the first or last second, and are still
    // found, in order, as their rows are read.
    constexpr double kOffset = double(std::int64_t(1) << 32);
    const double second = std::clamp(std::floor(startedAt) + kOffset, 0.0, 2 * kOffset - 1);
    return (static_cast<std::int64_t>(second) << kRowidBits) | (rowid & (kRowidBound - 1));
}

bool SearchIndex::isReady(SQLiteDatabase& db) {
    return metaValue(db, kMetaKey) == foldVersion() && !metaValue(db, kBuildingKey);
}

bool SearchIndex::isBuilding(SQLiteDatabase& db) {
    return buildCursor(db).has_value();
}

void SearchIndex::drop(SQLiteDatabase& db) {
    db.execute(QStringLiteral("DROP TRIGGER IF EXISTS entries_search_insert;\n"
                              "DROP TRIGGER IF EXISTS entries_search_update;\n"
                              "DROP TRIGGER IF EXISTS entries_search_delete;\n"
                              "DROP TABLE IF EXISTS entry_search;\n"
                              "DROP TABLE IF EXISTS entry_search_changes;"));
    db.run(QStringLiteral("DELETE FROM meta WHERE key IN (?1, ?2, ?3, ?4);"),
           {kMetaKey, kBuildingKey, kNextKey, kMergeKey});
}

bool SearchIndex::isPrepared(SQLiteDatabase& db) {
    const QString version = foldVersion();
    return hasOwnSchema(db) &&
           (metaValue(db, kMetaKey) == version || metaValue(db, kBuildingKey) == version) &&
           mergesApart(db);
}

void SearchIndex::prepare(SQLiteDatabase& db) {
    const QString version = foldVersion();
    if (!hasOwnSchema(db) ||
        (metaValue(db, kMetaKey) != version && metaValue(db, kBuildingKey) != version))
        reset(db);
    else if (!mergesApart(db))
        setMergesApart(db); // an index an earlier version made, kept as it is
}

std::int64_t SearchIndex::rowsToBuild(SQLiteDatabase& db) {
    const std::optional<std::int64_t> next = buildCursor(db);
    if (!next)
        return 0;
    std::int64_t last = -1;
    db.forEachRow(QStringLiteral("SELECT max(rowid) FROM entries;"), {},
                  [&](const SQLiteDatabase::Row& row) {
                      last = row.isNull(0) ? -1 : row.integer(0);
                      return false;
                  });
    return std::max<std::int64_t>(0, std::min(last, kRowidBound - 1) - *next + 1);
}

bool SearchIndex::buildStep(SQLiteDatabase& db, int rows) {
    const std::optional<std::int64_t> next = buildCursor(db);
    if (!next)
        return false;
    std::int64_t end = kRowidBound;
    db.forEachRow(QStringLiteral("SELECT rowid FROM entries WHERE rowid >= ?1 ORDER BY rowid "
                                 "LIMIT 1 OFFSET ?2;"),
                  {*next, std::max(rows, 1)}, [&](const SQLiteDatabase::Row& row) {
                      end = std::min(row.integer(0), kRowidBound);
                      return false;
                  });
    // The rowids a key holds are bounded by the parameters alone: a bound written in the SQL
    // beside them would be the one SQLite seeks by, and each step would walk every row. The
    // keys go in in their order, which need not be the rows': FTS5 writes what it holds out
    // as a run of its own whenever a key comes lower than the one before.
    db.run(QStringLiteral("INSERT INTO entry_search (rowid, text) SELECT ") +
               kIndexed.arg(QStringLiteral("entries")) +
               QStringLiteral(" FROM entries WHERE rowid >= ?1 AND rowid < ?2 AND deleted_at IS "
                              "NULL ORDER BY 1;"),
           {std::max<std::int64_t>(*next, 0), end});
    // What changed in these rows before is read as it is now.
    db.run(QStringLiteral("DELETE FROM entry_search_changes WHERE row >= ?1 AND row < ?2;"),
           {*next, end});
    if (end < kRowidBound) {
        setMetaValue(db, kNextKey, QString::number(end));
        return true;
    }
    db.run(QStringLiteral("DELETE FROM meta WHERE key IN (?1, ?2);"), {kBuildingKey, kNextKey});
    setMetaValue(db, kMetaKey, foldVersion());
    return false;
}

void SearchIndex::build(SQLiteDatabase& db) {
    reset(db);
    // Filled in larger runs held in memory, then merged into one run that a search walks at
    // once.
    db.execute(QStringLiteral("INSERT INTO entry_search (entry_search, rank) VALUES "
                              "('hashsize', 33554432);"));
    while (buildStep(db, std::numeric_limits<int>::max())) {
    }
    db.execute(QStringLiteral("INSERT INTO entry_search (entry_search) VALUES ('optimize');"));
}

bool SearchIndex::answers(SQLiteDatabase& db, bool& changed) {
    bool answers = false;
    changed = false;
    // Each rowid bound on its own, where SQLite reads it from one end of the table.
    db.forEachRow(QStringLiteral("SELECT (SELECT value FROM meta WHERE key = ?1) IS ?2 AND NOT "
                                 "EXISTS (SELECT 1 FROM meta WHERE key = ?3) AND coalesce((SELECT "
                                 "min(rowid) FROM entries) >= 0 AND (SELECT max(rowid) FROM "
                                 "entries) < ?4, 1), EXISTS (SELECT 1 FROM entry_search_changes);"),
                  {kMetaKey, foldVersion(), kBuildingKey, kRowidBound},
                  [&](const SQLiteDatabase::Row& row) {
                      answers = row.integer(0) != 0;
                      changed = row.integer(1) != 0;
                      return false;
                  });
    return answers;
}

bool SearchIndex::hasChanges(SQLiteDatabase& db) {
    bool any = false;
    db.forEachRow(QStringLiteral("SELECT 1 FROM entry_search_changes LIMIT 1;"), {},
                  [&](const SQLiteDatabase::Row&) {
                      any = true;
                      return false;
                  });
    return any;
}

bool SearchIndex::foldStep(SQLiteDatabase& db, int rows) {
    // The first `rows` notes, by row: those up to the last of them.
    std::optional<std::int64_t> last;
    db.forEachRow(QStringLiteral("SELECT row FROM entry_search_changes ORDER BY row LIMIT 1 "
                                 "OFFSET ?1;"),
                  {std::max(rows, 1) - 1}, [&](const SQLiteDatabase::Row& row) {
                      last = row.integer(0);
                      return false;
                  });
    if (!last) {
        if (!hasChanges(db))
            return false;
        last = std::numeric_limits<std::int64_t>::max();
    }
    // Rows a build has not reached yet are read by the build as they are then. One bound for
    // the rows: SQLite seeks by one of several and walks on to it, past the others.
    const std::int64_t upTo = std::min(buildCursor(db).value_or(kRowidBound) - 1, *last);
    // What the index holds for a noted row is taken out with the very texts it went in with,
    // and what the row holds now goes in; all of it in the order of the keys, a row's old key
    // out before its new one in, so that FTS5 writes one run for the step (see buildStep()).
    static const QString sql =
        QStringLiteral("INSERT INTO entry_search (entry_search, rowid, text) SELECT command, key, "
                       "text FROM (SELECT 'delete' AS command, vok_search_key(started_at, row) "
                       "AS key, vok_search_text(project_serial, client_name, project_name, note, "
                       "machine_name) AS text, 0 AS phase FROM entry_search_changes WHERE indexed "
                       "AND row BETWEEN 0 AND ?1 UNION ALL SELECT NULL, ") +
        kIndexed.arg(QStringLiteral("e")) +
        QStringLiteral(", 1 FROM entry_search_changes CROSS JOIN entries e ON e.rowid = row "
                       "WHERE row BETWEEN 0 AND ?1 AND e.deleted_at IS NULL) ORDER BY key, "
                       "phase;");
    db.run(sql, {upTo});
    db.run(QStringLiteral("DELETE FROM entry_search_changes WHERE row <= ?1;"), {*last});
    return hasChanges(db);
}

void SearchIndex::fold(SQLiteDatabase& db) {
    foldStep(db, std::numeric_limits<int>::max());
    mergeStep(db, std::numeric_limits<int>::max());
}

std::optional<int> SearchIndex::runs(SQLiteDatabase& db) {
    // FTS5's structure record: a 4-byte cookie, a 4-byte mark in later layouts, then the
    // counts of levels and of runs as varints.
    QByteArray record;
    db.forEachRow(QStringLiteral("SELECT hex(substr(block, 1, 24)) FROM entry_search_data WHERE "
                                 "id = 10;"),
                  {}, [&](const SQLiteDatabase::Row& row) {
                      record = QByteArray::fromHex(row.text(0).toLatin1());
                      return false;
                  });
    qsizetype at = 4;
    if (record.mid(at, 4) == QByteArrayLiteral("\xFF\x00\x00\x01"))
        at += 4;
    const auto varint = [&]() -> std::optional<int> {
        std::int64_t value = 0;
        for (int n = 0; n < 5 && at < record.size(); ++n) {
            const auto byte = static_cast<unsigned char>(record.at(at++));
            value = (value << 7) | (byte & 0x7F);
            if (!(byte & 0x80))
                return value <= std::numeric_limits<int>::max() ? std::optional<int>(int(value))
                                                                : std::nullopt;
        }
        return std::nullopt;
    };
    if (!varint())
        return std::nullopt;
    return varint();
}

bool SearchIndex::mergeStep(SQLiteDatabase& db, int pages) {
    // FTS5 tells whether the merge found work only through the count of changed rows: it
    // rises by 2 or more when runs were merged.
    const std::int64_t before = db.totalChanges();
    db.run(QStringLiteral("INSERT INTO entry_search (entry_search, rank) VALUES ('merge', ?1);"),
           {std::max(pages, 1)});
    return db.totalChanges() - before >= 2;
}

bool SearchIndex::hasRetired(SQLiteDatabase& db) {
    bool any = false;
    db.forEachRow(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name GLOB "
                                 "?1 LIMIT 1;"),
                  {kRetiredPattern}, [&](const SQLiteDatabase::Row&) {
                      any = true;
                      return false;
                  });
    return any;
}

bool SearchIndex::clearStep(SQLiteDatabase& db, int rows) {
    // The retired tables: FTS5 tables (no pages of their own), and ordinary ones, which FTS5's
    // hold the index in. Those with rowids are emptied a step at a time, but for their first
    // ten rows: in FTS5's, those hold the index's structure, without which FTS5 cannot open
    // the table to drop it. The others hold a few bytes a page of the index and go with the
    // drop.
    QStringList virtualTables, withRowids, withoutRowids;
    db.forEachRow(QStringLiteral("SELECT name, rootpage, sql LIKE '%WITHOUT ROWID%' FROM "
                                 "sqlite_master WHERE type = 'table' AND name GLOB ?1 ORDER BY "
                                 "name;"),
                  {kRetiredPattern}, [&](const SQLiteDatabase::Row& row) {
                      (row.integer(1) == 0 ? virtualTables
                       : row.integer(2)    ? withoutRowids
                                           : withRowids)
                          .append(row.text(0));
                      return true;
                  });
    for (const QString& table : std::as_const(withRowids)) {
        const QString name = quotedName(table);
        db.run(QStringLiteral("DELETE FROM ") + name +
                   QStringLiteral(" WHERE rowid IN (SELECT rowid FROM ") + name +
                   QStringLiteral(" WHERE rowid > 10 LIMIT ?1);"),
               {std::max(rows, 1)});
        if (db.changes() > 0)
            return true;
    }
    // Everything with rowids is empty: the tables go, FTS5's own with theirs.
    for (const QString& table : std::as_const(virtualTables))
        db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + quotedName(table) +
                   QStringLiteral(";"));
    for (const QString& table : withRowids + withoutRowids)
        db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + quotedName(table) +
                   QStringLiteral(";"));
    return false;
}

SearchIndex::Work SearchIndex::nextWork(SQLiteDatabase& db, Work previous, bool merges) {
    // A merge goes on till it is done: it ends, and until then runs pile up on a level.
    if (merges && metaValue(db, kMergeKey))
        return Work::merge;
    const bool changes = hasChanges(db);
    const Work other = hasRetired(db) ? Work::clear : isBuilding(db) ? Work::build : Work::none;
    // Changes that keep coming never hold the rest up: with both waiting, the steps take
    // turns.
    if (changes && (previous != Work::fold || other == Work::none))
        return Work::fold;
    return other;
}

SearchIndex::Work SearchIndex::step(SQLiteDatabase& db, Work work, int rows) {
    if ((work == Work::fold || work == Work::build) && !metaValue(db, kMergeKey))
        setMetaValue(db, kMergeKey, QStringLiteral("1"));
    switch (work) {
    case Work::fold:
        foldStep(db, rows);
        break;
    case Work::clear:
        clearStep(db, rows);
        break;
    case Work::build:
        buildStep(db, rows);
        break;
    case Work::merge:
        if (!mergeStep(db, rows))
            db.run(QStringLiteral("DELETE FROM meta WHERE key = ?1;"), {kMergeKey});
        break;
    case Work::none:
        break;
    }
    return nextWork(db, work);
}

std::optional<QString> SearchIndex::query(const QString& foldedNeedle) {
    if (!QStringView(foldedNeedle).isValidUtf16())
        return std::nullopt;
    const QList<uint> scalars = foldedNeedle.toUcs4();
    if (scalars.size() < 3 || scalars.contains(0u))
        return std::nullopt;
    // Trigrams that together cover the needle: fewer lists to walk than every trigram, for
    // a few more sessions read and turned down.
    QStringList trigrams;
    const auto take = [&](qsizetype at) {
        QString trigram = QString::fromUcs4(reinterpret_cast<const char32_t*>(&scalars[at]), 3);
        trigram.replace(u'"', QStringLiteral("\"\""));
        trigram = u'"' + trigram + u'"';
        if (!trigrams.contains(trigram))
            trigrams.append(trigram);
    };
    for (qsizetype at = 0; at + 3 <= scalars.size(); at += 3)
        take(at);
    if (scalars.size() % 3 != 0)
        take(scalars.size() - 3);
    return trigrams.join(QStringLiteral(" AND "));
}

} // namespace vok
