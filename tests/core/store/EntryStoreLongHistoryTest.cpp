// Reading long histories: a range in the order callers rely on, texts shared across many rows,
// and the first search's scan of every session.
#include "StoreTestSupport.h"

#include "model/SearchRange.h"
#include "store/EntryStore.h"
#include "store/SQLiteDatabase.h"
#include "store/TextInterner.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace vok;
using namespace vok::test;
using testing::ElementsAre;

namespace {

constexpr Instant kLongNow = 1'800'000'000;

QStringList numbersOf(const QList<TimeEntry>& entries) {
    QStringList out;
    for (const TimeEntry& e : entries)
        out.append(QString::number(e.id.right(12).toInt()));
    return out;
}

// Sessions with 200-character notes, written straight into the file: some 5 MB of rows.
void addLongHistory(const QString& path, int count) {
    SQLiteDatabase db(path);
    db.run(QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
               "INSERT INTO entries (id, machine_name, started_at, ended_at, project_serial, "
               "project_name, note, created_at, updated_at) SELECT 'id-' || i, 'Studio Mac', "
               "i * 3600.0, i * 3600.0 + 3000, 'P-' || (i % 40), 'Harbour', "
               "printf('%.200c', 'x'), i, i FROM n;"),
           {count});
}

// Has another connection to the file make `change` once, just before the store runs its
// first statement that starts with `statement`; `committed` tells whether it did.
void commitOnceBefore(EntryStore& store, const QString& path, const char* statement,
                      bool& committed, std::function<void(EntryStore& other)> change) {
    committed = false;
    store.setStatementHook(
        [&committed, path, statement, change = std::move(change)](const QString& sql) {
            if (committed || !sql.startsWith(QLatin1String(statement)))
                return;
            committed = true;
            EntryStore other(path);
            change(other);
        });
}

std::int64_t cacheSize(SQLiteDatabase& db) {
    return db
        .query<std::int64_t>(QStringLiteral("PRAGMA cache_size;"), {},
                             [](const SQLiteDatabase::Row& r) { return r.integer(0); })
        .value(0);
}

} // namespace

TEST(EntryStoreLongHistory, ARangeListsNewestFirstAndEqualStartsInTheOrderSaved) {
    auto store = EntryStore::inMemory();
    // Saved out of start order, with a run of equal starts and a deleted session among them.
    for (const auto& [n, start] : std::vector<std::pair<int, Instant>>{
             {1, 2000}, {2, 3000}, {3, 2000}, {4, 500}, {5, 2000}, {6, 1000}, {7, 2000}})
        store->save(session(n, start, start + 600));
    store->save(session(8, 2500, 3100));
    store->deleteEntry(uuid(5));

    EXPECT_THAT(numbersOf(store->entries(1000.0, 3000.0)), ElementsAre("8", "1", "3", "7", "6"));
    EXPECT_THAT(numbersOf(store->entries(0.0, 10000.0)),
                ElementsAre("2", "8", "1", "3", "7", "6", "4"));
}

