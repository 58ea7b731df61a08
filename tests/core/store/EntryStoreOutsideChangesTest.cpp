// Rows changed by another program, and an index of another version: neither a write nor the
// opening takes them in; the index's own steps do, and searches find every row as it is now
// before, during and after those steps.
#include "StoreTestSupport.h"

#include "model/SearchRange.h"
#include "store/EntryStore.h"
#include "store/SearchIndex.h"
#include "support/Calendar.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <random>
#include <set>
#include <thread>

using namespace vok;
using namespace vok::test;

namespace {

constexpr Instant kOutsideNow = 1'800'000'000;

QString countOf(const QString& path, const QString& what) {
    SQLiteDatabase db(path);
    return scalar(db, QStringLiteral("SELECT ") + what + QStringLiteral(";"));
}

qint64 notesIn(const QString& path) {
    return countOf(path, QStringLiteral("count(*) FROM entry_search_changes")).toLongLong();
}

// The index's runs (FTS5's segments) as they stand.
std::set<qint64> runsIn(const QString& path) {
    std::set<qint64> runs;
    SQLiteDatabase db(path);
    db.forEachRow(QStringLiteral("SELECT DISTINCT segid FROM entry_search_idx;"), {},
                  [&](const SQLiteDatabase::Row& row) {
                      runs.insert(row.integer(0));
                      return true;
                  });
    return runs;
}

bool isMerge(const QString& sql) {
    return sql.contains(QStringLiteral("'merge'"));
}

// A store whose searches count the ones that went through the index.
struct CountedStore {
    std::unique_ptr<EntryStore> store;
    int indexed = 0;
    bool merged = false;

    void open(const QString& path) {
        store.reset();
        store = std::make_unique<EntryStore>(path, EntryStore::IndexBuild::onRequest);
        store->setStatementHook([this](const QString& sql) {
            if (sql.contains(QStringLiteral("entry_search MATCH")))
                ++indexed;
            merged |= isMerge(sql);
        });
    }
};

} // namespace

