/*
 * Checks what the tracker does when SQLite refuses a write or a read: the current session and the
 * stored rows must still agree, and the error must show in loadError(). Each test first starts a
 * session, then breaks the database through a second connection, calls the tracker and compares
 * its state with the rows. The pinned clock decides which path an ending takes: 600 seconds is
 * long enough to be kept, 10 seconds is removed as too short.
 */
#include "Tracker.h"

#include "common/StoreFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace vok {
namespace {

using namespace vok::testing;

// The failures below are real SQLite failures: triggers installed through a second
// connection abort chosen writes, and a renamed table makes reads fail.
class TrackerFailureTest : public ::testing::Test {
protected:
    // The tracker is built before the project is added, so it needs the reload to pick that
    // project up.
    void SetUp() override {
        clock.t = at(2026, 3, 10, 9, 0);
        store.store->addManualProject(project(QStringLiteral("P-1")));
        tracker.reload();
    }

    // `when` is an SQL condition on the NEW row, and "1" refuses every insert. The trigger has a
    // fixed name, so a second call fails unless fail_insert is dropped first. It is no TEMP
    // trigger, since the tracker's own connection would not see one.
    void failWrites(const char* when) {
        const std::string sql =
            std::string("CREATE TRIGGER fail_insert BEFORE INSERT ON entries WHEN ") + when +
            " BEGIN SELECT RAISE(ABORT, 'disk is full'); END;";
        raw.exec(sql.c_str());
    }

    // Matching the trigger's own message rules out some other SQLite error. A failed ASSERT here
    // leaves only this helper; the calling test goes on.
    void expectLoadError() {
        ASSERT_TRUE(tracker.loadError().has_value());
        EXPECT_TRUE(tracker.loadError()->contains(u"disk is full"))
            << tracker.loadError()->toStdString();
    }