TEST(EntryStoreLongHistory, ARangeReadAsAnotherConnectionCommitsListsWhatTheReadFound) {
    // The range is counted before it is read; another program may commit in between.
    struct Case {
        const char* name;
        std::vector<std::pair<int, Instant>> added; // session, start
        QList<int> deleted;
        QStringList expected;
    };
    const Case cases[] = {
        {"sessions added", {{5, 3500}, {6, 600}, {7, 3700}}, {}, {"7", "5", "3", "2", "1", "6"}},
        {"sessions deleted", {}, {1, 3}, {"2"}},
        {"added and deleted", {{5, 2500}}, {2, 3}, {"5", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
        EntryStore store(path);
        for (int n = 1; n <= 4; ++n) // the fourth starts at the end of the range
            store.save(session(n, 1000.0 * n, 1000.0 * n + 600));
        bool committed = false;
        commitOnceBefore(store, path, "SELECT id,", committed, [&](EntryStore& other) {
            for (const auto& [n, start] : c.added)
                other.save(session(n, start, start + 60));
            for (const int n : c.deleted)
                other.deleteEntry(uuid(n));
        });
        EXPECT_THAT(numbersOf(store.entries(500.0, 4000.0)), testing::ElementsAreArray(c.expected));
        EXPECT_TRUE(committed);
    }
}

TEST(EntryStoreLongHistory, ALongReadListsWhatShortReadsOfItsPartsList) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore store(path);
    addLongHistory(path, 6000);
    // A run of equal starts across the range's middle, saved out of order, and gaps.
    for (int n = 1; n <= 5; ++n)
        store.save(session(n, 3600.0 * 2600, 3600.0 * 2600 + 60 * n));
    store.deleteEntry(QStringLiteral("id-2600"));
    store.deleteEntry(QStringLiteral("id-1000"));
    const Instant from = 3600.0 * 100, to = 3600.0 * 5100;

    const QList<TimeEntry> whole = store.entries(from, to);
    QList<TimeEntry> pieces; // each short enough to be read on one connection
    for (Instant end = to; end > from; end -= 3600.0 * 1000)
        pieces += store.entries(end - 3600.0 * 1000, end);
    EXPECT_EQ(whole.size(), 5000 - 2 + 5);
    EXPECT_EQ(ids(whole), ids(pieces));
    EXPECT_EQ(whole, pieces);
    EXPECT_EQ(whole.front().id, QStringLiteral("id-5099"));
}

TEST(EntryStoreLongHistory, ALongReadAsAnotherConnectionCommitsListsWhatTheBooksHold) {
    // A long read is split between two connections; a commit can come between their reads,
    // or between the count that sizes the list and the reads.
    const QList<std::pair<int, Instant>> added{{1, 3600.0 * 4000}, {2, 3600.0 * 500}};
    for (const auto& [adding, statement] :
         std::vector<std::pair<bool, const char*>>{{true, "SELECT id,"},
                                                   {false, "SELECT id,"},
                                                   {true, "PRAGMA data_version"},
                                                   {false, "PRAGMA data_version"}}) {
        SCOPED_TRACE(std::string(adding ? "sessions added" : "sessions deleted") + " before " +
                     statement);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
        EntryStore store(path);
        addLongHistory(path, 5000);
        bool committed = false;
        commitOnceBefore(store, path, statement, committed, [&](EntryStore& other) {
            if (adding) {
                for (const auto& [n, start] : added)
                    other.save(session(n, start, start + 60));
            } else {
                other.deleteEntry(QStringLiteral("id-4000"));
                other.deleteEntry(QStringLiteral("id-500"));
            }
        });
        const QList<TimeEntry> read = store.entries(0.0, 3600.0 * 6000);
        EXPECT_TRUE(committed);
        store.setStatementHook({});
        EXPECT_EQ(ids(read), ids(EntryStore(path).entries(0.0, 3600.0 * 6000)));
        EXPECT_EQ(read.size(), adding ? 5002 : 4998);
    }
}

TEST(EntryStoreLongHistory, TheNewestSessionsListTheSameWhicheverWayTheyAreRead) {
    // Limits that take in every session read them as a long range does; smaller ones, and
    // in-memory books, another way. All must list what one ordered query lists.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore store(path);
    EXPECT_TRUE(store.recentEntries(100'000).isEmpty());
    addLongHistory(path, 4000);
    for (int n = 1; n <= 5; ++n) // equal starts, saved out of order, and an open session
        store.save(session(n, 3600.0 * 2600,
                           n == 3 ? std::nullopt : std::optional<Instant>(3600.0 * 2700)));
    store.deleteEntry(QStringLiteral("id-2600"));
    store.deleteEntry(QStringLiteral("id-4000"));
    const auto ordered = [&](int limit) {
        SQLiteDatabase db(path);
        return db.query<QString>(
            QStringLiteral("SELECT id FROM entries WHERE deleted_at IS NULL ORDER BY "
                           "started_at DESC LIMIT ?1;"),
            {limit}, [](const SQLiteDatabase::Row& r) { return r.text(0); });
    };
    auto memory = EntryStore::inMemory();
    memory->saveAll(EntryStore(path).entries(-1e12, 1e12));
    for (const int limit : {10, 2500, 4003, 100'000}) {
        SCOPED_TRACE(limit);
        const QList<TimeEntry> read = store.recentEntries(limit);
        EXPECT_EQ(ids(read), ordered(limit));
        EXPECT_EQ(read.size(), std::min(limit, 4003));
        EXPECT_EQ(ids(memory->recentEntries(limit)), ids(read));
    }
    // A whole read, a few thousand at a time, gives them in the same order.
    for (EntryStore* books : {&store, memory.get()}) {
        QStringList streamed;
        books->readLiveEntries([&](const QList<TimeEntry>& part) { streamed += ids(part); });
        EXPECT_EQ(streamed, ordered(100'000));
    }
}

TEST(EntryStoreLongHistory, AWholeReadInPartsGoesOnWhileTheStoreIsUsed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore store(path);
    addLongHistory(path, 10'000);
    qsizetype read = 0;
    int parts = 0;
    store.readLiveEntries([&](const QList<TimeEntry>& part) {
        read += part.size();
        ++parts;
        // The store is free meanwhile; what it saves now is not in this read.
        store.save(session(100'000 + parts, 3600.0 * 20'000 + parts, std::nullopt));
        EXPECT_TRUE(store.entry(uuid(100'000 + parts)));
    });
    EXPECT_EQ(read, 10'000);
    EXPECT_EQ(parts, 3);
}

TEST(EntryStoreLongHistory, TheProjectsOfAYearStaySharedInWhateverOrderTheyCome) {
    // Two thousand projects in random order over ten thousand rows: few repeat early on, yet
    // most rows repeat one. Each repeat must share the text first read, byte for byte.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> pick(0, 1999);
    TextInterner texts;
    std::vector<QString> first(2000);
    int unshared = 0;
    for (int row = 0; row < 10'000; ++row) {
        const int project = pick(random);
        const std::string name = "Project " + std::to_string(project) + " facade";
        const QString text = texts.text(name);
        ASSERT_EQ(text, QString::fromStdString(name));
        if (first[project].isNull())
            first[project] = text;
        else if (text.constData() != first[project].constData())
            ++unshared;
    }
    EXPECT_EQ(unshared, 0);
}

TEST(EntryStoreLongHistory, SearchFindsWhatTheSessionsOwnRuleFindsInAnyScript) {
    // Texts whose folded forms are longer, shorter or other bytes than their own, and
    // characters outside the basic plane; needles that are halves of a surrogate pair.
    auto store = EntryStore::inMemory();
    const QString texts[] = {QStringLiteral("Launch \U0001F680 party"),
                             QStringLiteral("\uFB01le"),
                             QStringLiteral("\u00C6r\u00F8 Stra\u00DFe"),
                             QStringLiteral("\u0130stanbul"),
                             QStringLiteral("plain file"),
                             QStringLiteral("\U0001D400 bold")};
    int n = 0;
    for (const QString& text : texts) {
        for (int column = 0; column < 3; ++column) {
            ++n;
            TimeEntry e = session(n, 1000.0 * n, 1000.0 * n + 600);
            (column == 0 ? e.note : column == 1 ? e.clientName : e.machineName) = text;
            store->save(e);
        }
    }
    const QList<TimeEntry> all = store->recentEntries(1000);
    const QString queries[] = {
        QString(QChar(0xD83D)),    QString(QChar(0xDE80)),     QStringLiteral("\U0001F680"),
        QStringLiteral("fi"),      QStringLiteral("FILE"),     QStringLiteral("strasse"),
        QStringLiteral("\u00E6r"), QStringLiteral("istanbul"), QStringLiteral("\U0001D400 BOLD"),
        QStringLiteral("a")};
    for (const QString& query : queries) {
        SCOPED_TRACE(query.toStdString());
        QList<TimeEntry> expected;
        for (const TimeEntry& e : all)
            if (e.matches(query))
                expected.append(e);
        EXPECT_EQ(store->search(query, SearchRange::all, kLongNow, 1000), expected);
    }
}

TEST(EntryStoreLongHistory, SearchTellsNumberClientAndProjectApartHoweverTheyCombine) {
    // Each session's number, client and project are looked up together when everything is read:
    // the same texts split differently, the same project under another client or number, and
    // numbers that do not show.
    struct Project {
        const char* serial;
        const char* client;
        const char* name;
        bool internal;
    };
    const Project projects[] = {{"P-1", "ab", "c", false},     {"P-1", "a", "bc", false},
                                {"P-1", "a", "bc", false},     {"P-2", "a", "bc", false},
                                {"P-1", "", "abc", false},     {"", "", "c", true},
                                {"P-9", "ab", "c", true},      {"LOCAL:ab", "ab", "c", false},
                                {"LOCAL:x", "", "p-1", false}, {"P-1", "ab", "Æ", false}};
    auto store = EntryStore::inMemory();
    int n = 0;
    for (int round = 0; round < 3; ++round) {
        for (const Project& p : projects) {
            ++n;
            TimeEntry e = session(n, 1000.0 * n, 1000.0 * n + 600);
            e.projectSerial = QString::fromUtf8(p.serial);
            e.clientName = QString::fromUtf8(p.client);
            e.projectName = QString::fromUtf8(p.name);
            e.isInternal = p.internal;
            store->save(e);
        }
    }
    const QList<TimeEntry> all = store->recentEntries(1000);
    for (const char* query : {"ab", "bc", "abc", "c", "p-1", "p-9", "local", "a", "æ"}) {
        SCOPED_TRACE(query);
        QList<TimeEntry> expected;
        for (const TimeEntry& e : all)
            if (e.matches(QString::fromUtf8(query)))
                expected.append(e);
        EXPECT_EQ(store->search(QString::fromUtf8(query), SearchRange::all, kLongNow, 1000),
                  expected);
    }
}

TEST(EntryStoreLongHistory, TheFirstSearchReadsEveryRowWithoutFillingThePageCache) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore(path).save(session(1, 1000, 5000));
    addLongHistory(path, 20'000);
    // The rows added are taken into the index first: no other connection reads meanwhile.
    EntryStore store(path, EntryStore::IndexBuild::onRequest);
    while (store.stepSearchIndex(20'000)) {
    }

    const sqlite3_int64 before = sqlite3_memory_used();
    ASSERT_GT(before, 0);
    EXPECT_EQ(store.search(QStringLiteral("acme"), SearchRange::all, kLongNow, 100).size(), 1);
    // Read through the page cache, the 5 MB of rows would stay in memory afterwards.
    EXPECT_LT(sqlite3_memory_used() - before, 1'000'000);
}

TEST(EntryStoreLongHistory, ASearchWhoseMatchesLieOnEveryPageLeavesThePageCacheAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    { EntryStore made(path); }
    addLongHistory(path, 20'000);
    {
        EntryStore made(path, EntryStore::IndexBuild::onRequest);
        while (made.stepSearchIndex(20'000)) {
        }
    }
    // Every 40th session, on every page of the rows: through the index, and for a needle too
    // short for it, through the texts held in memory.
    for (const char* query : {"p-17", "17"}) {
        SCOPED_TRACE(query);
        EntryStore store(path);
        const sqlite3_int64 before = sqlite3_memory_used();
        EXPECT_EQ(store.search(QString::fromLatin1(query), SearchRange::all, kLongNow, 1000).size(),
                  500);
        // Kept in the cache, the 5 MB of pages read would stay in memory afterwards.
        EXPECT_LT(sqlite3_memory_used() - before, 1'000'000);
    }
}

TEST(EntryStoreLongHistory, TheFirstSearchReadsEveryRowWhateverItsRowid) {
    // Rowids set by hand, far apart or below zero, say nothing of how many rows there are.
    for (const std::int64_t rowid : {std::int64_t(1) << 62, std::int64_t(-5), std::int64_t(7)}) {
        SCOPED_TRACE(rowid);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
        EntryStore store(path);
        store.save(session(1, 1000, 1600));
        {
            SQLiteDatabase db(path);
            db.run(QStringLiteral("INSERT INTO entries (rowid, id, machine_name, started_at, "
                                  "ended_at, project_serial, project_name, created_at, "
                                  "updated_at) VALUES (?1, 'by hand', 'Studio Mac', 2000, 2600, "
                                  "'P-1', 'Harbour', 2000, 2000);"),
                   {rowid});
        }
        const QList<TimeEntry> found =
            store.search(QStringLiteral("harbour"), SearchRange::all, kLongNow, 10);
        ASSERT_EQ(found.size(), 2);
        EXPECT_EQ(found[0].id, QStringLiteral("by hand"));
        EXPECT_EQ(found[1].id, uuid(1));
    }
}

TEST(SQLiteDatabaseSmallPageCache, GivesTheCacheItsSizeBackAfterTheReadEvenWhenItFails) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.sqlite3"));
    EntryStore(path).save(session(1, 1000, 5000));
    SQLiteDatabase db(path);
    const std::int64_t size = cacheSize(db);

    std::int64_t during = 0;
    db.withSmallPageCache([&] { during = cacheSize(db); });
    EXPECT_GT(during, size); // fewer KiB: both are negative
    EXPECT_EQ(cacheSize(db), size);

    EXPECT_THROW(db.withSmallPageCache([] { throw std::runtime_error("stopped"); }),
                 std::runtime_error);
    EXPECT_EQ(cacheSize(db), size);
}
