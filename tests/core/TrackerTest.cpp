/*
 * Checks how a Tracker turns starts, pauses, edits, stops and midnight splits into stored session
 * rows, and which signals it sends on the way. The fixture supplies a temporary store with two
 * projects, a clock moved by hand and a ticker for the once-a-second update. A typical test starts
 * a session, moves clock.t, acts on the tracker, then compares what the call returned, what the
 * tracker reports and what the rows say through the store or a raw connection. Rows written
 * straight to the store stay unknown to a tracker until a reload or another refreshing call.
 * Several tests build a second Tracker on the same data to stand for a later run.
 */
#include "Tracker.h"

#include "common/ManualTicker.h"
#include "common/SessionMatcher.h"
#include "common/StoreFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vok {
namespace {

using namespace vok::testing;

// Counts every change signal of a tracker.
struct SignalCounts {
    int current = 0, recent = 0, projects = 0, projectIndex = 0, lastProject = 0, loadError = 0,
        now = 0, machineName = 0;

    // The lambdas hold this object's address and the connections last as long as the tracker, so a
    // counter must stay where it was built and outlive the signals it counts. Signals sent before
    // construction are not counted, which lets a test settle the tracker first.
    explicit SignalCounts(Tracker& tracker) {
        QObject::connect(&tracker, &Tracker::currentChanged, [this] { ++current; });
        QObject::connect(&tracker, &Tracker::recentChanged, [this] { ++recent; });
        QObject::connect(&tracker, &Tracker::projectsChanged, [this] { ++projects; });
        QObject::connect(&tracker, &Tracker::projectIndexChanged, [this] { ++projectIndex; });
        QObject::connect(&tracker, &Tracker::lastProjectChanged, [this] { ++lastProject; });
        QObject::connect(&tracker, &Tracker::loadErrorChanged, [this] { ++loadError; });
        QObject::connect(&tracker, &Tracker::nowChanged, [this] { ++now; });
        QObject::connect(&tracker, &Tracker::machineNameChanged, [this] { ++machineName; });
    }
};

// The member order matters: the ticker is built from clock.t, and the raw connection and the
// tracker from the store. The tracker comes last, so it is destroyed first, while everything it
// uses still exists.
class TrackerTest : public ::testing::Test {
protected:
    // The projects go into the store behind the tracker's back, so the closing reload is what
    // makes them visible to it. Nine in the morning keeps the short steps of most tests well away
    // from midnight; tests about midnight set their own time.
    void SetUp() override {
        clock.t = at(2026, 3, 10, 9, 0);
        store.store->addManualProject(project(QStringLiteral("P-1")));
        store.store->addManualProject(project(QStringLiteral("P-2"), QStringLiteral("Brochure")));
        tracker.reload();
    }

