#pragma once

// Tells a test when a connection found the database held by another and began to wait for
// it: SQLite's own busy wait sleeps through the connection's VFS, and while a LockWaits lives
// the default VFS is the system's with a sleep that says so first. A test that lets go of the
// file once someone waits for it knows the wait happened, however busy the machine.

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vok::testing {

class LockWaits {
public:
    LockWaits() {
        std::lock_guard lock(state().mutex);
        state().waits = 0;
        state().watching = true;
        sqlite3_vfs_register(&watchedVfs(), 1);
    }
    ~LockWaits() {
        // Connections opened meanwhile keep the watched VFS, which now only sleeps.
        sqlite3_vfs_register(sqlite3_vfs_find("unix"), 1);
        std::lock_guard lock(state().mutex);
        state().watching = false;
    }
    LockWaits(const LockWaits&) = delete;
    LockWaits& operator=(const LockWaits&) = delete;

    // Waits until a connection began to wait for a lock; false after `limit`.
    bool awaitWaiter(std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(state().mutex);
        return state().changed.wait_for(lock, limit, [] { return state().waits > 0; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool watching = false;
        int waits = 0;
    };
    static State& state() {
        static State s;
        return s;
    }
    static sqlite3_vfs& watchedVfs() {
        static sqlite3_vfs vfs = [] {
            sqlite3_vfs copy = *sqlite3_vfs_find("unix");
            copy.zName = "vok-lock-waits";
            copy.xSleep = [](sqlite3_vfs*, int microseconds) {
                {
                    std::lock_guard lock(state().mutex);
                    if (state().watching) {
                        ++state().waits;
                        state().changed.notify_all();
                    }
                }
                sqlite3_vfs* system = sqlite3_vfs_find("unix");
                return system->xSleep(system, microseconds);
            };
            return copy;
        }();
        return vfs;
    }
};

} // namespace vok::testing
