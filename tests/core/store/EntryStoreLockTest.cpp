// Long reads on other threads never hold the lock a write takes.
#include "StoreTestSupport.h"

#include "model/SearchRange.h"
#include "store/EntryStore.h"
#include "support/Calendar.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <random>
#include <thread>
#include <vector>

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
    store->keepSearchIndexInBackground();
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

namespace {

// Waits for every thread's work; threads that wait on each other's locks never end, and the
// test cannot go on from there: it says so and ends the program.
void finishWithin(std::chrono::seconds deadline, std::vector<std::future<void>>& work) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (std::future<void>& done : work) {
        if (done.wait_until(until) != std::future_status::ready) {
            std::fprintf(stderr,
                         "The threads did not finish within %lld s: they wait on each "
                         "other's locks.\n",
                         static_cast<long long>(deadline.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
    }
    for (std::future<void>& done : work)
        done.get();
}

} // namespace

// A search from inside a transaction, which holds the store's lock, while another thread's
// search holds the search side and needs the store's lock next: neither may wait for the
// other.
TEST(EntryStoreLocks, ASearchInsideATransactionNeverWaitsForAnotherThreadsSearch) {
    QTemporaryDir dir;
    EntryStore store(dir.filePath(QStringLiteral("vok.sqlite3")));
    for (int n = 1; n <= 20; ++n)
        store.save(session(n, kLockNow - 3600.0 * n, kLockNow - 3600.0 * n + 600));

    std::promise<void> searching;
    std::promise<void> inTransaction;
    std::shared_future<void> transactionBegun = inTransaction.get_future().share();
    std::atomic<std::thread::id> searcher;
    std::atomic<bool> armed = true;
    store.setStatementHook([&](const QString&) {
        if (std::this_thread::get_id() != searcher.load() || !armed.exchange(false))
            return;
        searching.set_value();
        // The other thread's transaction has begun; this search's own next step needs the
        // store's lock.
        transactionBegun.wait();
        (void)store.version();
    });
    std::vector<std::future<void>> work;
    work.push_back(std::async(std::launch::async, [&] {
        searcher = std::this_thread::get_id();
        (void)store.search(QStringLiteral("harbour"), SearchRange::all, kLockNow, 10);
    }));
    searching.get_future().wait();
    QList<TimeEntry> foundInside;
    work.push_back(std::async(std::launch::async, [&] {
        store.transaction([&] {
            inTransaction.set_value();
            store.save(session(99, kLockNow - 60, kLockNow));
            foundInside = store.search(QStringLiteral("harbour"), SearchRange::all, kLockNow, 100);
        });
    }));
    finishWithin(std::chrono::seconds(30), work);
    // The search inside the transaction read what it wrote.
    EXPECT_EQ(foundInside.size(), 21);
}

// Saves, transactions with searches and usage counts inside, searches, usage counts and whole
// reads on other threads, another program's writes and the keeper's steps, at random: all of
// them end, and a search inside a transaction finds what a scan in it finds.
TEST(EntryStoreLocks, WritesSearchesAndReadsOnManyThreadsAllEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore store(path);
    for (int n = 1; n <= 200; ++n)
        store.save(session(n, kLockNow - 3600.0 * n, kLockNow - 3600.0 * n + 600));
    std::atomic<int> nextId = 1000;
    const auto newSession = [&](std::mt19937& random) {
        const int id = nextId++;
        TimeEntry e = session(id, kLockNow - 60.0 * id - double(random() % 50) - 0.5, kLockNow);
        e.note = random() % 2 ? QStringLiteral("Harbour master") : QStringLiteral("Quay");
        return e;
    };
    const QString queries[] = {QStringLiteral("harbour"), QStringLiteral("qu"),
                               QStringLiteral("master")};
    constexpr int kRounds = 60;
    std::vector<std::function<void(std::mt19937&)>> threads = {
        [&](std::mt19937& random) {
            store.transaction([&] {
                store.save(newSession(random));
                const QString& query = queries[random() % std::size(queries)];
                EXPECT_EQ(ids(store.search(query, SearchRange::all, kLockNow, 100'000)),
                          ids(foundByScan(store, query, std::nullopt, 100'000)));
                (void)store.projectTallies(50, kLockNow);
            });
        },
        [&](std::mt19937& random) { store.save(newSession(random)); },
        [&](std::mt19937& random) {
            (void)store.search(queries[random() % std::size(queries)], SearchRange::all, kLockNow,
                               100);
        },
        [&](std::mt19937&) { (void)store.projectTallies(100, kLockNow); },
        [&](std::mt19937& random) {
            if (random() % 2)
                (void)store.reader()->trackedDays(Calendar::current());
            else
                store.readLiveEntries([](const QList<TimeEntry>&) {});
        },
        [&](std::mt19937& random) {
            runOutside(path, QStringLiteral("UPDATE entries SET note = 'Harbour pilot' WHERE "
                                            "rowid % ") +
                                 QString::number(3 + random() % 20) + QStringLiteral(" = 0;"));
        },
    };
    std::vector<std::future<void>> work;
    for (std::size_t t = 0; t < threads.size(); ++t) {
        work.push_back(std::async(std::launch::async, [&, t] {
            std::mt19937 random(unsigned(t) + 1);
            for (int round = 0; round < kRounds; ++round)
                threads[t](random);
        }));
    }
    finishWithin(std::chrono::seconds(300), work);
}
