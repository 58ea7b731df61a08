/*
 * Checks the files that hold the books, mostly on real SQLite files in temporary folders: where
 * they lie, how they are laid out, how rows are read and how an old file is brought up to date.
 * Many tests open one file twice, through EntryStore, whose constructor creates or migrates the
 * tables, and as a bare SQLiteDatabase that inspects or changes it behind the store's back. The
 * migration tests start from an old layout built by hand and fix the clock, because migrating
 * writes the current time into some rows. One of them breaks the migration off at each statement
 * in turn.
 */
#include "StoreTestSupport.h"
#include "common/SessionMatcher.h"

#include "model/Project.h"
#include "platform/DataFolder.h"
#include "store/EntryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <map>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

using namespace vok;
using namespace vok::test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::UnorderedElementsAre;
using Row = SQLiteDatabase::Row;

namespace {

// Without SQLite's own tables and those the search index keeps for itself.
QStringList schemaNames(SQLiteDatabase& db) {
    // Sorted by name and not by type, so tables, indexes and triggers come out mixed. The second
    // pattern asks for at least one character after entry_search, so the table of that name itself
    // stays in the list.
    return db.query<QString>(QStringLiteral("SELECT type || ' ' || name FROM sqlite_master WHERE "
                                            "name NOT LIKE 'sqlite_%' AND name NOT LIKE "
                                            "'entry_search_%' ORDER BY name;"),
                             {}, [](const Row& r) { return r.text(0); });
}

QStringList columns(SQLiteDatabase& db, const QString& table) {
    return db.query<QString>(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(");"),
                             {}, [](const Row& r) { return r.text(1); });
}

// Adds finished sessions of some 250 bytes each, straight into the file.
void addSessions(const QString& path, int count) {
    // The tables must already be there, so a store has to have opened the path before. Row i
    // starts i hours after time 0 and lasts 3000 seconds, and the note of 200 characters makes up
    // most of its size. The recursion begins with 1 whatever the count, so a count of 0 would
    // still add one row.
    SQLiteDatabase db(path);
    db.run(QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
               "INSERT INTO entries (id, machine_name, started_at, ended_at, project_serial, "
               "project_name, note, created_at, updated_at) SELECT 'id-' || i, 'Studio Mac', "
               "i * 3600.0, i * 3600.0 + 3000, 'P-1', 'Harbour', printf('%.200c', 'x'), i, i "
               "FROM n;"),
           {count});
}

class DataFolderFixture : public testing::Test {
protected:
    // Has to be declared before folder, whose initial value is a path inside it.
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("share/Vok"));

    // The override outlives the fixture, so TearDown takes it away again; a later test would
    // otherwise be pointed at a folder that went with its QTemporaryDir. The folder is not created
    // here, which lets a test see that asking for a path does so.
    void SetUp() override { DataFolder::setOverride(folder); }
    void TearDown() override { DataFolder::setOverride(QString()); }
};

} // namespace

TEST_F(DataFolderFixture, EachAdministrationHasItsOwnFileInTheDataFolder) {
    EXPECT_EQ(EntryStore::defaultURL(), folder + QStringLiteral("/vok.sqlite3"));
    EXPECT_EQ(EntryStore::url(QStringLiteral("default")), folder + QStringLiteral("/vok.sqlite3"));
    EXPECT_EQ(EntryStore::url(QStringLiteral("b2")), folder + QStringLiteral("/vok-b2.sqlite3"));
    EXPECT_TRUE(QFileInfo(folder).isDir()); // made with its parents
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/vok.sqlite3"))); // file untouched
}