    // The order matters: raw and tracker are initialised from store, so it must be declared before
    // them, and it outlives them on destruction.
    ManualClock clock;
    TempStore store;
    RawConnection raw{store.path};
    Tracker tracker{store.store, QStringLiteral("Studio Mac"), amsterdam()};
};

// Only rows with an end are refused, so the new open row could have been written. A single row,
// still open, shows that the start gave up once closing the old session failed.
TEST_F(TrackerFailureTest, aStartWhoseStopFailsStartsNothing) {
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    const auto running = tracker.current();
    clock.t += 600;
    failWrites("NEW.ended_at IS NOT NULL");

    EXPECT_FALSE(tracker.start(project(QStringLiteral("P-1")), {}, {}).has_value());

    expectLoadError();
    EXPECT_EQ(tracker.current(), running);
    EXPECT_EQ(raw.openRows(), 1);
    EXPECT_EQ(raw.rows(), 1);
}

// After 10 seconds the running session is deleted rather than closed, so it takes a DELETE trigger
// to make its ending fail.
TEST_F(TrackerFailureTest, aStartWhoseTooShortRemovalFailsStartsNothing) {
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    clock.t += 10;
    raw.exec("CREATE TRIGGER fail_delete BEFORE DELETE ON entries "
             "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");

    EXPECT_FALSE(tracker.startInternal(QStringLiteral("admin"), {}, {}).has_value());

    expectLoadError();
    EXPECT_TRUE(tracker.isRunning());
    EXPECT_EQ(raw.openRows(), 1);
}

// The reverse condition: closing the old session succeeds and inserting the new one fails. The
// returned value is the session that ended, so it says nothing about whether a new one began.
TEST_F(TrackerFailureTest, aFailedSaveOfTheNewSessionLeavesTheTrackerIdle) {
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    clock.t += 600;
    failWrites("NEW.ended_at IS NULL");

    const auto logged = tracker.start(project(QStringLiteral("P-1")), {}, {});

    ASSERT_TRUE(logged.has_value()); // the previous session was ended and kept
    expectLoadError();
    EXPECT_FALSE(tracker.isTracking());
    EXPECT_EQ(raw.openRows(), 0);
}

TEST_F(TrackerFailureTest, aFailedStopKeepsTheSessionCurrent) {
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    const auto running = tracker.current();
    clock.t += 600;
    failWrites("1");

    EXPECT_EQ(tracker.stop(), Tracker::StopResult::nothing());
    expectLoadError();
    EXPECT_EQ(tracker.current(), running);

    tracker.pause(clock.t);
    EXPECT_TRUE(tracker.isRunning());
    EXPECT_FALSE(store.store->openEntry()->pausedAt.has_value());

    // A reload that succeeds clears the error left by the refused writes.
    raw.exec("DROP TRIGGER fail_insert;");
    tracker.reload();
    EXPECT_FALSE(tracker.loadError().has_value());
}

TEST_F(TrackerFailureTest, aFailedMidnightSplitLeavesTheSessionWhole) {
    clock.t = at(2026, 3, 10, 22, 0);
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    const auto running = tracker.current();
    clock.t = at(2026, 3, 11, 0, 1);
    // The continuation is the open row: its insert fails after the closed part was written.
    failWrites("NEW.ended_at IS NULL");

    // RAISE(ABORT) undoes only the failing statement. The closed part, 22:00 to midnight,
    // disappears only because the whole split is rolled back; otherwise a second row would remain.
    EXPECT_FALSE(tracker.splitAtMidnight(clock.t).has_value());

    expectLoadError();
    EXPECT_EQ(tracker.current(), running);
    EXPECT_EQ(store.store->openEntry(), running); // the closed part was rolled back
    EXPECT_EQ(raw.rows(), 1);
}

// Triggers cannot refuse a read, so the table is renamed, and SQLite's error then names the
// missing table.
TEST_F(TrackerFailureTest, aFailedReloadKeepsWhatWasLoaded) {
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    const auto current = tracker.current();
    const auto recent = tracker.recent();
    const auto projects = tracker.projects();
    raw.exec("ALTER TABLE projects RENAME TO projects_away;");
    clock.t += 30;

    tracker.reload();

    ASSERT_TRUE(tracker.loadError().has_value());
    EXPECT_TRUE(tracker.loadError()->contains(u"projects")) << tracker.loadError()->toStdString();
    EXPECT_EQ(tracker.current(), current);
    EXPECT_EQ(tracker.recent(), recent);
    EXPECT_EQ(tracker.projects(), projects);
    EXPECT_EQ(tracker.now(), clock.t); // the clock is brought up to date all the same

    raw.exec("ALTER TABLE projects_away RENAME TO projects;");
    tracker.reload();
    EXPECT_FALSE(tracker.loadError().has_value());
}

TEST_F(TrackerFailureTest, failedEditsAndDeletionsReportAndKeepState) {
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    const auto running = tracker.current();
    raw.exec("CREATE TRIGGER fail_update BEFORE UPDATE ON entries "
             "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");

    // Discarding updates the row instead of deleting it, so the UPDATE trigger is enough to refuse
    // it.
    tracker.discardRunning();
    expectLoadError();
    EXPECT_EQ(tracker.current(), running);
    EXPECT_EQ(store.store->deletedEntries(10).size(), 0);

    tracker.deleteEntry(*running);
    EXPECT_EQ(store.store->deletedEntries(10).size(), 0);

    // With both triggers in place, the edit is refused whether it arrives as an insert or as an
    // update.
    failWrites("1");
    TimeEntry edited = *running;
    edited.note = QStringLiteral("edited");
    tracker.update(edited);
    expectLoadError();
    EXPECT_EQ(store.store->openEntry()->note, u"");
}

TEST_F(TrackerFailureTest, theWritingOperationsSayWhetherTheStoreTookTheWrite) {
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    clock.t += 600;
    const TimeEntry running = *tracker.current();
    TimeEntry edited = running;
    edited.note = QStringLiteral("edited");
    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        raw.exec((std::string("CREATE TRIGGER refuse_") + event + " BEFORE " + event +
                  " ON entries BEGIN SELECT RAISE(ABORT, 'disk is full'); END;")
                     .c_str());

    const struct {
        const char* what;
        std::function<bool()> write;
    } refused[] = {
        {"pause", [&] { return tracker.pause(clock.t); }},
        {"toggle", [&] { return tracker.togglePause(); }},
        {"replace", [&] { return tracker.replaceCurrent(edited); }},
        {"discard", [&] { return tracker.discardRunning(); }},
        {"update", [&] { return tracker.update(edited); }},
        {"delete", [&] { return tracker.deleteEntry(running); }},
    };
    // The cases share one tracker and one session, so each must leave both untouched for the next
    // to start from the same state.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.write());
        expectLoadError();
        EXPECT_EQ(tracker.current(), running);
        EXPECT_EQ(store.store->openEntry(), running);
    }
    // Nothing to do is no failure, and asks the store nothing.
    EXPECT_TRUE(tracker.resume());
    // The triggers are still there, so an attempted write would return false. The id differs from
    // the running session's, which leaves nothing to replace.
    EXPECT_TRUE(tracker.replaceCurrent(TimeEntry{.id = QStringLiteral("another")}));

    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        raw.exec((std::string("DROP TRIGGER refuse_") + event + ";").c_str());
    // The same pause that was refused above now succeeds, and clears the error without the test
    // calling reload().
    EXPECT_TRUE(tracker.pause(clock.t));
    EXPECT_TRUE(tracker.isPaused());
    EXPECT_FALSE(tracker.loadError().has_value());
}

} // namespace
} // namespace vok
