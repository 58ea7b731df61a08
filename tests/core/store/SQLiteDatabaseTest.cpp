/*
 * Runs SQLiteDatabase against real SQLite, from opening a database through statements, rows and
 * values to transactions. The open tests use files in a temporary folder, because write-ahead
 * logging, page size and locks between connections need a real file. The fixture tests work on an
 * in-memory database that starts with an empty table t. Where a failure is expected, its text is
 * carried out of the exception and compared as a string, and table contents are read back in
 * sorted order through the same query path that is under test.
 */
#include "store/SQLiteDatabase.h"

#include "common/LockWaits.h"

#include <sqlite3.h>

#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

using namespace vok;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Value = SQLiteDatabase::Value;
using Row = SQLiteDatabase::Row;

namespace {

// Turns a thrown Error into its text, so one comparison checks both that the work failed and why.
// The "(no error)" result lets a test demand success the same way. Exceptions of another type pass
// through and fail the test.
std::string messageOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const SQLiteDatabase::Error& error) {
        return error.message().toStdString();
    }
    return "(no error)";
}

// Needs a table t with a column n, which the file tests create for themselves. The sort makes
// expectations independent of the order in which rows were inserted.
QList<qint64> numbers(SQLiteDatabase& db) {
    return db.query<qint64>(QStringLiteral("SELECT n FROM t ORDER BY n;"), {},
                            [](const Row& row) { return row.integer(0); });
}

// GoogleTest builds a new fixture object for each test, and each ":memory:" connection is a
// separate database, so no rows carry over between tests.
class SQLiteDatabaseTest : public ::testing::Test {
protected:
    SQLiteDatabase db{QStringLiteral(":memory:")};

    void SetUp() override { db.execute(QStringLiteral("CREATE TABLE t (n INTEGER, s TEXT);")); }
};

} // namespace

TEST(SQLiteDatabaseOpen, OpensAFileWithWriteAheadLogForeignKeysAndBusyTimeout) {
    // Declared before the database so that it is destroyed after it: the connection closes before
    // the folder is deleted. The other file tests keep the same order.
    QTemporaryDir dir;
    SQLiteDatabase db(dir.filePath(QStringLiteral("a.sqlite3")));
    const auto text = [&](const char* sql) {
        return db
            .query<QString>(QString::fromLatin1(sql), {}, [](const Row& r) { return r.text(0); })
            .value(0);
    };
    // An in-memory database would report "memory" here, which is why this test needs a file.
    EXPECT_EQ(text("PRAGMA journal_mode;"), QStringLiteral("wal"));
    // SQLite keeps this setting per connection and not in the file, so it has to be turned on at
    // each open.
    EXPECT_EQ(text("PRAGMA foreign_keys;"), QStringLiteral("1"));
    // In milliseconds: a blocked statement retries for up to three seconds before it fails as
    // busy.
    EXPECT_EQ(text("PRAGMA busy_timeout;"), QStringLiteral("3000"));
}

TEST(SQLiteDatabaseOpen, CommitsAreFlushedToTheDiskAndTheFileIsNotMemoryMapped) {
    QTemporaryDir dir;
    SQLiteDatabase db(dir.filePath(QStringLiteral("a.sqlite3")));
    const auto text = [&](const char* sql) {
        return db
            .query<QString>(QString::fromLatin1(sql), {}, [](const Row& r) { return r.text(0); })
            .value(0);
    };
    // With a write-ahead log, FULL syncs the log at each commit. One level lower, a power cut
    // could lose the latest commits.
    EXPECT_EQ(text("PRAGMA synchronous;"), QStringLiteral("2")); // FULL
    EXPECT_EQ(text("PRAGMA mmap_size;"), QStringLiteral("0"));
}

// The store serializes its operations itself; SQLite locking again on every column read
// only costs time, and a bigger page cache keeps a year's rows for the next read.
TEST(SQLiteDatabaseOpen, LeavesLockingToItsOwnerAndKeepsEightMiBOfPages) {
    QTemporaryDir dir;
    SQLiteDatabase db(dir.filePath(QStringLiteral("a.sqlite3")));
    // SQLite returns no mutex for a connection opened without its own locking, so two threads must
    // not use this connection at the same time.
    EXPECT_EQ(sqlite3_db_mutex(db.handle()), nullptr);
    const QList<qint64> size = db.query<qint64>(QStringLiteral("PRAGMA cache_size;"), {},
                                                [](const Row& r) { return r.integer(0); });
    // A negative cache size counts KiB and a positive one counts pages. -8192 is therefore 8 MiB
    // whatever the page size, or 512 pages of 16384 bytes.
    EXPECT_THAT(size, ElementsAre(-8192)); // KiB
}