TEST_F(DataFolderFixture, AnIdThatIsNotOneSafeFileNameComponentIsRefused) {
    // Ids that would lead out of the folder, hide the file or cut its name short. The one with a
    // null character is built with its length of 5, because reading up to the first null would
    // leave just nul, an ordinary id.
    const QString unsafe[] = {QStringLiteral("../escape"),
                              QStringLiteral("a/b"),
                              QStringLiteral(".hidden"),
                              QStringLiteral(".."),
                              QStringLiteral("/abs"),
                              QString::fromUtf16(u"nul\0x", 5),
                              QString()};
    for (const QString& id : unsafe) {
        SCOPED_TRACE(id.toStdString());
        try {
            EntryStore::url(id);
            ADD_FAILURE() << "accepted";
        } catch (const EntryStore::InvalidAdministrationId& error) {
            EXPECT_TRUE(error.description().startsWith(QStringLiteral("The administration id")));
            EXPECT_TRUE(
                error.description().endsWith(QStringLiteral("cannot be used in a file name.")));
        }
    }
    // Unusual but harmless ids stay allowed.
    EXPECT_EQ(EntryStore::url(QStringLiteral("a.b c\u00E9")),
              folder + QStringLiteral("/vok-a.b c\u00E9.sqlite3"));
}

TEST_F(DataFolderFixture, AFolderThatCannotBeMadeIsAnError) {
    // A plain file stands where the parent folder would have to be, so file/Vok cannot be created,
    // whatever rights the test runs with.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DataFolder::setOverride(dir.filePath(QStringLiteral("file/Vok")));
    EXPECT_THROW(EntryStore::defaultURL(), vok::Error);
}

namespace {

// The tables, indexes and triggers of books at the latest version, new or brought up to it.
void expectLatestLayout(SQLiteDatabase& db) {
    // The match is exact and in order of name, so a new table, index or trigger has to be added in
    // its sorted place. For example, entry_search follows the entries names because y sorts after
    // i. Columns are left to the callers, as their order differs between new and migrated files.
    EXPECT_THAT(schemaNames(db),
                ElementsAre("table entries", "index entries_deleted", "index entries_live_started",
                            "index entries_open", "trigger entries_removed",
                            "trigger entries_search_delete", "trigger entries_search_insert",
                            "trigger entries_search_update", "index entries_started_at",
                            "trigger entries_timesheet_delete", "trigger entries_timesheet_insert",
                            "trigger entries_timesheet_update", "index entries_uploaded",
                            "index entries_without_number", "table entry_search", "table meta",
                            "table projects", "table removed_sessions", "table session_parts",
                            "index session_parts_open", "table timesheet_changes"));
}

} // namespace

TEST(EntryStoreOpen, ANewFileGetsTheThreeTablesTheirIndexesAndTheLatestVersion) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore store(path);
    SQLiteDatabase db(path);
    expectLatestLayout(db);
    // A new file has the pause columns in the middle, while a migrated one has them after
    // updated_at. SELECT * therefore gives different positions in the two, and a column's place
    // cannot be relied on.
    EXPECT_THAT(columns(db, QStringLiteral("entries")),
                ElementsAre("id", "machine_name", "started_at", "ended_at", "paused_at",
                            "paused_seconds", "project_serial", "project_name", "client_name",
                            "note", "task", "is_internal", "uploaded_at", "created_at",
                            "updated_at", "deleted_at"));
    EXPECT_THAT(columns(db, QStringLiteral("projects")),
                ElementsAre("serial", "name", "client_name", "is_active", "updated_at",
                            "created_at", "is_manual"));
    EXPECT_EQ(scalar(db, QStringLiteral("PRAGMA user_version;")), QStringLiteral("10"));
    // The search index may keep a row of its own in meta from the start, so that key is left out
    // of the count.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM entries) + (SELECT COUNT(*) "
                                        "FROM projects) + (SELECT COUNT(*) FROM meta WHERE key != "
                                        "'search_index');")),
              QStringLiteral("0"));
}

// The days with sessions are read on every change of the books: the walk over live starts
// must read neither the wide rows nor sort them itself.
TEST(EntryStoreOpen, LiveStartsAreWalkedNewestFirstFromAnIndexAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore store(path);
    SQLiteDatabase db(path);
    // Column 3 of a query plan is its text. Exactly one line is expected, since a sort would add a
    // second, and COVERING says that the table itself is not read. The wording is SQLite's own.
    EXPECT_THAT(db.query<QString>(QStringLiteral("EXPLAIN QUERY PLAN SELECT started_at FROM "
                                                 "entries WHERE deleted_at IS NULL ORDER BY "
                                                 "started_at DESC;"),
                                  {}, [](const Row& r) { return r.text(3); }),
                ElementsAre("SCAN entries USING COVERING INDEX entries_live_started"));
}

