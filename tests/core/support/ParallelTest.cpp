/*
 * Runs counted tasks through the Parallel helpers and checks how often each ran, on how many
 * threads, and when a failure reaches the caller. The calling thread does a share of the work, so
 * the tests count it among the threads. Work that is recorded from several threads goes through
 * atomics or a mutex. FailingStarts makes thread starts fail after a given number, to show that
 * the remaining threads still finish every task.
 */
#include "support/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vok {

namespace {

// How often each index ran, and on which threads.
struct Tally {
    // The vector gets its full size here because atomics can be neither copied nor moved, so it
    // could not grow later.
    explicit Tally(std::size_t count)
        : runs(count) {}

    void record(std::size_t i) {
        ++runs[i];
        // The counters are atomic and need no lock, but inserting into the set from several
        // threads at once would be a data race.
        const std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    }
    bool eachRanOnce() const {
        for (const auto& count : runs)
            if (count != 1)
                return false;
        return true;
    }

    std::vector<std::atomic<int>> runs;
    std::mutex mutex;
    std::set<std::thread::id> threads;
};

} // namespace

TEST(Parallel, runsEveryTaskOnceOnAtMostTheThreadsAsked) {
    struct Case {
        std::size_t count;
        std::size_t threads;
    };
    for (const Case c :
         {Case{0, 4}, Case{1, 8}, Case{5, 1}, Case{5, 0}, Case{200, 3}, Case{200, 8}, Case{3, 8}}) {
        Tally tally(c.count);
        Parallel::forEach(c.count, c.threads, [&](std::size_t i) { tally.record(i); });
        EXPECT_TRUE(tally.eachRanOnce()) << c.count << " tasks on " << c.threads;
        // No more threads than tasks may take part, and at least the caller is allowed: 3 tasks on
        // 8 threads may use 3, and 5 tasks on 0 threads still run, on 1.
        EXPECT_LE(tally.threads.size(), std::max<std::size_t>(1, std::min(c.count, c.threads)))
            << c.count << " tasks on " << c.threads;
    }
}

TEST(Parallel, givesEachWorkingThreadItsOwnTask) {
    std::atomic<int> made = 0;
    std::atomic<int> ran = 0;
    // The outer callable makes one task function per working thread, so it runs between 1 and 4
    // times, while the functions it returns share the 100 tasks.
    Parallel::forEachPerThread(100, 4, [&] {
        ++made;
        // A thread's own state, never shared with another thread.
        return [&, count = 0](std::size_t) mutable {
            ++count;
            ++ran;
        };
    });
    EXPECT_EQ(ran, 100);
    EXPECT_GE(made, 1);
    EXPECT_LE(made, 4);
}

TEST(Parallel, aFailedTaskReachesTheCallerOnceEveryOtherTaskHasRun) {
    constexpr std::size_t count = 300;
    std::atomic<std::size_t> finished = 0;
    std::size_t finishedWhenCaught = 0;
    try {
        Parallel::forEach(count, 4, [&](std::size_t i) {
            if (i == 7 || i == 150)
                throw std::runtime_error("task " + std::to_string(i));
            ++finished;
        });
        ADD_FAILURE() << "the task's exception did not reach the caller";
    } catch (const std::runtime_error& error) {
        // Copied first thing in the handler, so a task that finished only after the exception
        // arrived would leave this below 298, which is 300 less the two that throw.
        finishedWhenCaught = finished;
        // The lowest failed index wins, however the threads happened to run.
        EXPECT_STREQ(error.what(), "task 7");
    }
    EXPECT_EQ(finishedWhenCaught, count - 2);
}

TEST(Parallel, aWorkerExceptionReachesTheCallerAfterTheOthersReturn) {
    std::atomic<int> returned = 0;
    // Starts at a value the final check refuses, so the test also fails if no exception arrives.
    int returnedWhenCaught = -1;
    const auto caller = std::this_thread::get_id();
    try {
        Parallel::run(4, [&] {
            if (std::this_thread::get_id() == caller)
                throw std::runtime_error("caller");
            ++returned;
        });
    } catch (const std::runtime_error& error) {
        returnedWhenCaught = returned;
        EXPECT_STREQ(error.what(), "caller");
    }
    EXPECT_EQ(returnedWhenCaught, 3);
}

TEST(Parallel, threadsThatCannotStartLeaveTheirTasksToTheCaller) {
    struct Case {
        std::size_t allowed; // thread starts that succeed
        std::size_t threads;
    };
    for (const Case c : {Case{0, 8}, Case{2, 8}, Case{0, 1}}) {
        const Parallel::FailingStarts failing(c.allowed);
        Tally tally(64);
        Parallel::forEach(64, c.threads, [&](std::size_t i) { tally.record(i); });
        EXPECT_TRUE(tally.eachRanOnce()) << c.allowed << " of " << c.threads;
        EXPECT_LE(tally.threads.size(), c.allowed + 1) << c.allowed << " of " << c.threads;
        if (c.allowed == 0) {
            EXPECT_EQ(tally.threads, std::set{std::this_thread::get_id()});
        }
        // The first failed start ends the attempts. With 2 allowed of 8 threads, min(3, 7) gives 3
        // tries; with one thread, min(1, 0) gives none, since the caller needs no start.
        EXPECT_EQ(failing.tried(), std::min(c.allowed + 1, c.threads - 1));
    }
}

TEST(Parallel, aFailedTaskStillReachesTheCallerWhenNoThreadStarts) {
    const Parallel::FailingStarts failing(0);
    std::atomic<int> ran = 0;
    EXPECT_THROW(Parallel::forEach(10, 4,
                                   [&](std::size_t i) {
                                       ++ran;
                                       if (i == 3)
                                           throw std::runtime_error("task 3");
                                   }),
                 std::runtime_error);
    // The counter goes up before the throw, so the failing task is included and the six after it
    // must still run.
    EXPECT_EQ(ran, 10);
}

} // namespace vok