    ManualClock clock;
    // Advancing the ticker also moves clock.t, so a test uses advance for time with ticks and
    // changes clock.t directly for time that passes without them.
    std::shared_ptr<ManualTicker> ticker = std::make_shared<ManualTicker>(clock.t);
    TempStore store;
    // A second connection to the same file, so row counts come from the table itself and not from
    // the store under test.
    RawConnection raw{store.path};
    Tracker tracker{store.store, QStringLiteral("Studio Mac"), amsterdam(), ticker};
};

TEST_F(TrackerTest, startsASessionThatIsStoredOpenAndCurrent) {
    // The value returned by start is the session it ended and logged. Nothing was running here, so
    // it is empty even though the start succeeds.
    EXPECT_FALSE(tracker
                     .start(project(QStringLiteral("P-1")), QStringLiteral("  homepage\n"),
                            QStringLiteral("\tDesign "))
                     .has_value());

    ASSERT_TRUE(tracker.current().has_value());
    const TimeEntry& current = *tracker.current();
    // Note and task trimmed; project fields copied; stamped now.
    EXPECT_THAT(current, test::isSession({.id = current.id,
                                          .machineName = QStringLiteral("Studio Mac"),
                                          .startedAt = clock.t,
                                          .projectSerial = QStringLiteral("P-1"),
                                          .projectName = QStringLiteral("Website"),
                                          .isInternal = false,
                                          .clientName = QStringLiteral("Acme"),
                                          .note = QStringLiteral("homepage"),
                                          .task = QStringLiteral("Design"),
                                          .createdAt = clock.t,
                                          .updatedAt = clock.t}));
    // The id differs on each run, so only its form is checked: 32 digits and four hyphens, like
    // the ids written out in other tests.
    EXPECT_EQ(current.id.size(), 36);
    EXPECT_TRUE(tracker.isRunning());
    EXPECT_FALSE(tracker.isPaused());
    EXPECT_EQ(store.store->openEntry(), tracker.current());
    EXPECT_EQ(tracker.lastProject()->serial, u"P-1");
    EXPECT_FALSE(tracker.loadError().has_value());

    clock.t += 90;
    // Moving clock.t does not change tracker.now() by itself. The reload takes a new reading, from
    // which the 90 seconds follow.
    tracker.reload();
    EXPECT_EQ(tracker.elapsed(), 90);
}

// Starting while a session runs goes through the same choice as stopping: a session of at least 60
// seconds is logged and returned, a shorter one is removed. The case of exactly 60 shows that the
// limit itself still counts as long enough.
TEST_F(TrackerTest, startingEndsTheCurrentSessionFirst) {
    struct Case {
        double secondsRun;
        bool logged;
    };
    for (const Case c : {Case{30, false}, Case{300, true}, Case{60, true}}) {
        SCOPED_TRACE(c.secondsRun);
        tracker.start(project(QStringLiteral("P-1")), {}, {});
        const QString firstId = tracker.current()->id;
        clock.t += c.secondsRun;

        const auto result = tracker.start(project(QStringLiteral("P-2")), {}, {});

        ASSERT_TRUE(tracker.current().has_value());
        EXPECT_EQ(tracker.current()->projectSerial, u"P-2");
        // The new row must be the only open one, whether the old session was logged or removed.
        EXPECT_EQ(raw.openRows(), 1);
        if (c.logged) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->id, firstId);
            EXPECT_EQ(result->endedAt, clock.t);
            ASSERT_TRUE(store.store->entry(firstId).has_value());
            EXPECT_EQ(store.store->entry(firstId)->endedAt, clock.t);
        } else {
            EXPECT_FALSE(result.has_value());
            EXPECT_FALSE(store.store->entry(firstId).has_value());
            EXPECT_TRUE(store.store->deletedEntries(10).isEmpty()); // removed, not deleted
        }
        // The P-2 session has run for zero seconds, so this stop removes it. The next case then
        // begins with nothing running, and the hour added below keeps the cases apart in time.
        tracker.stop();
        clock.t += 3600;
    }
}

// The refusal has to come before the running session is ended. No time passes here, so ending it
// first would drop it as too short and the row count would fall.
TEST_F(TrackerTest, aProjectWithoutNumberStartsNothingAndLeavesTheSessionRunning) {
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    const auto before = tracker.current();
    const long long rows = raw.rows();

    EXPECT_FALSE(tracker.start(project(QString()), {}, {}).has_value());

    EXPECT_EQ(tracker.current(), before);
    EXPECT_EQ(raw.rows(), rows);
    EXPECT_EQ(raw.openRows(), 1);
}