// The Deleted list and the tally of what it leaves out walk the deleted sessions in the list's
// order from an index: sorting every deleted row took longer than showing the list.
TEST(EntryStoreOpen, DeletedSessionsAreWalkedInTheListsOrderFromAnIndex) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore store(path);
    SQLiteDatabase db(path);
    const auto plan = [&](const QString& query) {
        return db
            .query<QString>(QStringLiteral("EXPLAIN QUERY PLAN ") + query, {},
                            [](const Row& r) { return r.text(3); })
            .join(QLatin1Char('\n'))
            .toStdString();
    };
    // Rows deleted at the same time are listed by rising rowid. Index entries with equal keys are
    // kept in that order too, so an index running from new to old fits both parts. One in rising
    // time, walked backwards, would turn the rowids round and need a sort.
    const QString ordered = QStringLiteral(
        " FROM entries WHERE deleted_at IS NOT NULL ORDER BY deleted_at DESC, rowid ASC");
    const QString listed = QStringLiteral("SELECT *") + ordered + QStringLiteral(" LIMIT 100;");
    // LIMIT -1 means no limit, so this adds up what follows the first 100 rows, the ones the list
    // shows. Both need the same order, or a row could land in both or in neither.
    const QString tallied = QStringLiteral("SELECT total(started_at) FROM (SELECT started_at") +
                            ordered + QStringLiteral(" LIMIT -1 OFFSET 100);");
    for (const QString& query : {listed, tallied}) {
        SCOPED_TRACE(query.toStdString());
        EXPECT_THAT(plan(query), HasSubstr("USING INDEX entries_deleted"));
        EXPECT_THAT(plan(query), Not(HasSubstr("TEMP B-TREE")));
    }
}

TEST(EntryStoreOpen, AFileCutShortWhileOpenReadsAsAnErrorNotACrash) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    // The unnamed store makes the tables and closes at the end of this statement, so addSessions
    // finds tables to fill.
    EntryStore(path).save(session(1, 1000, 5000));
    addSessions(path, 20'000); // some 5 MB, more than a connection keeps in memory
    EntryStore store(path);
    // With a commit in the log, readers take the length of the books from the log, not from
    // the file, and go on to read past the file's new end.
    store.save(session(2, 9000, 9900));

    // Another process cuts the file to its first pages.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 64 * 1024), 0);
    // Listing the ids has to go through 20,002 sessions, far more than the 64 KB left can hold, so
    // it runs into pages that are gone. Through a memory map, such a read would end the process
    // with a signal; the store has to throw instead.
    EXPECT_THROW(store.allIds(), SQLiteDatabase::Error);
}

TEST(EntryStoreOpen, OpeningUpToDateBooksReadsFewPagesHoweverLongTheirHistory) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore(path).save(session(1, 1000, 5000));
    addSessions(path, 20'000);                           // some 1,300 pages
    EntryStore(path, EntryStore::IndexBuild::onRequest); // takes in the sessions added

    // A new connection starts with an empty cache and counts the pages it has to fetch. Calling
    // migrate on it directly keeps its handle within reach for the status call below.
    SQLiteDatabase db(path);
    EntryStore::migrate(db);
    int pagesRead = 0;
    int highest = 0;
    ASSERT_EQ(sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_MISS, &pagesRead, &highest, 0),
              SQLITE_OK);
    // A step that walked the sessions would read far more than 20 of the 1,300 pages. The limit
    // leaves room for the layout and a few lookups.
    EXPECT_LT(pagesRead, 20);
}

TEST(EntryStoreOpen, FailsWithTheDatabaseError) {
    QTemporaryDir dir;
    try {
        // SQLite creates a missing file but not the folders above it, so this cannot open.
        EntryStore store(dir.filePath(QStringLiteral("no/such/vok.sqlite3")));
        ADD_FAILURE() << "opened";
    } catch (const SQLiteDatabase::Error& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Could not open ")));
    }
}

TEST(EntryStoreOpen, AnInMemoryStoreWorksLikeAnyOther) {
    auto store = EntryStore::inMemory();
    store->save(session(1, 1000, 5000));
    EXPECT_EQ(store->recentEntries(10).size(), 1);
}

