// History's lists show the open session as the tracker holds it at once after every change,
// not only once a refresh has read the tracked days again.
#include "ModelHarness.h"

#include <gmock/gmock.h>

#include <functional>

using namespace vok;
using namespace vok::testing;

namespace {

const Project kFollowedJob{.serial = QStringLiteral("2024-001"), .name = QStringLiteral("Design")};

class HistoryFollowsSessionTest : public ::testing::Test {
protected:
    EarlierJobsEnded earlierJobsEnded;
};

// The row of the session in a list, when shown.
std::optional<TimeEntry> followedRow(const QList<TimeEntry>& rows, const QString& id) {
    for (const TimeEntry& row : rows) {
        if (row.id == id)
            return row;
    }
    // An empty result lets callers compare a missing row with a missing stored entry, as after a
    // discard.
    return std::nullopt;
}

// Each table row gets its own model with a session 40 minutes old, optionally arranges a pause,
// then performs one change. The lists are compared with the store twice: while the history's queue
// is held, and again once the change has finished.
TEST_F(HistoryFollowsSessionTest, EveryChangeOfTheOpenSessionReachesHistoryAtOnce) {
    using Step = std::function<QCoro::Task<>(AppModel&, VirtualTime&)>;
    // Gives the synchronous calls a task to return, so they fit Step beside the calls that are
    // tasks themselves.
    const auto done = []() -> QCoro::Task<> { co_return; };
    const double minute = 60;
    // Leaves the pause ten minutes old, so the change under test comes 50 minutes after the start.
    const auto paused = [done](AppModel& m, VirtualTime& t) {
        m.pauseSession();
        t.advance(10 * 60);
        return done();
    };
    const struct {
        const char* what;
        Step arrange;
        Step act;
    } rows[] = {
        {"pause on the panel", nullptr,
         [done](AppModel& m, VirtualTime&) {
             m.pauseSession();
             return done();
         }},
        {"resume on the panel", paused,
         [done](AppModel& m, VirtualTime&) {
             m.resumeSession();
             return done();
         }},
        {"idle pause", nullptr,
         [minute](AppModel& m, VirtualTime& t) { return m.pauseForIdle(t.now() - 10 * minute); }},
        {"take it off", nullptr,
         [minute](AppModel& m, VirtualTime& t) {
             // With the start at minute 0 and now at minute 40, the idle stretch runs from minute
             // 20 to 30, inside the session.
             return m.discardIdleTime({.began = t.now() - 20 * minute,
                                       .seconds = 10 * minute,
                                       .entryId = m.tracker()->current()->id});
         }},
        {"stop", nullptr, [](AppModel& m, VirtualTime&) { return m.stop(); }},
        {"stop with the hot key", nullptr, [](AppModel& m, VirtualTime&) { return m.toggle(); }},
        {"stop a paused session", paused, [](AppModel& m, VirtualTime&) { return m.stop(); }},
        {"idle stop", nullptr,
         [minute](AppModel& m, VirtualTime& t) { return m.stopForIdle(t.now() - 10 * minute); }},
        {"discard", nullptr, [](AppModel& m, VirtualTime&) { return m.cancelRecording(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
        Computer desk{time};
        auto model = desk.makeModel();
        addProjects(*model, {kFollowedJob});
        run(model->showScope(HistoryScope::week));
        run(model->start(kFollowedJob));
        // Kept from before the change, because a stop or discard ends the session while the checks
        // still have to look it up.
        const QString id = model->tracker()->current()->id;
        time->advance(40 * minute);
        if (row.arrange)
            run(row.arrange(*model, *time));
        run(model->refreshHistory());
        // Without this, a list that never held the session would pass the discard case, as empty
        // equals empty.
        ASSERT_TRUE(followedRow(model->historyEntries(), id));

        const auto showsWhatIsStored = [&] {
            const std::optional<TimeEntry> stored = model->store()->entry(id);
            EXPECT_EQ(model->tracker()->current(), model->store()->openEntry());
            EXPECT_EQ(followedRow(model->historyEntries(), id), stored);
            EXPECT_EQ(followedRow(model->periodEntries(), id), stored);
            EXPECT_EQ(model->periodHasRunningEntry(), model->tracker()->isTracking());
        };
        // Declared outside the block so the task outlives the held queue. QCoro tasks start when
        // called, so the first check sees what the change did before its first real wait.
        std::optional<QCoro::Task<>> acting;
        {
            // No refresh can land meanwhile: the tracked days wait on the history's queue.
            HeldQueue reading(HistoryTestHooks::queue(*model));
            acting = row.act(*model, *time);
            showsWhatIsStored();
        }
        // Awaited only after the queue is released, since a change that waits for a history read
        // could not finish before.
        run(std::move(*acting));
        showsWhatIsStored();
    }
}

} // namespace
