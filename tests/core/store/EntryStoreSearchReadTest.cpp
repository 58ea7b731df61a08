// How a search reads the sessions it found: all together, in the order of their starts.
#include "StoreTestSupport.h"

#include "model/SearchRange.h"
#include "store/EntryStore.h"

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