TEST(SQLiteDatabaseOpen, ANewFileGetsLargePagesAndAnOlderOneKeepsItsOwn) {
    QTemporaryDir dir;
    const auto pageSize = [](SQLiteDatabase& db) {
        return db.query<qint64>(QStringLiteral("PRAGMA page_size;"), {},
                                [](const Row& r) { return r.integer(0); });
    };
    const QString fresh = dir.filePath(QStringLiteral("new.sqlite3"));
    {
        // The scope closes this connection first, so the size read below is the one stored in the
        // file.
        SQLiteDatabase db(fresh);
        db.execute(QStringLiteral("CREATE TABLE t (n INTEGER);"));
    }
    SQLiteDatabase reopened(fresh);
    EXPECT_THAT(pageSize(reopened), ElementsAre(16384));

    // A file made with small pages, as earlier versions made them, opens and takes rows.
    const QString older = dir.filePath(QStringLiteral("old.sqlite3"));
    // Plain SQLite makes this file, so none of the class's own open settings shape it. The page
    // size comes before WAL in the script because it can't change once the file is in WAL mode.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(older.toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(
                  raw,
                  "PRAGMA page_size = 4096; PRAGMA journal_mode = WAL; CREATE TABLE t (n INTEGER);",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    SQLiteDatabase db(older);
    db.run(QStringLiteral("INSERT INTO t (n) VALUES (1);"));
    EXPECT_THAT(pageSize(db), ElementsAre(4096));
    EXPECT_THAT(numbers(db), ElementsAre(1));
}

