// Long reads on other threads never hold the lock a write takes.
#include "StoreTestSupport.h"

#include "model/SearchRange.h"
#include "store/EntryStore.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace vok;
using namespace vok::test;

namespace {

constexpr Instant kLockNow = 1'800'000'000;

struct HeldRead {
    const char* name;
    QString statement; // part of the statement the read is held in
    std::function<void(EntryStore&)> read;
};

} // namespace

TEST(EntryStoreLocks, ASaveReturnsWhileASearchOrAUsageCountIsHeldInItsRead) {
    const HeldRead reads[] = {
        {"short search walking the sessions", QStringLiteral("ORDER BY started_at DESC, rowid"),
         [](EntryStore& s) {
             (void)s.search(QStringLiteral("ha"), SearchRange::all, kLockNow, 5);
         }},
        {"usage counts", QStringLiteral("is_internal FROM entries WHERE deleted_at IS NULL"),
         [](EntryStore& s) { (void)s.projectTallies(100, kLockNow); }},
    };
    for (const HeldRead& held : reads) {
        SCOPED_TRACE(held.name);
        QTemporaryDir dir;
        EntryStore store(dir.filePath(QStringLiteral("vok.sqlite3")));
        for (int n = 1; n <= 20; ++n)
            store.save(session(n, kLockNow - 3600.0 * n, kLockNow - 3600.0 * n + 600));

        // The hook is the latch: the read waits in it until the save has returned. Should the
        // save wait for the read, the latch gives up after a long while and says so.
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> armed = true;
        std::atomic<bool> gaveUp = false;
        const std::thread::id testThread = std::this_thread::get_id();
        store.setStatementHook([&](const QString& sql) {
            if (std::this_thread::get_id() == testThread || !sql.contains(held.statement) ||
                !armed.exchange(false))
                return;
            entered.set_value();
            if (released.wait_for(std::chrono::minutes(1)) != std::future_status::ready)
                gaveUp = true;
        });
        std::future<void> reading = std::async(std::launch::async, [&] { held.read(store); });
        entered.get_future().wait();

        store.save(session(99, kLockNow - 60, kLockNow));
        release.set_value();
        reading.get();
        EXPECT_FALSE(gaveUp);
        EXPECT_TRUE(store.entry(uuid(99)).has_value());
    }
}

TEST(EntryStoreLocks, ASaveDuringTheIndexBuildWaitsForNoStepOfIt) {
    // More sessions than an opening indexes at once, with an index of another fold: the build
    // starts over after opening, in steps on a thread of the store's own.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    { EntryStore made(path); }
    SQLiteDatabase(path).run(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
            "INSERT INTO entries (id, machine_name, started_at, ended_at, project_serial, "
            "project_name, created_at, updated_at) SELECT 'id-' || i, 'Studio Mac', ?1 - 60.0 * i, "
            "?1 - 60.0 * i + 30, 'P-1', 'Harbour', i, i FROM n;"),
        {kLockNow});
    SQLiteDatabase(path).execute(
        QStringLiteral("UPDATE meta SET value = 'older' WHERE key = 'search_index';"));
    auto store = std::make_unique<EntryStore>(path, EntryStore::IndexBuild::onRequest);
    ASSERT_FALSE(store->isSearchIndexReady());

    // The builder is held as its second step begins, and the save comes then. Should the save
    // wait for the build, the latch gives up after a long while and says so.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> finishing;
    int steps = 0;
    std::atomic<bool> gaveUp = false;
    const std::thread::id testThread = std::this_thread::get_id();
    store->setStatementHook([&](const QString& sql) {
        if (std::this_thread::get_id() == testThread)
            return;
        if (sql.startsWith(QLatin1String("DELETE FROM meta WHERE key IN")))
            finishing.set_value();
        if (!sql.startsWith(QLatin1String("BEGIN IMMEDIATE")) || ++steps != 2)
            return;
        entered.set_value();
        if (released.wait_for(std::chrono::minutes(1)) != std::future_status::ready)
            gaveUp = true;
    });
    store->startSearchIndexBuild();
    entered.get_future().wait();

    TimeEntry saved = session(9999, kLockNow - 30, kLockNow);
    saved.note = QStringLiteral("Lighthouse");
    store->save(saved);
    release.set_value();
    EXPECT_FALSE(gaveUp);

    // The build goes on to the end and takes in the session saved meanwhile.
    finishing.get_future().wait();
    store.reset();
    store = std::make_unique<EntryStore>(path, EntryStore::IndexBuild::onRequest);
    EXPECT_TRUE(store->isSearchIndexReady());
    int indexed = 0;
    store->setStatementHook([&](const QString& sql) {
        if (sql.contains(QLatin1String("entry_search MATCH")))
            ++indexed;
    });
    const QList<TimeEntry> found =
        store->search(QStringLiteral("lighthouse"), SearchRange::all, kLockNow, 10);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].id, saved.id);
    EXPECT_EQ(indexed, 1);
}