TEST(EntryStoreOpen, RowsDecodeIntoSessionsFieldByField) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore store(path);
    SQLiteDatabase db(path);
    // Written past the store, so its own saving has no say in the values. The first row has no end
    // and is the one openEntry finds. The second has ended and carries a deletion time, so it is
    // read through deletedEntries.
    db.run(
        QStringLiteral("INSERT INTO entries (id, machine_name, started_at, ended_at, paused_at, "
                       "paused_seconds, project_serial, project_name, client_name, note, task, "
                       "is_internal, uploaded_at, created_at, updated_at, deleted_at) VALUES "
                       "(?1, 'Mac', 100.5, NULL, 150.25, 7, 'P-9', 'Dock', 'Acme', 'n', 'Design', "
                       "5, NULL, 90, 95, NULL), "
                       "('not-a-uuid', 'Mac', 200, 300, NULL, 0, 'P-9', 'Dock', 'Acme', '', '', 0, "
                       "250, 90, 95, 260);"),
        {uuid(1)});
    const auto open = store.openEntry();
    ASSERT_TRUE(open);
    EXPECT_THAT(*open, isSession({.id = uuid(1),
                                  .machineName = QStringLiteral("Mac"),
                                  .startedAt = 100.5,
                                  .endedAt = std::nullopt,
                                  .pausedAt = 150.25,
                                  .pausedSeconds = 7,
                                  .projectSerial = QStringLiteral("P-9"),
                                  .projectName = QStringLiteral("Dock"),
                                  .isInternal = true, // any value but 0
                                  .clientName = QStringLiteral("Acme"),
                                  .note = QStringLiteral("n"),
                                  .task = QStringLiteral("Design"),
                                  .uploadedAt = std::nullopt,
                                  .createdAt = 90,
                                  .updatedAt = 95,
                                  .deletedAt = std::nullopt}));

    // A malformed id is kept exactly as stored, and reads the same every time.
    const auto deleted = store.deletedEntries(10);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_THAT(deleted[0], isSession({.id = QStringLiteral("not-a-uuid"),
                                       .machineName = QStringLiteral("Mac"),
                                       .startedAt = 200,
                                       .endedAt = 300,
                                       .pausedAt = std::nullopt,
                                       .pausedSeconds = 0,
                                       .projectSerial = QStringLiteral("P-9"),
                                       .projectName = QStringLiteral("Dock"),
                                       .isInternal = false,
                                       .clientName = QStringLiteral("Acme"),
                                       .note = QString(),
                                       .task = QString(),
                                       .uploadedAt = 250,
                                       .createdAt = 90,
                                       .updatedAt = 95,
                                       .deletedAt = 260}));
    // An id made up on reading, in place of the malformed one, would differ between the two calls.
    EXPECT_EQ(store.deletedEntries(10), deleted);
}