TEST_F(TrackerTest, internalTimeKeepsItsDescriptionAsTypedAndLeavesLastProject) {
    tracker.start(project(QStringLiteral("P-2"), QStringLiteral("Brochure")), {}, {});
    clock.t += 600;

    // The arguments are the description, the note and the task. The description becomes the
    // project name with its spaces kept, while the note is trimmed. The call also ends the P-2
    // session, which at 600 seconds is long enough to be returned.
    const auto logged = tracker.startInternal(QStringLiteral("  admin  "), QStringLiteral(" x "),
                                              QStringLiteral(""));
    ASSERT_TRUE(logged.has_value());
    EXPECT_EQ(logged->projectSerial, u"P-2");
    const TimeEntry& current = *tracker.current();
    EXPECT_THAT(current, test::isSession({.id = current.id,
                                          .machineName = QStringLiteral("Studio Mac"),
                                          .startedAt = clock.t,
                                          .projectSerial = QString(),
                                          .projectName = QStringLiteral("  admin  "),
                                          .isInternal = true,
                                          .clientName = QString(),
                                          .note = QStringLiteral("x"),
                                          .task = QString(),
                                          .createdAt = clock.t,
                                          .updatedAt = clock.t}));

    // The reload derives lastProject from the newest session: internal time, no number.
    ASSERT_TRUE(tracker.lastProject().has_value());
    EXPECT_EQ(tracker.lastProject()->serial, u"");
    EXPECT_EQ(tracker.lastProject()->name, u"  admin  ");
    // Ten minutes make the stop keep the internal session, so it remains the newest one and
    // lastProject still has an empty number. Had it been dropped, the newest session would be the
    // one of P-2, and the start below would go ahead.
    clock.t += 600;
    tracker.stop();
    EXPECT_FALSE(tracker.start(*tracker.lastProject(), {}, {}).has_value());
    EXPECT_FALSE(tracker.isTracking());
}

// With no sessions to derive it from, lastProject is the first entry of the project list, so a
// fresh store still offers something to start.
TEST_F(TrackerTest, lastProjectFallsBackToTheFirstProjectWithoutSessions) {
    ASSERT_TRUE(tracker.lastProject().has_value());
    EXPECT_EQ(tracker.lastProject(), tracker.projects().first());
    EXPECT_EQ(tracker.projects().size(), 2);
    EXPECT_EQ(tracker.projectIndex().count(), 2);
}

TEST_F(TrackerTest, stopLogsOrDropsTheSession) {
    // Stopping with no session has a result kind of its own, distinct from a session that was too
    // short.
    EXPECT_EQ(tracker.stop(), Tracker::StopResult::nothing());

    tracker.start(project(QStringLiteral("P-1")), {}, {});
    // Half a second under the limit of 60, so the session is dropped. The length is not rounded up
    // first.
    clock.t += 59.5;
    const auto short_ = tracker.stop();
    EXPECT_EQ(short_.kind(), Tracker::StopResult::Kind::tooShort);
    EXPECT_FALSE(short_.logged().has_value());
    // A session that is too short leaves no row at all, unlike a discarded one, which can still be
    // found among the deleted entries.
    EXPECT_EQ(raw.rows(), 0);
    EXPECT_FALSE(tracker.isTracking());

    tracker.start(project(QStringLiteral("P-1")), {}, {});
    clock.t += 3600;
    const auto logged = tracker.stop();
    ASSERT_EQ(logged.kind(), Tracker::StopResult::Kind::logged);
    EXPECT_EQ(logged.logged()->endedAt, clock.t);
    EXPECT_EQ(tracker.recent().size(), 1);
    EXPECT_EQ(tracker.recent().first().endedAt, clock.t);
    EXPECT_FALSE(tracker.current().has_value());
}

// A paused session ends at the moment of its pause and not at the time of the stop. Two hours pass
// on the clock, but the session lasted 10 seconds and is therefore too short.
TEST_F(TrackerTest, stoppingAPausedSessionEndsItAtThePause) {
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    tracker.pause(clock.t + 10);
    clock.t += 2 * 3600;

    const auto result = tracker.stop();

    EXPECT_EQ(result.kind(), Tracker::StopResult::Kind::tooShort);
    // The result still hands over the dropped session through entry(), although logged() is empty
    // for this kind and the row is gone.
    EXPECT_EQ(result.entry()->endedAt, result.entry()->startedAt + 10);
    EXPECT_EQ(raw.rows(), 0);
}

