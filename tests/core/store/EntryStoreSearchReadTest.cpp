// How a search reads the sessions it found: all together, in the order of their starts.
#include "StoreTestSupport.h"

#include "model/SearchRange.h"
#include "store/EntryStore.h"
#include "support/Calendar.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <vector>

using namespace vok;
using namespace vok::test;

namespace {

constexpr Instant kReadNow = 1'800'000'000;

} // namespace

TEST(EntryStoreSearchRead, ReadsItsMatchesTogetherInStartOrderWithinTheLimit) {
    // Saved in random start order with runs of equal starts, so rows and starts disagree.
    auto store = EntryStore::inMemory();
    std::vector<int> order(600);
    for (int i = 0; i < 600; ++i)
        order[i] = i + 1;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (const int n : order) {
        TimeEntry e = session(n, 1000.0 * (n / 3), 1000.0 * (n / 3) + 600);
        if (n % 4 == 0)
            e.note = QStringLiteral("Lighthouse");
        store->save(e);
    }
    for (int n = 8; n <= 600; n += 40)
        store->deleteEntry(uuid(n));

    QList<TimeEntry> expected;
    for (const TimeEntry& e : store->recentEntries(1000))
        if (e.matches(QStringLiteral("lighthouse")))
            expected.append(e);
    ASSERT_EQ(expected.size(), 135);
    (void)store->search(QStringLiteral("harbour"), SearchRange::all, kReadNow, 1);

    int statements = 0;
    store->setStatementHook([&](const QString&) { ++statements; });
    for (const int limit : {1, 2, 50, 134, 135, 5000}) {
        SCOPED_TRACE(limit);
        statements = 0;
        EXPECT_EQ(store->search(QStringLiteral("lighthouse"), SearchRange::all, kReadNow, limit),
                  expected.mid(0, limit));
        // Not one read per session found.
        EXPECT_LE(statements, 3);
    }
}

TEST(EntryStoreSearchRead, AShortNeedleOverARangeReadsOnlyTheRangeUntilTheTextsAreHeld) {
    // Half a year of sessions, two to a start, saved out of order; some deleted.
    auto store = EntryStore::inMemory();
    std::vector<int> order(360);
    for (int i = 0; i < 360; ++i)
        order[i] = i + 1;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (const int n : order) {
        const Instant start = kReadNow - 86400.0 * (n / 2) - 3600;
        TimeEntry e = session(n, start, start + 600);
        if (n % 3 != 0)
            e.note = QStringLiteral("Lighthouse");
        store->save(e);
    }
    for (int n = 5; n <= 360; n += 30)
        store->deleteEntry(uuid(n));

    const SearchRange range = SearchRange::threeMonths;
    const Instant from = range.start(kReadNow, Calendar::current()).value();
    const QString needle = QStringLiteral("li");
    QList<TimeEntry> expected;
    for (const TimeEntry& e : store->recentEntries(1000))
        if (e.startedAt >= from && e.matches(needle))
            expected.append(e);
    ASSERT_GT(expected.size(), 50);
    ASSERT_LT(expected.size(), 200);

    QStringList reads;
    store->setStatementHook([&](const QString& sql) {
        if (sql.contains(QLatin1String("FROM entries")))
            reads.append(sql);
    });
    for (const int limit : {1, 7, 5000}) {
        SCOPED_TRACE(limit);
        reads.clear();
        EXPECT_EQ(store->search(needle, range, kReadNow, limit), expected.mid(0, limit));
        // Every session's texts are not read into memory for a range.
        for (const QString& sql : reads)
            EXPECT_TRUE(sql.contains(QLatin1String("started_at >="))) << sql.toStdString();
    }

    // A search over everything first changes nothing for the range.
    (void)store->search(needle, SearchRange::all, kReadNow, 1);
    EXPECT_EQ(store->search(needle, range, kReadNow, 5000), expected);
}

TEST(EntryStoreSearchRead, AShortNeedleOverEverythingWalksOnlyTheBlocksItsLimitNeeds) {
    // Books of a file, searched on a connection of their own: 5,000 sessions whose starts come
    // seven to a second, written by SQLite out of start order, so runs of equal starts lie
    // across the blocks the walk reads; every third holds the needle, and the oldest one too.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore store(path);
    {
        SQLiteDatabase db(path);
        db.run(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
            "INSERT INTO entries (id, machine_name, started_at, ended_at, project_serial, "
            "project_name, note, created_at, updated_at) SELECT 'id-' || i, 'Studio Mac', "
            "1000.0 * ((i * 7919 % 5000) / 7), 1000.0 * ((i * 7919 % 5000) / 7) + 600, 'P-1', "
            "'Dock', CASE WHEN i % 3 = 0 OR i * 7919 % 5000 = 0 THEN 'Harbour' ELSE '' END, i, i "
            "FROM n;"));
    }
    QList<TimeEntry> expected;
    {
        SQLiteDatabase db(path);
        db.forEachRow(QStringLiteral("SELECT id FROM entries WHERE note != '' ORDER BY "
                                     "started_at DESC, rowid;"),
                      {}, [&](const SQLiteDatabase::Row& row) {
                          expected.append(store.entry(row.text(0)).value());
                          return true;
                      });
    }
    ASSERT_EQ(expected.size(), 1666 + 1);

    QStringList walks;
    store.setStatementHook([&](const QString& sql) {
        if (sql.contains(QLatin1String("FROM entries")))
            walks.append(sql);
    });
    // Each block of 2,048 rows holds some 680 matches.
    const struct {
        int limit;
        qsizetype blocks;
    } walked[] = {{1, 1}, {5, 1}, {700, 2}, {1400, 3}, {1667, 3}, {5000, 3}};
    for (const auto [limit, blocks] : walked) {
        SCOPED_TRACE(limit);
        walks.clear();
        EXPECT_EQ(store.search(QStringLiteral("ha"), SearchRange::all, kReadNow, limit),
                  expected.mid(0, limit));
        // No read takes in every session at once, and a limit filled early stops the walk.
        for (const QString& sql : walks)
            EXPECT_TRUE(sql.contains(QLatin1String("LIMIT"))) << sql.toStdString();
        EXPECT_EQ(walks.size(), blocks);
    }
}
