// How a search reads the sessions it found: all together, in the order of their starts.
#include "StoreTestSupport.h"

#include "model/SearchRange.h"
#include "store/EntryStore.h"
#include "support/Calendar.h"

#include <gmock/gmock.h>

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

    // Once a search over everything holds the texts, the range finds the same through them.
    (void)store->search(needle, SearchRange::all, kReadNow, 1);
    EXPECT_EQ(store->search(needle, range, kReadNow, 5000), expected);
}