TEST_F(TrackerTest, pauseAndResume) {
    tracker.togglePause(); // no session: nothing
    EXPECT_EQ(raw.rows(), 0);

    tracker.start(project(QStringLiteral("P-1")), {}, {});
    const Instant start = clock.t;
    clock.t += 600;
    // The clock stands at start + 600, but the requested pause lies 100 seconds before the start.
    // It is moved up to the start, so the session has no working time yet.
    tracker.pause(start - 100);
    EXPECT_EQ(tracker.current()->pausedAt, start); // never before the start
    EXPECT_TRUE(tracker.isPaused());

    tracker.pause(clock.t); // already paused: nothing changes
    EXPECT_EQ(tracker.current()->pausedAt, start);

    clock.t += 300;
    // The pause ran from start to start + 900 (600 + 300), and resuming adds all of it to
    // pausedSeconds.
    tracker.togglePause(); // resumes
    EXPECT_TRUE(tracker.isRunning());
    EXPECT_EQ(tracker.current()->pausedSeconds, 900);
    EXPECT_EQ(store.store->openEntry()->pausedSeconds, 900);

    clock.t += 60;
    tracker.togglePause(); // pauses now
    EXPECT_EQ(store.store->openEntry()->pausedAt, clock.t);
    // The second pause falls at start + 960; less the 900 paused seconds, 60 remain. The pause
    // that is still open adds nothing.
    EXPECT_EQ(tracker.elapsed(), 60);
}

// The id decides: an entry with another id is ignored and not saved as a new row, while one with
// the current id replaces both the tracker's session and its stored row.
TEST_F(TrackerTest, replaceCurrentOnlyAcceptsTheCurrentSession) {
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    TimeEntry other = *tracker.current();
    other.id = QStringLiteral("00000000-0000-4000-8000-000000000001");
    other.note = QStringLiteral("elsewhere");
    tracker.replaceCurrent(other);
    EXPECT_EQ(raw.rows(), 1);
    EXPECT_EQ(tracker.current()->note, u"");

    TimeEntry edited = *tracker.current();
    edited.note = QStringLiteral("edited");
    // The clock has not moved since the start, so the 600 seconds expected below come entirely
    // from the earlier start time.
    edited.startedAt -= 600;
    tracker.replaceCurrent(edited);
    EXPECT_EQ(store.store->openEntry()->note, u"edited");
    EXPECT_EQ(tracker.elapsed(), 600);
}

TEST_F(TrackerTest, updateClearsTheHandInMark) {
    const TimeEntry done =
        test::session({.id = QStringLiteral("00000000-0000-4000-8000-00000000000A"),
                       .startedAt = clock.t - 7200,
                       .endedAt = clock.t - 3600,
                       .note = QStringLiteral("homepage"),
                       .task = QStringLiteral("Design")});
    store.store->save(done);
    // Marking needs a saved row, so the save comes first. Reading the entry back gives a copy that
    // carries the mark.
    store.store->markUploaded({done.id}, clock.t - 60);
    const TimeEntry handedIn = *store.store->entry(done.id);
    ASSERT_TRUE(handedIn.uploadedAt.has_value());

    // The entry passed in still has uploadedAt set, so its absence afterwards is the work of
    // update and not of the caller.
    tracker.update(handedIn);

    EXPECT_FALSE(store.store->entry(done.id)->uploadedAt.has_value());
    // The row was saved without telling the tracker, so finding it here shows that update also
    // refreshes the recent list.
    EXPECT_EQ(tracker.recent().first().id, done.id);
}

TEST_F(TrackerTest, discardAndDeleteAreSoft) {
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    const QString id = tracker.current()->id;
    // The session has run for zero seconds, and a stop would remove its row. Discarding keeps it
    // among the deleted entries whatever its length.
    tracker.discardRunning();
    EXPECT_FALSE(tracker.isTracking());
    EXPECT_TRUE(tracker.recent().isEmpty());
    ASSERT_EQ(store.store->deletedEntries(10).size(), 1);
    EXPECT_EQ(store.store->deletedEntries(10).first().id, id);

    const TimeEntry done =
        test::session({.id = QStringLiteral("00000000-0000-4000-8000-00000000000B"),
                       .startedAt = clock.t - 7200,
                       .endedAt = clock.t - 3600,
                       .note = QStringLiteral("homepage"),
                       .task = QStringLiteral("Design")});
    store.store->save(done);
    // Without this reload the recent list would not yet hold the session saved directly above.
    tracker.reload();
    ASSERT_EQ(tracker.recent().size(), 1);
    tracker.deleteEntry(done);
    EXPECT_TRUE(tracker.recent().isEmpty());
    EXPECT_EQ(store.store->deletedEntries(10).size(), 2);
}