TEST(SQLiteDatabaseOpen, WaitsForAnotherConnectionThatHoldsTheFileForAMoment) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.sqlite3"));
    // The temporary object closes its connection at the end of this statement, so the holder below
    // finds the file free.
    SQLiteDatabase(path).execute(QStringLiteral("CREATE TABLE t (n INTEGER);"));

    // Another connection holds the file whole, as one does while it checkpoints on closing,
    // and lets go once the open waits for it.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &holder), SQLITE_OK);
    // In exclusive locking mode the lock outlives the COMMIT. The file stays blocked until the
    // holder's connection closes, although no transaction is open any more.
    ASSERT_EQ(sqlite3_exec(holder,
                           "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "INSERT INTO t (n) VALUES (1); COMMIT;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    vok::testing::LockWaits waits;
    // From here on the handle belongs to this thread, and the main thread doesn't touch it again.
    std::thread release([holder, &waits] {
        waits.awaitWaiter();
        sqlite3_close(holder);
    });

    EXPECT_EQ(messageOf([&] {
                  SQLiteDatabase db(path);
                  // Reading the holder's row shows that the open got through to the committed
                  // data.
                  EXPECT_THAT(numbers(db), ElementsAre(1));
              }),
              "(no error)");
    // The thread uses waits by reference, so it must end before waits goes out of scope.
    release.join();
    // Without this check, an open that met no lock at all would pass as well.
    EXPECT_TRUE(waits.awaitWaiter(std::chrono::seconds(0))) << "the open never waited";
}

// SQLite creates a missing file but not a missing folder, so this open fails whatever rights the
// user has.
TEST(SQLiteDatabaseOpen, FailsInAMissingFolderWithThePathAndSQLitesReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/a.sqlite3"));
    EXPECT_EQ(messageOf([&] { SQLiteDatabase db(path); }),
              "Could not open " + path.toStdString() + ": unable to open database file");
}

TEST_F(SQLiteDatabaseTest, RunOfASelectSucceedsAndDiscardsItsRows) {
    db.run(QStringLiteral("INSERT INTO t (n) VALUES (?1), (?2);"), {1, 2});
    EXPECT_NO_THROW(db.run(QStringLiteral("SELECT n FROM t;")));
    // The statement was reset, so a write after it is not blocked by a pending read.
    EXPECT_NO_THROW(db.run(QStringLiteral("DELETE FROM t;")));
    EXPECT_TRUE(numbers(db).isEmpty());
}

TEST_F(SQLiteDatabaseTest, AQueryWithoutMatchesGivesAnEmptyList) {
    EXPECT_TRUE(
        db.query<qint64>(QStringLiteral("SELECT n FROM t WHERE n > ?1;"), {5}, [](const Row& r) {
              return r.integer(0);
          }).isEmpty());
}

// A statement that can't be prepared is reported with its SQL appended as " (in: ...)". Failures
// in binding, in stepping and in execute, tested further down, carry SQLite's text alone.
TEST_F(SQLiteDatabaseTest, ASyntaxErrorNamesTheStatement) {
    const QString sql = QStringLiteral("SELEC n FROM t;");
    const std::string message = messageOf([&] { db.run(sql); });
    EXPECT_THAT(message, StartsWith("near \"SELEC\": syntax error"));
    EXPECT_THAT(message, EndsWith(" (in: SELEC n FROM t;)"));
}

TEST_F(SQLiteDatabaseTest, ABindFailureGivesTheConnectionsMessageAlone) {
    // Two values are given for one parameter, so binding the second one, at index 2, is what
    // fails.
    const std::string message = messageOf([&] {
        db.run(QStringLiteral("INSERT INTO t (n) VALUES (?1);"), {1, 2});
    });
    EXPECT_EQ(message, "column index out of range");
    // The cached statement stays usable.
    db.run(QStringLiteral("INSERT INTO t (n) VALUES (?1);"), {7});
    // Just the 7: the failed run added no row, and its leftover 1 didn't reach the next one.
    EXPECT_THAT(numbers(db), ElementsAre(7));
}

TEST_F(SQLiteDatabaseTest, AStepFailureGivesTheConnectionsMessage) {
    db.execute(QStringLiteral("CREATE TABLE u (k INTEGER PRIMARY KEY);"));
    db.run(QStringLiteral("INSERT INTO u (k) VALUES (?1);"), {1});
    EXPECT_EQ(messageOf([&] { db.run(QStringLiteral("INSERT INTO u (k) VALUES (?1);"), {1}); }),
              "UNIQUE constraint failed: u.k");
}

TEST_F(SQLiteDatabaseTest, ValuesRoundTripWithTheirKinds) {
    // Columns without a declared type have no affinity, so SQLite stores each value in the kind it
    // was bound as.
    db.execute(QStringLiteral("CREATE TABLE v (a, b, c, d);"));
    // The NUL inside the text shows that text is bound and read by length. Stopping at the NUL
    // would lose the last three letters.
    const QString text = QStringLiteral("Caf\u00E9 \U0001F600 with a\u0000NUL");
    db.run(QStringLiteral("INSERT INTO v (a, b, c, d) VALUES (?1, ?2, ?3, ?4);"),
           {std::int64_t{1} << 40, -62135769600.25, text, nullptr});
    db.forEachRow(QStringLiteral("SELECT a, b, c, d, typeof(d) FROM v;"), {}, [&](const Row& r) {
        EXPECT_EQ(r.integer(0), std::int64_t{1} << 40);
        EXPECT_EQ(r.real(1), -62135769600.25);
        EXPECT_EQ(r.text(2), text);
        EXPECT_TRUE(r.isNull(3));
        // Reading a NULL gives each accessor's empty value, so isNull is what tells a NULL from a
        // stored 0 or an empty text.
        EXPECT_EQ(r.text(3), QString());
        EXPECT_EQ(r.real(3), 0.0);
        EXPECT_EQ(r.integer(3), 0);
        EXPECT_EQ(r.text(4), QStringLiteral("null"));
        return true;
    });
}

TEST_F(SQLiteDatabaseTest, InvalidUtf8ReadsWithReplacementCharacters) {
    // The cast relabels the bytes without checking them. 61 and 62 are "a" and "b", while FF can't
    // occur in UTF-8 and becomes one replacement character.
    db.execute(QStringLiteral("INSERT INTO t (s) VALUES (CAST(X'61FF62' AS TEXT));"));
    const auto texts = db.query<QString>(QStringLiteral("SELECT s FROM t;"), {},
                                         [](const Row& r) { return r.text(0); });
    EXPECT_THAT(texts, ElementsAre(QStringLiteral("a\uFFFDb")));
}

TEST(SQLiteDatabaseValue, ComparesByKindAndPayload) {
    EXPECT_EQ(Value(1.0), Value(1.0));
    // The kind counts as well as the number: an integer 1 and a real 1.0 differ here, though SQL
    // would compare them as equal.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_EQ(Value(QStringLiteral("a")).kind(), Value::Kind::text);
    EXPECT_EQ(Value(std::optional<double>()).kind(), Value::Kind::null);
    EXPECT_EQ(Value(std::optional<double>(2.5)), Value(2.5));
    // SQLite has no boolean type, so true is held as the integer 1.
    EXPECT_EQ(Value::boolean(true), Value(1));
}

// SQLite keeps a statement's bound values when it is reset, so reusing one safely means dealing
// with parameters that are not given again.
TEST_F(SQLiteDatabaseTest, AReusedStatementTakesFreshValuesEachTime) {
    const QString insert = QStringLiteral("INSERT INTO t (n, s) VALUES (?1, ?2);");
    db.run(insert, {1, QStringLiteral("one")});
    db.run(insert, {2}); // ?2 was not given this time: it must be NULL, not "one"
    const auto nulls = db.query<bool>(QStringLiteral("SELECT s IS NULL FROM t ORDER BY n;"), {},
                                      [](const Row& r) { return r.integer(0) != 0; });
    EXPECT_THAT(nulls, ElementsAre(false, true));
}

TEST_F(SQLiteDatabaseTest, TheSameStatementCanRunInsideItsOwnRows) {
    db.run(QStringLiteral("INSERT INTO t (n) VALUES (1), (2), (3);"));
    const QString sql = QStringLiteral("SELECT n FROM t WHERE n >= ?1 ORDER BY n;");
    QList<qint64> pairs;
    // The outer rows are 2 and 3. For 2 the inner query finds two rows, giving 22, and for 3 it
    // finds one, giving 31. If the inner run reset the outer statement, the outer loop would lose
    // its place.
    db.forEachRow(sql, {2}, [&](const Row& outer) {
        const qint64 n = outer.integer(0);
        const auto inner =
            db.query<qint64>(sql, {static_cast<int>(n)}, [](const Row& r) { return r.integer(0); });
        pairs.append(n * 10 + inner.size());
        return true;
    });
    EXPECT_THAT(pairs, ElementsAre(22, 31));
}

TEST_F(SQLiteDatabaseTest, AVisitorCanStopEarly) {
    db.run(QStringLiteral("INSERT INTO t (n) VALUES (1), (2), (3);"));
    int seen = 0;
    // The first row gives 1 < 2 and goes on, the second gives 2 < 2 and stops, and the third is
    // not visited.
    db.forEachRow(QStringLiteral("SELECT n FROM t;"), {}, [&](const Row&) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
    EXPECT_NO_THROW(db.transaction([&] { db.run(QStringLiteral("DELETE FROM t;")); }));
}

TEST_F(SQLiteDatabaseTest, ATransactionCommitsItsWork) {
    db.transaction([&] {
        db.run(QStringLiteral("INSERT INTO t (n) VALUES (?1);"), {1});
        db.run(QStringLiteral("INSERT INTO t (n) VALUES (?1);"), {2});
    });
    EXPECT_THAT(numbers(db), ElementsAre(1, 2));
    // Counts the rows of the latest INSERT alone, not the two of the whole transaction.
    EXPECT_EQ(db.changes(), 1);
}

TEST_F(SQLiteDatabaseTest, AFailingTransactionLeavesTheDatabaseAsItWasAndReportsTheWorksError) {
    // Inserted outside the transaction and so committed at once. This row must survive the
    // rollback that removes the 2.
    db.run(QStringLiteral("INSERT INTO t (n) VALUES (?1);"), {1});
    const std::string message = messageOf([&] {
        db.transaction([&] {
            db.run(QStringLiteral("INSERT INTO t (n) VALUES (?1);"), {2});
            db.run(QStringLiteral("INSERT INTO missing (n) VALUES (?1);"), {3});
        });
    });
    EXPECT_THAT(message, StartsWith("no such table: missing"));
    EXPECT_THAT(numbers(db), ElementsAre(1));
}

TEST_F(SQLiteDatabaseTest, TheWorksErrorWinsEvenWhenTheRollbackFails) {
    const std::string message = messageOf([&] {
        db.transaction([&] {
            db.run(QStringLiteral("INSERT INTO t (n) VALUES (?1);"), {2});
            db.execute(QStringLiteral("ROLLBACK;")); // the store's own ROLLBACK will now fail
            throw SQLiteDatabase::Error(QStringLiteral("the work failed"));
        });
    });
    EXPECT_EQ(message, "the work failed");
    EXPECT_TRUE(numbers(db).isEmpty());
    // The failed rollback must not leave the object believing that a transaction is still open.
    EXPECT_NO_THROW(db.transaction([] {}));
}

TEST_F(SQLiteDatabaseTest, ATransactionDoesNotStartWhenBeginFails) {
    // Opens a transaction by hand. SQLite doesn't nest BEGIN, so the one issued by transaction()
    // fails.
    db.execute(QStringLiteral("BEGIN;"));
    bool ran = false;
    EXPECT_THAT(messageOf([&] { db.transaction([&] { ran = true; }); }),
                HasSubstr("cannot start a transaction within a transaction"));
    // Had the work run, its writes would have joined the outer transaction, with no say over their
    // commit.
    EXPECT_FALSE(ran);
    db.execute(QStringLiteral("ROLLBACK;"));
}

TEST_F(SQLiteDatabaseTest, AScriptFailureGivesSQLitesText) {
    // The fixture has already created t, so the script fails on the name.
    EXPECT_EQ(messageOf([&] { db.execute(QStringLiteral("CREATE TABLE t (x);")); }),
              "table t already exists");
}
