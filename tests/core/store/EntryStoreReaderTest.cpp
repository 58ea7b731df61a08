// A reader for one whole read: it changes nothing in the books, whatever state they are in,
// and reads what the store's own transaction wrote.
#include "StoreTestSupport.h"

#include "store/EntryStore.h"
#include "support/Calendar.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include <functional>

using namespace vok;
using namespace vok::test;

namespace {

constexpr Instant kReaderNow = 1'800'000'000;

// One way of reading all the books, reduced to a count, so that a test can run different reads in
// the same loop.
struct WholeRead {
    const char* name;
    std::function<qsizetype(EntryStore&)> read;
};

const WholeRead kWholeReads[] = {
    {"days with sessions",
     [](EntryStore& s) { return s.reader()->trackedDays(Calendar::current()).size(); }},
    {"sessions to hand in",
     [](EntryStore& s) { return s.reader()->entriesNeedingUpload().size(); }},
    {"every live session",
     [](EntryStore& s) {
         // The sessions arrive in parts, so the sizes are added up over all calls.
         qsizetype n = 0;
         s.readLiveEntries([&](const QList<TimeEntry>& part) { n += part.size(); });
         return n;
     }},
};

} // namespace

// However the books stand (a build under way, a retired index not yet cleared, changes noted
// by another program), a whole read commits nothing: it neither migrates them nor moves the
// build on.
TEST(EntryStoreReaders, AWholeReadLeavesTheBooksAsTheyAre) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    { EntryStore made(path); }
    // Adds 6000 sessions of 30 seconds, one a minute going back: the first runs from 1,699,999,940
    // to 1,699,999,970. The altered search_index value then makes the next opening start the index
    // afresh, and with this many sessions it does not finish at once.
    runOutside(path, QStringLiteral(
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
                         "< 6000) INSERT INTO entries (id, machine_name, started_at, ended_at, "
                         "project_serial, project_name, created_at, updated_at) SELECT 'id-' || "
                         "i, 'Studio Mac', 1700000000 - 60.0 * i, 1700000000 - 60.0 * i + 30, "
                         "'P-1', 'Harbour', i, i FROM n;\n"
                         "UPDATE meta SET value = 'older' WHERE key = 'search_index';"));
    // With onRequest the build waits for the test to step it, so any progress seen below would
    // come from the reads.
    EntryStore store(path, EntryStore::IndexBuild::onRequest);
    ASSERT_FALSE(store.isSearchIndexReady());
    // Changes sessions behind the open store's back, which leaves noted changes that a read might
    // be tempted to take in.
    runOutside(path, QStringLiteral("UPDATE entries SET note = 'Quay' WHERE rowid % 9 = 0;"));

    SQLiteDatabase db(path);
    const auto cursor = [&] {
        return scalar(db, QStringLiteral("SELECT value FROM meta WHERE key = "
                                         "'search_index_next';"));
    };
    const QString before = cursor();
    // The number tells this connection about commits made by others and is only comparable on the
    // same connection, so `db` stays open throughout.
    const std::int64_t version = db.dataVersion();
    for (const WholeRead& read : kWholeReads) {
        SCOPED_TRACE(read.name);
        // Guards against an empty read, which would leave the books alone without proving
        // anything.
        EXPECT_GT(read.read(store), 0);
        EXPECT_EQ(cursor(), before);
        EXPECT_EQ(db.dataVersion(), version);
    }
}

TEST(EntryStoreReaders, AReadInTheStoresOwnTransactionOrOfBooksInMemorySeesWhatItWrote) {
    QTemporaryDir dir;
    struct Books {
        const char* name;
        std::function<std::unique_ptr<EntryStore>()> open;
    };
    // Two cases in which a separate connection would fall short: it cannot see uncommitted rows in
    // a file, nor a private database in memory.
    const Books books[] = {
        {"in a file",
         [&] { return std::make_unique<EntryStore>(dir.filePath(QStringLiteral("vok.sqlite3"))); }},
        {"in memory", [] { return EntryStore::inMemory(); }},
    };
    for (const Books& kind : books) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<EntryStore> store = kind.open();
        // Three days before the other session, so that the read counting days also gives 2.
        store->save(session(1, kReaderNow - 86400 * 3, kReaderNow - 86400 * 3 + 600));
        store->transaction([&] {
            store->save(session(2, kReaderNow - 600, kReaderNow));
            for (const WholeRead& read : kWholeReads) {
                SCOPED_TRACE(read.name);
                // One session was committed before, the other is still uncommitted; both must be
                // counted.
                EXPECT_EQ(read.read(*store), 2);
            }
        });
        for (const WholeRead& read : kWholeReads)
            EXPECT_EQ(read.read(*store), 2);
    }
}