TEST_F(TrackerTest, aSessionLeftOpenBecomesCurrentInTheNextRun) {
    tracker.start(project(QStringLiteral("P-1")), QStringLiteral("before the crash"), {});
    // The pause is set two minutes ahead of the clock. After the hour added below, the elapsed
    // time must still be 120 seconds, because it holds at the pause.
    tracker.pause(clock.t + 120);
    const TimeEntry open = *tracker.current();

    clock.t += 3600;
    // A new EntryStore on the same file shares nothing in memory with the first one, so all that
    // the next run knows must come from the rows.
    Tracker next(std::make_shared<EntryStore>(store.path), QStringLiteral("Studio Mac"),
                 amsterdam());
    EXPECT_FALSE(next.isTracking()); // nothing is loaded before the first reload
    next.reload();

    ASSERT_TRUE(next.current().has_value());
    EXPECT_EQ(next.current()->id, open.id);
    EXPECT_EQ(next.current()->pausedAt, open.pausedAt);
    EXPECT_EQ(next.current()->note, u"before the crash");
    EXPECT_TRUE(next.isPaused());
    EXPECT_EQ(next.elapsed(), 120);
    EXPECT_EQ(next.now(), clock.t);
}

TEST_F(TrackerTest, anOpenRowTheTrackerHasNotLoadedIsEndedBeforeANewStart) {
    // A row left open while the last reload failed must not stay open beside the new one.
    TimeEntry stray = test::session({.id = QStringLiteral("00000000-0000-4000-8000-00000000000C"),
                                     .startedAt = clock.t - 3600,
                                     .endedAt = 0,
                                     .note = QStringLiteral("homepage"),
                                     .task = QStringLiteral("Design")});
    stray.endedAt.reset();
    store.store->save(stray);
    // No reload follows, so this tracker has no current session although the store holds an open
    // row. The start has to look in the store to find it.
    Tracker unloaded(store.store, QStringLiteral("Studio Mac"), amsterdam());

    const auto logged = unloaded.start(project(QStringLiteral("P-2")), {}, {});

    // The stray row began an hour ago, so it is long enough to be logged and is returned like any
    // session that a start ends.
    ASSERT_TRUE(logged.has_value());
    EXPECT_EQ(logged->id, stray.id);
    EXPECT_EQ(store.store->entry(stray.id)->endedAt, clock.t);
    EXPECT_EQ(raw.openRows(), 1);
    EXPECT_EQ(unloaded.current()->projectSerial, u"P-2");
}

TEST_F(TrackerTest, midnightSplitCutsTheSessionAndCountsTheNewDay) {
    clock.t = at(2026, 3, 10, 23, 30);
    tracker.start(project(QStringLiteral("P-1")), QStringLiteral("late"), {});
    const QString id = tracker.current()->id;

    clock.t = at(2026, 3, 11, 0, 10);
    tracker.reload();
    EXPECT_EQ(tracker.todayTotal(), 0); // started yesterday: counts nothing yet

    // The part before midnight keeps the id and is closed at 00:00. The rest becomes a new session
    // from that same instant, with a new id and the note copied, so no time is lost or counted
    // twice.
    const auto closed = tracker.splitAtMidnight(clock.t);

    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(closed->id, id);
    EXPECT_EQ(closed->endedAt, at(2026, 3, 11, 0, 0));
    ASSERT_TRUE(tracker.current().has_value());
    EXPECT_NE(tracker.current()->id, id);
    EXPECT_EQ(tracker.current()->startedAt, at(2026, 3, 11, 0, 0));
    EXPECT_EQ(tracker.current()->note, u"late");
    EXPECT_EQ(store.store->entry(id)->endedAt, at(2026, 3, 11, 0, 0));
    EXPECT_EQ(raw.openRows(), 1);
    // The new part started today at 00:00 and the clock shows 00:10, which makes 600 seconds. The
    // 30 minutes before midnight stay with the day before.
    EXPECT_EQ(tracker.todayTotal(), 600);

    EXPECT_FALSE(tracker.splitAtMidnight(clock.t).has_value()); // nothing more to cut
}