namespace {

// The oldest layout: no pauses, deletion, hand-in, task or internal flag; sync columns and
// their index; projects without creation or edit times.
void makeOldDatabase(const QString& path) {
    // Sets no user_version, so the file keeps SQLite's default of 0, from which the migration
    // starts.
    SQLiteDatabase db(path);
    db.execute(QStringLiteral(
        "CREATE TABLE entries (id TEXT PRIMARY KEY NOT NULL, machine_name TEXT NOT NULL, "
        "started_at REAL NOT NULL, ended_at REAL, project_serial TEXT NOT NULL, "
        "project_name TEXT NOT NULL, client_name TEXT NOT NULL DEFAULT '', "
        "note TEXT NOT NULL DEFAULT '', created_at REAL NOT NULL, updated_at REAL NOT NULL, "
        "sync_state TEXT NOT NULL DEFAULT 'pending', sync_error TEXT, remote_serial TEXT);"
        "CREATE INDEX entries_sync_state ON entries (sync_state);"
        "CREATE TABLE projects (serial TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, "
        "client_name TEXT NOT NULL DEFAULT '', is_active INTEGER NOT NULL DEFAULT 1, "
        "is_manual INTEGER NOT NULL DEFAULT 0);"));
    // Creation time 10 and edit time 20 are the same in each row, so a time the migration changed
    // can be told from one it kept.
    const QString insert = QStringLiteral(
        "INSERT INTO entries (id, machine_name, started_at, ended_at, project_serial, "
        "project_name, client_name, note, created_at, updated_at) VALUES "
        "(?1, 'Mac', ?2, ?3, ?4, 'Work', 'Acme', 'note', 10, 20);");
    db.run(insert, {uuid(1), 1000.0, 4600.0, QStringLiteral("P-1")});       // an hour of work
    db.run(insert, {uuid(2), 5000.0, 8600.0, QStringLiteral("INT:ADMIN")}); // old internal time
    db.run(insert, {uuid(3), 9000.0, 9030.0, QStringLiteral("P-1")});       // 30 s: too short
    db.run(insert, {uuid(4), 9100.0, nullptr, QStringLiteral("P-1")});      // still open
    db.run(insert, {uuid(5), 9200.0, 9500.0, QStringLiteral("  ")});        // no number
    db.execute(QStringLiteral("INSERT INTO projects (serial, name) VALUES ('P-1', 'Work'), "
                              "('INT:ADMIN', 'Admin');"));
}

} // namespace

TEST(EntryStoreMigration, BringsTheOldestLayoutUpToDate) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
    makeOldDatabase(path);

    // Held still so that the times the migration writes can be compared exactly. The braces below
    // close the store and end the fixed clock before the file is read.
    const Instant migratedAt = 1'700'000'000;
    {
        ScopedClock clock(migratedAt);
        EntryStore store(path);
    }
    SQLiteDatabase db(path);
    expectLatestLayout(db);
    // The old columns keep their places and the added ones follow them. The three sync columns are
    // gone, as is their index from the layout checked above.
    EXPECT_THAT(columns(db, QStringLiteral("entries")),
                ElementsAre("id", "machine_name", "started_at", "ended_at", "project_serial",
                            "project_name", "client_name", "note", "created_at", "updated_at",
                            "paused_at", "paused_seconds", "deleted_at", "uploaded_at", "task",
                            "is_internal"));
    EXPECT_THAT(columns(db, QStringLiteral("projects")),
                ElementsAre("serial", "name", "client_name", "is_active", "is_manual", "created_at",
                            "updated_at"));
    EXPECT_EQ(scalar(db, QStringLiteral("PRAGMA user_version;")), QStringLiteral("10"));

    EntryStore store(path);
    // Old internal time lost its pseudo-number; its project went.
    const auto internal = store.entry(uuid(2));
    ASSERT_TRUE(internal);
    EXPECT_TRUE(internal->isInternal);
    EXPECT_EQ(internal->projectSerial, QString());
    EXPECT_FALSE(store.project(QStringLiteral("INT:ADMIN")));
    // A blank number is internal time too.
    EXPECT_TRUE(store.entry(uuid(5))->isInternal);
    // The short session was soft-deleted once, at the migration.
    EXPECT_FALSE(store.entry(uuid(3)));
    const auto deleted = store.deletedEntries(10);
    ASSERT_EQ(deleted.size(), 1);
    // Deleting counts as an edit: updatedAt moves to the migration time along with deletedAt,
    // while createdAt stays 10.
    EXPECT_THAT(deleted[0], isSession({.id = uuid(3),
                                       .machineName = QStringLiteral("Mac"),
                                       .startedAt = 9000,
                                       .endedAt = 9030,
                                       .pausedAt = std::nullopt,
                                       .pausedSeconds = 0,
                                       .projectSerial = QStringLiteral("P-1"),
                                       .projectName = QStringLiteral("Work"),
                                       .isInternal = false,
                                       .clientName = QStringLiteral("Acme"),
                                       .note = QStringLiteral("note"),
                                       .task = QString(),
                                       .uploadedAt = std::nullopt,
                                       .createdAt = 10,
                                       .updatedAt = migratedAt,
                                       .deletedAt = migratedAt}));
    // Everything else kept its values.
    const auto work = store.entry(uuid(1));
    ASSERT_TRUE(work);
    EXPECT_EQ(work->endedAt, 4600.0);
    EXPECT_EQ(work->pausedSeconds, 0);
    EXPECT_FALSE(work->isInternal);
    EXPECT_EQ(work->updatedAt, 20);
    EXPECT_EQ(work->note, QStringLiteral("note"));
    // A session still running has no length to judge, so it is not taken for a short one.
    EXPECT_EQ(store.openEntry()->id, uuid(4));
    // Projects got their times: no creation time known, edited "now".
    const auto projects = store.projects(true);
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(projects[0].createdAt, 0);
    EXPECT_EQ(projects[0].updatedAt, migratedAt);
}

