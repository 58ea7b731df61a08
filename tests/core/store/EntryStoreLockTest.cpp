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