TEST_F(TrackerTest, theDaysSplitOffASessionAreFoundFromTheRowsAfterARestart) {
    // Two midnights crossed, and sessions of another project and another computer that end
    // at the first one.
    clock.t = at(2026, 3, 9, 22, 0);
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    const QString first = tracker.current()->id;
    // These two rows end at the very midnight where the first split falls. Matching by time alone
    // would take them for parts of the running session.
    store.store->save(test::session({.id = QStringLiteral("00000000-0000-4000-8000-00000000000D"),
                                     .startedAt = at(2026, 3, 9, 23, 0),
                                     .endedAt = at(2026, 3, 10, 0, 0),
                                     .projectSerial = QStringLiteral("P-2")}));
    store.store->save(test::session({.id = QStringLiteral("00000000-0000-4000-8000-00000000000E"),
                                     .machineName = QStringLiteral("Laptop"),
                                     .startedAt = at(2026, 3, 9, 23, 30),
                                     .endedAt = at(2026, 3, 10, 0, 0)}));
    clock.t = at(2026, 3, 11, 0, 5);
    // One call cuts at one midnight. The first ends the part of 9 March at 00:00 on the 10th, the
    // second cuts the rest at 00:00 on the 11th, so two calls are needed.
    ASSERT_TRUE(tracker.splitAtMidnight(clock.t));
    ASSERT_TRUE(tracker.splitAtMidnight(clock.t));
    const QString second = tracker.splitParts().last().id;

    Tracker restarted(store.store, QStringLiteral("Studio Mac"), amsterdam());
    restarted.reload();
    const QList<TimeEntry> days = restarted.splitParts();
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].id, first);
    EXPECT_EQ(days[1].id, second);
    // Two hours on the 9th, the whole of the 10th and five minutes on the 11th make 7200 + 86400 +
    // 300 = 93900 seconds.
    EXPECT_EQ(restarted.wholeDuration(clock.t), 2 * 3600 + 86400 + 300);

    // Stopped, the whole session is logged with its days, whatever their own length.
    const Tracker::StopResult stopped = restarted.stop();
    EXPECT_EQ(stopped.kind(), Tracker::StopResult::Kind::logged);
    EXPECT_EQ(stopped.splitOff(), days);
    EXPECT_TRUE(store.store->entry(first) && store.store->entry(second));
}

