// Reading long histories: a range in the order callers rely on, texts shared across many rows,
// and the first search's scan of every session.
#include "StoreTestSupport.h"

#include "store/EntryStore.h"

#include <gmock/gmock.h>

#include <utility>
#include <vector>

using namespace vok;
using namespace vok::test;
using testing::ElementsAre;

namespace {

QStringList nums(const QList<TimeEntry>& entries) {
    QStringList out;
    for (const TimeEntry& e : entries)
        out.append(QString::number(e.id.right(12).toInt()));
    return out;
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

    EXPECT_THAT(nums(store->entries(1000.0, 3000.0)), ElementsAre("8", "1", "3", "7", "6"));
    EXPECT_THAT(nums(store->entries(0.0, 10000.0)), ElementsAre("2", "8", "1", "3", "7", "6", "4"));
}