TEST(EntryStoreOutsideChanges, ASaveLeavesRowsChangedOutsideToTheStepsWhileSearchesFindThem) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    CountedStore books;
    books.open(path);
    QList<TimeEntry> sessions;
    for (int n = 1; n <= 3000; ++n) {
        TimeEntry e = session(n, kOutsideNow - 600.0 * n, kOutsideNow - 600.0 * n + 300);
        e.note = QStringLiteral("Lighthouse keeper");
        sessions.append(e);
    }
    books.store->saveAll(sessions);
    while (books.store->stepSearchIndex(1000)) {
    }
    ASSERT_TRUE(books.store->isSearchIndexReady());

    // Another program edits a third of the sessions, deletes some for good and softly, and
    // adds some of its own.
    runOutside(path,
               QStringLiteral(
                   "UPDATE entries SET note = 'Harbour master' WHERE rowid % 3 = 0;\n"
                   "DELETE FROM entries WHERE rowid % 7 = 0;\n"
                   "UPDATE entries SET deleted_at = 1 WHERE rowid % 11 = 0;\n"
                   "INSERT INTO entries (id, machine_name, started_at, ended_at, project_serial, "
                   "project_name, note, created_at, updated_at) SELECT 'outside-' || rowid, "
                   "'Mac', started_at + 1, ended_at, 'P-1', 'Harbour', 'Harbour pilot', 1, 1 "
                   "FROM entries WHERE rowid % 13 = 0;"));
    const qint64 noted = notesIn(path);
    ASSERT_GT(noted, 1000);

    // The save takes in none of it: not even its own row, which waits with the rest.
    TimeEntry launch = session(9000, kOutsideNow - 30, kOutsideNow - 10);
    launch.note = QStringLiteral("Harbour launch");
    books.store->save(launch);
    EXPECT_EQ(notesIn(path), noted + 1);

    const auto findsAsTheScan = [&] {
        for (const QString& query :
             {QStringLiteral("harbour"), QStringLiteral("lighthouse"), QStringLiteral("pilot")}) {
            SCOPED_TRACE(query.toStdString());
            books.indexed = 0;
            EXPECT_EQ(ids(books.store->search(query, SearchRange::all, kOutsideNow, 100'000)),
                      ids(foundByScan(*books.store, query, std::nullopt, 100'000)));
            EXPECT_EQ(books.indexed, 1);
        }
    };
    findsAsTheScan();

    // Each step takes in at most the rows it was given, and searches find the same between.
    int steps = 0;
    for (qint64 left = notesIn(path); left > 0; ++steps) {
        books.store->stepSearchIndex(400);
        const qint64 now = notesIn(path);
        EXPECT_GE(now, left - 400);
        left = now;
        if (steps % 3 == 0)
            findsAsTheScan();
    }
    EXPECT_GE(steps, int(noted / 400));
    findsAsTheScan();
    SQLiteDatabase db(path);
    EXPECT_NO_THROW(db.execute(QStringLiteral(
        "INSERT INTO entry_search (entry_search, rank) VALUES ('integrity-check', 0);")));

    // Nor does the next opening take in what another program changed meanwhile.
    runOutside(path, QStringLiteral("UPDATE entries SET note = 'Quay' WHERE rowid % 5 = 0;"));
    const qint64 changedAgain = notesIn(path);
    ASSERT_GT(changedAgain, 0);
    books.open(path);
    EXPECT_EQ(notesIn(path), changedAgain);
    findsAsTheScan();
}

TEST(EntryStoreOutsideChanges, AnIndexOfAnotherVersionIsSetAsideWholeAndClearedInSteps) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    CountedStore books;
    books.open(path);
    // More sessions than an opening indexes at once.
    QList<TimeEntry> sessions;
    for (int n = 1; n <= 6000; ++n) {
        TimeEntry e = session(n, kOutsideNow - 600.0 * n, kOutsideNow - 600.0 * n + 300);
        e.note = n % 3 ? QStringLiteral("Lighthouse keeper") : QStringLiteral("Harbour master");
        sessions.append(e);
    }
    books.store->saveAll(sessions);
    while (books.store->stepSearchIndex(2000)) {
    }
    books.store.reset();
    // An index made with another Unicode version's folding.
    runOutside(path, QStringLiteral("UPDATE meta SET value = '2 unicode 14.0 qt 14' WHERE key = "
                                    "'search_index';"));
    const QString freeBefore = countOf(path, QStringLiteral("freelist_count FROM "
                                                            "pragma_freelist_count"));

    // The opening frees none of the old index's pages: it drops nothing, whatever its size.
    books.open(path);
    EXPECT_LE(countOf(path, QStringLiteral("freelist_count FROM pragma_freelist_count")).toInt(),
              freeBefore.toInt());
    EXPECT_FALSE(books.store->isSearchIndexReady());
    books.indexed = 0;
    EXPECT_EQ(
        ids(books.store->search(QStringLiteral("harbour"), SearchRange::all, kOutsideNow, 5000)),
        ids(foundByScan(*books.store, QStringLiteral("harbour"), std::nullopt, 5000)));
    EXPECT_EQ(books.indexed, 0);

    int steps = 0;
    while (books.store->stepSearchIndex(500))
        ++steps;
    EXPECT_GE(steps, 12);
    EXPECT_TRUE(books.store->isSearchIndexReady());
    EXPECT_EQ(countOf(path, QStringLiteral("count(*) FROM sqlite_master WHERE name GLOB "
                                           "'entry_search_retired*'")),
              QStringLiteral("0"));
    SQLiteDatabase db(path);
    EXPECT_NO_THROW(db.execute(QStringLiteral(
        "INSERT INTO entry_search (entry_search, rank) VALUES ('integrity-check', 0);")));
    books.indexed = 0;
    EXPECT_EQ(
        ids(books.store->search(QStringLiteral("harbour"), SearchRange::all, kOutsideNow, 5000)),
        ids(foundByScan(*books.store, QStringLiteral("harbour"), std::nullopt, 5000)));
    EXPECT_EQ(books.indexed, 1);
}

// Saves, edits and deletions through the store, inside transactions or not; writes by another
// program; the index's steps of any size; new openings, and an index of another version set
// aside: in any order, a search finds what the scan finds, and a write takes in none of the
// changes noted before it.
TEST(EntryStoreOutsideChanges, SearchesFindWhatTheScanFindsWhateverCameBefore) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    CountedStore books;
    books.open(path);
    std::mt19937 random(20'261'216);
    const auto pick = [&](int below) { return int(random() % unsigned(below)); };
    const QString words[] = {QStringLiteral("facade"),  QStringLiteral("Meeting"),
                             QStringLiteral("review"),  QStringLiteral("Caf\u00E9"),
                             QStringLiteral("STRASSE"), QStringLiteral("kitchen"),
                             QStringLiteral("Mo"),      QStringLiteral("\u6771\u4EAC")};
    const auto text = [&] {
        QStringList picked;
        for (int n = pick(3); n >= 0; --n)
            picked.append(words[pick(int(std::size(words)))]);
        return picked.join(u' ');
    };
    // Distinct starts, so that the scan's order is the search's.
    int nextStart = 0;
    const auto freshStart = [&] { return kOutsideNow - 7200.0 * ++nextStart - pick(3600); };
    int nextId = 0;
    QList<TimeEntry> saved;
    const auto newSession = [&] {
        const Instant start = freshStart();
        TimeEntry e = session(++nextId, start, start + 600);
        e.note = text();
        e.clientName = pick(2) ? text() : QString();
        saved.append(e);
        return e;
    };
    const auto edited = [&] {
        TimeEntry& e = saved[pick(int(saved.size()))];
        switch (pick(4)) {
        case 0:
            e.note = text();
            break;
        case 1:
            e.startedAt = freshStart();
            e.endedAt = e.startedAt + 600;
            break;
        case 2:
            e.deletedAt = e.deletedAt ? std::nullopt : std::optional<Instant>(kOutsideNow);
            break;
        default:
            e.projectName = text();
        }
        return e;
    };
    const auto checkSaveFoldsNothing = [&](const std::function<void()>& write) {
        const qint64 before = notesIn(path);
        write();
        EXPECT_GE(notesIn(path), before);
    };
    const auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        const QString query =
            pick(3) ? words[pick(int(std::size(words)))].left(1 + pick(5)) : text();
        const SearchRange range = pick(2) ? SearchRange::all : SearchRange::threeMonths;
        const int limit = pick(2) ? 7 : 100'000;
        const std::optional<Instant> start = range.start(kOutsideNow, Calendar::current());
        EXPECT_EQ(ids(books.store->search(query, range, kOutsideNow, limit)),
                  ids(foundByScan(*books.store, query, start, limit)))
            << query.toStdString();
    };
    for (int n = 0; n < 200; ++n)
        books.store->save(newSession());

    for (int round = 0; round < 300; ++round) {
        switch (pick(9)) {
        case 0:
            checkSaveFoldsNothing([&] { books.store->save(pick(2) ? newSession() : edited()); });
            check("a save");
            break;
        case 1:
            checkSaveFoldsNothing([&] {
                QList<TimeEntry> some;
                for (int n = 1 + pick(150); n > 0; --n)
                    some.append(pick(2) ? newSession() : edited());
                books.store->saveAll(some);
            });
            check("saves together");
            break;
        case 2:
            // Searched inside the transaction that wrote, before it ends.
            books.store->transaction([&] {
                books.store->save(pick(2) ? newSession() : edited());
                check("a save inside a transaction");
            });
            break;
        case 3: {
            // Another program edits, deletes and adds rows.
            const QString id = saved[pick(int(saved.size()))].id;
            const Instant start = freshStart();
            const QString scripts[] = {
                QStringLiteral("UPDATE entries SET note = '%1' WHERE id = '%2';").arg(text(), id),
                QStringLiteral("UPDATE entries SET client_name = '") + text() +
                    QStringLiteral("' WHERE rowid % ") + QString::number(2 + pick(5)) +
                    QStringLiteral(" = 0;"),
                QStringLiteral("DELETE FROM entries WHERE id = '%1';").arg(id),
                QStringLiteral("UPDATE entries SET deleted_at = 1 WHERE id = '%1';").arg(id),
                QStringLiteral("INSERT INTO entries (id, machine_name, started_at, ended_at, "
                               "project_serial, project_name, note, created_at, updated_at) "
                               "VALUES ('outside-%1', 'Mac', %2, %3, 'P-1', 'Harbour', '%4', 1, "
                               "1);")
                    .arg(round)
                    .arg(start, 0, 'f', 3)
                    .arg(start + 600, 0, 'f', 3)
                    .arg(text())};
            runOutside(path, scripts[pick(int(std::size(scripts)))]);
            check("a change by another program");
            break;
        }
        case 4:
        case 5: {
            // Only a merge step rewrites the index's runs: the others add runs of their own.
            books.merged = false;
            const std::set<qint64> before = runsIn(path);
            books.store->stepSearchIndex(1 + pick(300));
            const std::set<qint64> after = runsIn(path);
            if (!books.merged) {
                EXPECT_TRUE(
                    std::includes(after.begin(), after.end(), before.begin(), before.end()));
            }
            check("a step");
            break;
        }
        case 6:
            books.open(path);
            check("a new opening");
            break;
        case 7:
            if (pick(4) == 0) {
                books.store.reset();
                runOutside(path, QStringLiteral("UPDATE meta SET value = 'older' WHERE key IN "
                                                "('search_index', 'search_index_building');"));
                books.open(path);
                check("an index of another version");
            }
            break;
        default:
            check("nothing new");
        }
    }
    while (books.store->stepSearchIndex(1 + pick(1000))) {
    }
    EXPECT_TRUE(books.store->isSearchIndexReady());
    EXPECT_EQ(notesIn(path), 0);
    SQLiteDatabase db(path);
    EXPECT_NO_THROW(db.execute(QStringLiteral(
        "INSERT INTO entry_search (entry_search, rank) VALUES ('integrity-check', 0);")));
    for (int n = 0; n < 20; ++n)
        check("every step");
}

// What the keeper writes is the index alone: the stamp of the books stays as it was, also
// when read at any moment of a step from another thread that reads the books all along, and
// moves with a change by another program as before.
TEST(EntryStoreOutsideChanges, TheKeepersStepsLeaveTheBooksStampAsItWas) {
    for (const bool readAlong : {false, true}) {
        SCOPED_TRACE(readAlong ? "read all along" : "left alone");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
        {
            EntryStore made(path, EntryStore::IndexBuild::onRequest);
            QList<TimeEntry> sessions;
            for (int n = 1; n <= 600; ++n)
                sessions.append(session(n, kOutsideNow - 600.0 * n, kOutsideNow - 600.0 * n + 300));
            made.saveAll(sessions);
            while (made.stepSearchIndex(1000)) {
            }
        }
        runOutside(path, QStringLiteral("UPDATE entries SET note = 'Harbour master';"));
        EntryStore store(path, EntryStore::IndexBuild::onRequest);
        const EntryStore::Version before = store.version();

        // Steps of the keeper's own pace, till every change is in.
        std::promise<void> caughtUp;
        bool told = false;
        SQLiteDatabase probe(path);
        store.setStatementHook([&](const QString& sql) {
            if (!told && sql.startsWith(QLatin1String("PRAGMA wal_checkpoint")) &&
                scalar(probe, QStringLiteral("SELECT count(*) FROM entry_search_changes;")) ==
                    QLatin1String("0")) {
                told = true;
                caughtUp.set_value();
            }
        });
        std::atomic<bool> done = false;
        std::atomic<int> moved = 0;
        std::thread reading([&] {
            while (readAlong && !done) {
                store.projects(true);
                store.recentEntries(10);
                moved += !(store.version() == before);
                std::this_thread::yield();
            }
        });
        store.keepSearchIndexInBackground();
        const std::future_status status = caughtUp.get_future().wait_for(std::chrono::minutes(2));
        done = true;
        reading.join();
        ASSERT_EQ(status, std::future_status::ready);
        EXPECT_EQ(moved, 0);
        EXPECT_TRUE(store.version() == before);

        runOutside(path, QStringLiteral("UPDATE entries SET note = 'Quay' WHERE rowid = 1;"));
        EXPECT_FALSE(store.version() == before);
    }
}

// FTS5 merges the index's runs inside whatever writes into it: a step of the build or of the
// fold, however short, then held the books for as long as its share of a merge took. Only the
// merge step merges here, in steps as short as the others, and once the work is done nothing
// is left to merge; also in books whose index an earlier version made with FTS5's merging.
TEST(EntryStoreOutsideChanges, OnlyTheMergeStepMergesAndItKeepsUp) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    std::mt19937 random(20'261'217);
    int merges = 0, otherSteps = 0;
    const auto stepAll = [&](const char* what) {
        SCOPED_TRACE(what);
        CountedStore books;
        books.open(path);
        for (bool more = true; more;) {
            books.merged = false;
            const std::set<qint64> before = runsIn(path);
            more = books.store->stepSearchIndex(5 + int(random() % 40));
            const std::set<qint64> after = runsIn(path);
            if (books.merged) {
                merges += after != before;
                continue;
            }
            ++otherSteps;
            ASSERT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()))
                << "a step that is not a merge merged runs";
        }
        EXPECT_TRUE(books.store->isSearchIndexReady());
        SQLiteDatabase db(path);
        bool merged = true;
        db.transaction([&] { merged = SearchIndex::mergeStep(db, 1'000'000); });
        EXPECT_FALSE(merged) << "runs were left to merge";
        EXPECT_EQ(SearchIndex::runs(db), int(runsIn(path).size()));
        for (const QString& query : {QStringLiteral("keeper 12"), QStringLiteral("harbour")})
            EXPECT_EQ(ids(books.store->search(query, SearchRange::all, kOutsideNow, 100'000)),
                      ids(foundByScan(*books.store, query, std::nullopt, 100'000)));
    };
    {
        CountedStore books;
        books.open(path);
        QList<TimeEntry> sessions;
        for (int n = 1; n <= 6000; ++n) {
            TimeEntry e = session(n, kOutsideNow - 600.0 * n, kOutsideNow - 600.0 * n + 300);
            e.note = QStringLiteral("Lighthouse keeper %1").arg(n);
            sessions.append(e);
        }
        books.store->saveAll(sessions);
    }
    // Too many sessions to be indexed as the books open: built in steps.
    runOutside(path, QStringLiteral("UPDATE meta SET value = 'older' WHERE key IN "
                                    "('search_index', 'search_index_building');"));
    stepAll("the build");
    EXPECT_GT(merges, 0);

    runOutside(path, QStringLiteral("UPDATE entries SET note = 'Harbour master ' || rowid WHERE "
                                    "rowid % 3 = 0;"));
    stepAll("the fold");

    // An earlier version left FTS5 to merge as it writes.
    runOutside(path, QStringLiteral("INSERT INTO entry_search (entry_search, rank) VALUES "
                                    "('automerge', 16);\n"
                                    "INSERT INTO entry_search (entry_search, rank) VALUES "
                                    "('usermerge', 4);\n"
                                    "UPDATE entries SET note = 'Harbour pilot ' || rowid WHERE "
                                    "rowid % 2 = 0;"));
    stepAll("the fold in books of an earlier version");
    EXPECT_GT(otherSteps, 300);
}

// While the books are written, the keeper stops a merge step at its deadline and undoes it,
// tries again a few steps later and, stopped too often in a row, lets one run whole; once the
// books are quiet the merges run whole. Here every merge step under writes is stopped: still
// no step but a merge rewrites runs, searches find what the scan finds, and the merges end.
TEST(EntryStoreOutsideChanges, AMergeStoppedAtItsDeadlineLeavesTheIndexWholeAndEndsWhenQuiet) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    QList<TimeEntry> sessions;
    for (int n = 1; n <= 3000; ++n) {
        TimeEntry e = session(n, kOutsideNow - 600.0 * n, kOutsideNow - 600.0 * n + 300);
        e.note = QStringLiteral("Lighthouse keeper %1").arg(n);
        sessions.append(e);
    }
    {
        EntryStore made(path, EntryStore::IndexBuild::onRequest);
        made.saveAll(sessions);
        while (made.stepSearchIndex(1000)) {
        }
    }
    // Counted on the keeper's thread alone; read once the store has closed, and while the
    // books are written, to write on until a merge was stopped.
    std::atomic<int> stopped = 0, merges = 0, others = 0, mergedOutside = 0;
    {
        EntryStore store(path);
        store.setMergeDeadline(std::chrono::milliseconds(0));
        const auto mainThread = std::this_thread::get_id();
        std::set<qint64> before;
        bool merging = false;
        QString last;
        store.setStatementHook([&](const QString& sql) {
            if (std::this_thread::get_id() == mainThread)
                return;
            if (sql.startsWith(QLatin1String("BEGIN IMMEDIATE"))) {
                before = runsIn(path);
                merging = false;
            } else if (isMerge(sql)) {
                merging = true;
            } else if (sql.startsWith(QLatin1String("ROLLBACK")) && isMerge(last)) {
                ++stopped;
            } else if (sql.startsWith(QLatin1String("PRAGMA wal_checkpoint"))) {
                const std::set<qint64> after = runsIn(path);
                ++(merging ? merges : others);
                mergedOutside += !merging && !std::includes(after.begin(), after.end(),
                                                            before.begin(), before.end());
            }
            last = sql;
        });
        // How many writes it takes before the keeper's merge meets its deadline depends on
        // the machine's load: written on, within a bound, until one has. On a loaded machine
        // writes that come back to back leave the keeper no moment to commit its folds (it
        // gives way to them), so after the first 400 they leave it one, still far within the
        // time after which the books count as quiet.
        const auto writing = std::chrono::steady_clock::now();
        for (int n = 0;
             n < 400 || (stopped == 0 && n < 20'000 &&
                         std::chrono::steady_clock::now() - writing < std::chrono::minutes(2));
             ++n) {
            TimeEntry e = sessions[n * 7 % sessions.size()];
            e.note = QStringLiteral("Harbour pilot %1").arg(n);
            store.save(e);
            std::this_thread::sleep_for(std::chrono::milliseconds(n < 400 ? 2 : 50));
        }
        // Quiet books: the merges end.
        SQLiteDatabase probe(path);
        const auto due = [&] {
            return scalar(probe, QStringLiteral("SELECT (SELECT count(*) FROM meta WHERE key = "
                                                "'search_index_merge') + (SELECT count(*) FROM "
                                                "entry_search_changes);")) != QLatin1String("0");
        };
        const auto start = std::chrono::steady_clock::now();
        while (due() && std::chrono::steady_clock::now() - start < std::chrono::minutes(2))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(due());
        EXPECT_EQ(ids(store.search(QStringLiteral("harbour"), SearchRange::all, kOutsideNow, 5000)),
                  ids(foundByScan(store, QStringLiteral("harbour"), std::nullopt, 5000)));
    }
    EXPECT_GT(stopped.load(), 0);
    EXPECT_GT(merges.load(), 0);
    EXPECT_GT(others.load(), 0);
    EXPECT_EQ(mergedOutside.load(), 0);
    SQLiteDatabase db(path);
    bool merged = true;
    db.transaction([&] { merged = SearchIndex::mergeStep(db, 1'000'000); });
    EXPECT_FALSE(merged) << "runs were left to merge";
    EXPECT_NO_THROW(db.execute(QStringLiteral(
        "INSERT INTO entry_search (entry_search, rank) VALUES ('integrity-check', 0);")));
}