// Books from before the days of a session were tied to it, opened with a session running that
// was split twice: its days are the rows its splits left, not a row of another project or
// computer that ends at the same midnight.
TEST_F(TrackerTest, theDaysOfASessionSplitBeforeTheTiesAreItsOwnOnceTheBooksOpen) {
    // The books are brought up to date in the user's own time zone.
    const Calendar calendar = Calendar::current();
    const Instant monday = calendar.instant(QDate(2026, 3, 9));
    // Days are stepped through the calendar rather than by adding 86400 seconds, since a day in
    // the user's zone need not have that length.
    const Instant tuesday = *calendar.nextMidnight(monday);
    const Instant wednesday = *calendar.nextMidnight(tuesday);
    // The number fills the last two places of the id, so it needs exactly two digits to give an id
    // of full length. The checks below also build rows with dummy times just to get the matching
    // id.
    const auto row = [](int n, Instant from, std::optional<Instant> to, double paused = 0) {
        return test::session({.id = QStringLiteral("00000000-0000-4000-8000-0000000001%1").arg(n),
                              .startedAt = from,
                              .endedAt = to,
                              .pausedSeconds = paused});
    };
    TimeEntry otherWork = row(13, monday + 23 * 3600, tuesday);
    otherWork.projectSerial = QStringLiteral("P-2");
    // This row ends at the second midnight and otherWork at the first, so each split has a false
    // candidate beside the true one.
    TimeEntry otherComputer = row(14, tuesday + 3600, wednesday);
    otherComputer.machineName = QStringLiteral("Laptop");
    store.store->saveAll({row(10, monday + 22 * 3600, tuesday),
                          row(11, tuesday, wednesday, 20 * 3600), row(12, wednesday, std::nullopt),
                          otherWork, otherComputer});
    // Takes the database back to its older form: the table with the ties is gone and SQLite's
    // user_version is set back to 9. This has to follow the saves, and a new EntryStore must open
    // the file afterwards for the upgrade to run.
    raw.exec("DROP TABLE session_parts; PRAGMA user_version = 9;");

    clock.t = wednesday + 1800;
    Tracker opened(std::make_shared<EntryStore>(store.path), QStringLiteral("Studio Mac"),
                   amsterdam());
    opened.reload();

    ASSERT_EQ(opened.current()->id, row(12, 0, {}).id);
    EXPECT_EQ(test::ids(opened.splitParts()), test::ids({row(10, 0, {}), row(11, 0, {})}));
    // Monday gives 2 hours, Tuesday 24 less 20 paused, so 4, and Wednesday the 30 minutes so far:
    // 23400 seconds in all.
    EXPECT_EQ(opened.wholeDuration(clock.t), 2 * 3600 + 4 * 3600 + 1800);
}

TEST_F(TrackerTest, reloadsWithoutChangesNotifyOnlyTheClockAndTheIndex) {
    tracker.start(project(QStringLiteral("P-1")), {}, {});
    tracker.reload();
    // Connected after the start and one more reload, so the changes those made are not counted.
    SignalCounts counts(tracker);

    clock.t += 5;
    tracker.reload();
    tracker.reload();

    EXPECT_EQ(counts.current, 0);
    EXPECT_EQ(counts.recent, 0);
    EXPECT_EQ(counts.projects, 0);
    EXPECT_EQ(counts.loadError, 0);
    // The clock moved once before two reloads. The first finds a new time and signals, the second
    // reads the same time and stays silent, whereas the index signals on both.
    EXPECT_EQ(counts.now, 1);
    EXPECT_EQ(counts.projectIndex, 2);
    // The project made from the newest session keeps the times it was first shown with.
    EXPECT_EQ(counts.lastProject, 0);

    // Setting the name it already has must not signal; a different name signals once.
    tracker.setMachineName(QStringLiteral("Studio Mac"));
    EXPECT_EQ(counts.machineName, 0);
    tracker.setMachineName(QStringLiteral("Laptop"));
    EXPECT_EQ(counts.machineName, 1);
}

TEST_F(TrackerTest, theClockTicksOnlyWhileASessionIsCurrent) {
    SignalCounts counts(tracker);
    ticker->advance(1.2);
    EXPECT_EQ(counts.now, 0); // idle: no clock

    tracker.start(project(QStringLiteral("P-1")), {}, {});
    // The start takes a reading of its own, so the count is noted here and the check below sees
    // just what the tick adds.
    const int afterStart = counts.now;
    ticker->advance(1);
    EXPECT_GT(counts.now, afterStart);
    EXPECT_EQ(tracker.now(), clock.t);

    // Time passes without a tick, and the stop may signal a new reading itself. The count is
    // therefore taken after the stop, to show that no further ticks follow.
    clock.t += 120;
    tracker.stop();
    const int afterStop = counts.now;
    ticker->advance(1.2);
    EXPECT_EQ(counts.now, afterStop);
}