TEST(EntryStoreMigration, ReopeningChangesOnlyUnsetEditTimesAndBlankNumbers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
    makeOldDatabase(path);
    {
        ScopedClock clock(1'700'000'000);
        EntryStore store(path);
    }
    SQLiteDatabase db(path);
    // After the first open: a new short session, a project edit time of 0, a blank number.
    db.execute(QStringLiteral(
        "INSERT INTO entries (id, machine_name, started_at, ended_at, project_serial, "
        "project_name, created_at, updated_at) VALUES ('short', 'Mac', 100, 110, 'P-1', 'W', 1, "
        "1), ('blank', 'Mac', 200, 400, '', 'W', 1, 1);"
        "INSERT INTO projects (serial, name, updated_at) VALUES ('P-2', 'Two', 0);"));
    // Joining with || gives NULL as soon as one part is NULL, so an unset deleted_at is replaced
    // by a dash; otherwise the whole line would be lost.
    const auto snapshot = [&] {
        return db.query<QString>(
            QStringLiteral("SELECT id || '|' || IFNULL(deleted_at, '-') || '|' || updated_at || "
                           "'|' || is_internal FROM entries ORDER BY id;"),
            {}, [](const Row& r) { return r.text(0); });
    };
    QStringList before = snapshot();
    {
        ScopedClock clock(1'800'000'000);
        EntryStore store(path);
    }
    QStringList after = snapshot();
    // Only the blank-numbered session changed: it became internal time.
    ASSERT_EQ(before.size(), after.size());
    // The row short lasts 10 seconds and yet must stay: short sessions are deleted when an old
    // file is migrated, not at each open. The blank one gets the internal flag but keeps its edit
    // time of 1.
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i].startsWith(QStringLiteral("blank|")))
            EXPECT_EQ(after[i], QStringLiteral("blank|-|1.0|1"));
        else
            EXPECT_EQ(after[i], before[i]);
    }
    // P-1 got its time at the first open and keeps it. P-2, whose 0 means unset, takes the time of
    // the second open.
    EXPECT_THAT(db.query<QString>(
                    QStringLiteral("SELECT serial || '|' || updated_at FROM projects ORDER BY "
                                   "serial;"),
                    {}, [](const Row& r) { return r.text(0); }),
                ElementsAre("P-1|1700000000.0", "P-2|1800000000.0"));
}