TEST_F(TrackerTest, eachTickReadsTheClockWhileASessionRunsOrIsPaused) {
    // What the label would show at every tick.
    struct Reading {
        Instant now;
        double elapsed;
        // Readings are compared for exact equality. That works because the steps here are whole
        // and half seconds, which a double holds without rounding.
        bool operator==(const Reading&) const = default;
    };
    std::vector<Reading> readings;
    // Both values are read while the signal is being sent, so elapsed() must already agree with
    // the new now() at that point.
    QObject::connect(&tracker, &Tracker::nowChanged, [&] {
        readings.push_back({tracker.now(), tracker.elapsed()});
    });
    // Clearing first drops the readings that a start, pause, reload or stop sent in between, so
    // the result holds those made during this advance.
    const auto ticks = [&](double seconds) {
        readings.clear();
        ticker->advance(seconds);
        return readings;
    };

    EXPECT_TRUE(ticks(5).empty()); // nothing tracked: no clock
    EXPECT_FALSE(ticker->isActive());

    tracker.start(project(QStringLiteral("P-1")), {}, {});
    const Instant t0 = clock.t;
    ASSERT_TRUE(ticker->isActive());
    EXPECT_EQ(ticker->interval(), 1);
    // With a tick each second, 3.5 seconds give three of them. The clock is left half a second
    // past the last, and the next is due at t0 + 4.
    EXPECT_EQ(ticks(3.5), (std::vector<Reading>{{t0 + 1, 1}, {t0 + 2, 2}, {t0 + 3, 3}}));
    EXPECT_EQ(tracker.now(), t0 + 3); // no tick between ticks

    // The computer slept: the late tick shows the clock's time, not a count of ticks.
    clock.t += 100;
    // The clock now stands at t0 + 103.5, long past the tick due at t0 + 4. That one fires at
    // once, and the next follows a full second later; the missed ones are not made up.
    EXPECT_EQ(ticks(1), (std::vector<Reading>{{t0 + 103.5, 103.5}, {t0 + 104.5, 104.5}}));

    // Paused, the clock still ticks and the elapsed time holds.
    tracker.togglePause();
    EXPECT_EQ(ticks(2), (std::vector<Reading>{{t0 + 105.5, 104.5}, {t0 + 106.5, 104.5}}));

    // Reloads, pausing and resuming keep the clock that runs rather than starting it again.
    tracker.togglePause();
    // The session was paused from t0 + 104.5 to t0 + 106.5. These 2 seconds are taken off, so the
    // tick at t0 + 107.5 shows 105.5 elapsed.
    tracker.reload();
    EXPECT_EQ(ticker->starts(), 1);
    EXPECT_EQ(ticks(1), (std::vector<Reading>{{t0 + 107.5, 105.5}}));

    clock.t += 60;
    tracker.stop();
    EXPECT_FALSE(ticker->isActive());
    EXPECT_TRUE(ticks(5).empty());
    EXPECT_EQ(tracker.now(), t0 + 167.5); // the stop's own reading stays

    tracker.start(project(QStringLiteral("P-2")), {}, {});
    EXPECT_EQ(ticks(1).size(), 1u);
    // Discarding has to stop the ticker just as a stop does, since it also leaves no current
    // session.
    tracker.discardRunning();
    EXPECT_FALSE(ticker->isActive());
    EXPECT_TRUE(ticks(5).empty());
}

TEST_F(TrackerTest, aTickerLeftBehindNoLongerCallsTheTracker) {
    auto kept = std::make_shared<ManualTicker>(clock.t);
    {
        // The inner scope destroys the tracker while its session still runs, and kept holds on to
        // the ticker. The tracker has to stop the ticker as it goes, or a later tick would call
        // into an object that no longer exists.
        Tracker shortLived(store.store, QStringLiteral("Studio Mac"), amsterdam(), kept);
        shortLived.start(project(QStringLiteral("P-1")), {}, {});
        ASSERT_TRUE(kept->isActive());
    }
    EXPECT_FALSE(kept->isActive());
    EXPECT_EQ(kept->advance(5), 0);
}

} // namespace
} // namespace vok