namespace {

// A type of its own, unrelated to the database's errors, so a handler for those does not catch it
// and the test can recognise its own failure.
struct InjectedFailure {};

// Everything a file holds, one line each: its layout, its version and every row of every table
// (a virtual table's rows are those of the tables it keeps).
std::string contents(const QString& path) {
    SQLiteDatabase db(path);
    QStringList all = db.query<QString>(
        QStringLiteral("SELECT type || ' ' || name || ': ' || IFNULL(sql, '') FROM sqlite_master "
                       "ORDER BY name;"),
        {}, [](const Row& r) { return r.text(0); });
    all.append(QStringLiteral("version ") + scalar(db, QStringLiteral("PRAGMA user_version;")));
    for (const QString& table : db.query<QString>(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND sql NOT LIKE "
                            "'CREATE VIRTUAL TABLE%' ORDER BY name;"),
             {}, [](const Row& r) { return r.text(0); })) {
        // quote() writes a value the way SQL does, so NULL, an empty text and the text NULL stay
        // different, and a NULL does not blank the whole line. ORDER BY 1 then sorts the finished
        // lines, so the order in which rows are stored does not matter.
        QStringList quoted;
        for (const QString& column : columns(db, table))
            quoted.append(QStringLiteral("quote(") + column + QStringLiteral(")"));
        all +=
            db.query<QString>(QStringLiteral("SELECT '") + table + QStringLiteral(": ' || ") +
                                  quoted.join(QStringLiteral(" || '|' || ")) +
                                  QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY 1;"),
                              {}, [](const Row& r) { return r.text(0); });
    }
    return all.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(EntryStoreMigration, AFailureAtAnyStatementLeavesTheLastFinishedVersionWhole) {
    QTemporaryDir dir;
    const QString oldest = dir.filePath(QStringLiteral("old.sqlite3"));
    makeOldDatabase(oldest);
    const std::string original = contents(oldest);
    // One fixed time for the whole test: the files are migrated one after another and compared as
    // text, and differing edit or deletion times would make them unequal.
    ScopedClock clock(1'700'000'000);

    // An undisturbed migration, counting its statements.
    const QString undisturbed = dir.filePath(QStringLiteral("undisturbed.sqlite3"));
    ASSERT_TRUE(QFile::copy(oldest, undisturbed));
    // Each run starts from a copy of the same file, so this count gives the places where a run can
    // be cut.
    int statements = 0;
    {
        SQLiteDatabase db(undisturbed);
        db.setStatementHook([&](const QString&) { ++statements; });
        EntryStore::migrate(db);
    }
    const std::string migrated = contents(undisturbed);

    // The file as each version left it, seen first just after that version was set.
    std::map<std::string, std::string> versions{{"version 0", original}};
    for (int failing = 0; failing < statements; ++failing) {
        SCOPED_TRACE(failing);
        const QString path = dir.filePath(QStringLiteral("cut-%1.sqlite3").arg(failing));
        ASSERT_TRUE(QFile::copy(oldest, path));
        {
            SQLiteDatabase db(path);
            int seen = 0;
            // Throws at a single statement, counted from 0. The count goes on past it, so a
            // statement that runs afterwards, such as one undoing the unfinished step, is let
            // through.
            db.setStatementHook([&](const QString&) {
                if (seen++ == failing)
                    throw InjectedFailure();
            });
            EXPECT_THROW(EntryStore::migrate(db), InjectedFailure);
        }
        const std::string cut = contents(path);
        // The version stands on a line of its own after the layout; the + 1 steps over the line
        // break that find matched.
        const std::size_t line = cut.find("\nversion ") + 1;
        // The search index is built after the last version, in steps of its own.
        const std::string version =
            cut.substr(line, cut.find('\n', line) - line) +
            (cut.find("'search_index_building'") != std::string::npos ? " index under way" : "");
        // try_emplace stores the text when a version is first met and otherwise hands back the one
        // already stored. Later failures under that version must leave exactly the same text, so
        // half a step would show. Version 0 is compared with the untouched file from the start.
        EXPECT_EQ(cut, versions.try_emplace(version, cut).first->second);

        // Opening again has to go on from where the cut left the file, a half-built index
        // included, and end with the same contents as the undisturbed run.
        EntryStore reopened(path);
        EXPECT_EQ(contents(path), migrated);
    }
    // Versions 0 to 10, and 10 with its index under way, were each left whole by some failure.
    EXPECT_EQ(versions.size(), 12);
}

TEST_F(DataFolderFixture, AStoreKnowsItsFileAndEveryIdItHolds) {
    EntryStore store(EntryStore::url(QStringLiteral("studio")));
    // Both paths are resolved first, since the temporary folder may be reached through a symbolic
    // link and the two could then name one file differently.
    EXPECT_EQ(QFileInfo(store.filePath()).canonicalFilePath(),
              QFileInfo(folder + QStringLiteral("/vok-studio.sqlite3")).canonicalFilePath());
    EXPECT_TRUE(EntryStore::inMemory()->filePath().isEmpty());

    store.save(session(1, 1000, 2000));
    store.save(session(2, 3000, 4000));
    // Deleting only marks the session, so its id must still be listed.
    store.deleteEntry(uuid(2));
    EXPECT_EQ(store.allIds(), (QSet<QString>{uuid(1), uuid(2)}));
}
