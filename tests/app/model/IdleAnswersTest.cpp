/*
 * Checks how AppModel handles the answers to time away from the keyboard: pause, stop, or take the
 * time off. The first two are given the moment the user went away, the last a report with a length
 * in seconds and the id of the session it is about. A test starts a session on a virtual clock,
 * moves that clock, runs the answer and then compares the tracker, the stored rows and the status
 * text. The second half does this across midnight, where splitAtMidnightIfNeeded has divided the
 * session into a row per day and an answer may reach back into a day already closed.
 */
#include "Fixtures.h"
#include "ModelHarness.h"

#include <gmock/gmock.h>

#include <QDateTime>

#include <functional>

using namespace vok;
using namespace vok::testing;

namespace {

const Project kDesignJob{.serial = QStringLiteral("2024-001"), .name = QStringLiteral("Design")};

constexpr double kMinute = 60;
constexpr double kAnHour = 3600;

class IdleAnswersTest : public ModelTest {
protected:
    // Puts the project in the books before any test starts the tracker on it.
    IdleAnswersTest() { addProjects(*model, {kDesignJob}); }

    // A session on Design begun at 9:00 (an hour before the test's morning), the clock at
    // 9:00 plus `after`.
    void startAtNineAndWait(double after) {
        // The clock accepts negative steps. It goes back an hour for the start and then forward by
        // `after`, so an `after` of one hour ends at the fixture's original time.
        time->advance(-kAnHour);
        model->tracker()->start(kDesignJob, QString(), QString());
        time->advance(after);
    }
    // Refers to the tracker's own value, which is empty once a session stops. Tests that need the
    // id afterwards copy it first.
    const std::optional<TimeEntry>& current() const { return model->tracker()->current(); }
    std::optional<StatusMessage> status() const { return model->status(); }

    const Instant nine = kWednesdayMorning - kAnHour;
};

// The pause is put at the moment the user went away, but not before the session began. The
// reported length counts from that same point: away two hours before the morning but started one
// hour before it, noticed ten minutes after it, gives 1h 10m and not 2h 10m.
TEST_F(IdleAnswersTest, PausingPutsThePauseWhereTheUserWentAway) {
    const struct {
        const char* what;
        Instant since;
        Instant pausedAt;
        QString away;
    } cases[] = {
        {"away from 10:00, noticed at 10:10", kWednesdayMorning, kWednesdayMorning,
         QStringLiteral("10m")},
        {"away since before the start", kWednesdayMorning - 2 * kAnHour,
         kWednesdayMorning - kAnHour, QStringLiteral("1h 10m")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new computer for each row, so neither the session nor the status of the first row
        // carries over. The clock is shared with the fixture.
        Computer fresh{time};
        auto idle = fresh.makeModel();
        addProjects(*idle, {kDesignJob});
        // Sets the clock to nine from wherever it is; the first row leaves it 70 minutes later.
        time->advance(nine - time->now());
        idle->tracker()->start(kDesignJob, QString(), QString());
        time->advance(kAnHour + 10 * kMinute);

        run(idle->pauseForIdle(c.since));
        ASSERT_TRUE(idle->tracker()->current());
        EXPECT_EQ(idle->tracker()->current()->pausedAt, c.pausedAt);
        ASSERT_TRUE(idle->status());
        EXPECT_EQ(idle->status()->kind, StatusMessage::Kind::info);
        EXPECT_EQ(idle->status()->text,
                  QStringLiteral("Paused: nothing touched for %1. Press resume when you are back.")
                      .arg(c.away));
    }
}

// Covers both ways of not ticking: no session at all, and one that is already paused, whose
// earlier pause has to stay where it is.
TEST_F(IdleAnswersTest, PausingWithoutATickingSessionDoesNothing) {
    run(model->pauseForIdle(kWednesdayMorning));
    EXPECT_EQ(status(), std::nullopt);

    startAtNineAndWait(kAnHour);
    // Half an hour before the away moment used below, so moving the pause would show in pausedAt.
    model->tracker()->pause(kWednesdayMorning - 30 * kMinute);
    time->advance(10 * kMinute);
    run(model->pauseForIdle(kWednesdayMorning));
    EXPECT_EQ(current()->pausedAt, kWednesdayMorning - 30 * kMinute);
    EXPECT_EQ(status(), std::nullopt);
}

// The session ends at the away moment and not at the time of the answer, so the last half hour of
// the 2.5 hours is not written down.
TEST_F(IdleAnswersTest, StoppingWritesDownTheTimeUpToTheAwayMoment) {
    // Turned on so that the sound of stopping can be checked; the list below must hold that one
    // sound and no other.
    model->settings()->setSoundsEnabled(true);
    // Two hours of work from 8:00, away from 10:00, stopped at 10:30.
    time->advance(-2 * kAnHour);
    model->tracker()->start(kDesignJob, QString(), QString());
    const QString id = current()->id;
    time->advance(2.5 * kAnHour);
    run(model->stopForIdle(kWednesdayMorning));

    EXPECT_EQ(current(), std::nullopt);
    const std::optional<TimeEntry> logged = model->store()->storedEntry(id);
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->endedAt, kWednesdayMorning);
    EXPECT_EQ(logged->duration(time->now()), 2 * kAnHour);
    ASSERT_TRUE(status());
    EXPECT_EQ(status()->kind, StatusMessage::Kind::info);
    EXPECT_EQ(status()->text, QStringLiteral("Stopped: away too long. 2h was written down."));
    EXPECT_EQ(computer.sounds->played, std::vector<Sound>{Sound::bottle});
}

// The end is the earlier of the existing pause and the moment given. Work stopped after one hour,
// and an away moment half an hour later must not add to it.
TEST_F(IdleAnswersTest, StoppingAfterAPauseOfTheSameAwayPeriodKeepsTheFirstPause) {
    startAtNineAndWait(kAnHour + 10 * kMinute);
    const QString id = current()->id;
    run(model->pauseForIdle(kWednesdayMorning));
    time->advance(kAnHour);
    run(model->stopForIdle(kWednesdayMorning + 30 * kMinute));

    const std::optional<TimeEntry> logged = model->store()->storedEntry(id);
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->endedAt, kWednesdayMorning);
    EXPECT_EQ(status()->text, QStringLiteral("Stopped: away too long. 1h was written down."));
}

// Only the 30 seconds before the away moment count, although the clock ran for 20 minutes. That is
// under a minute, so the row is removed from the store instead of being closed.
TEST_F(IdleAnswersTest, StoppingASessionUnderAMinuteSaysNothingWasRecorded) {
    model->tracker()->start(kDesignJob, QString(), QString());
    const QString id = current()->id;
    time->advance(20 * kMinute);
    run(model->stopForIdle(kWednesdayMorning + 30));

    EXPECT_EQ(current(), std::nullopt);
    EXPECT_EQ(model->store()->storedEntry(id), std::nullopt);
    ASSERT_TRUE(status());
    EXPECT_EQ(status()->text, QStringLiteral("Under a minute, so nothing was recorded."));
}

TEST_F(IdleAnswersTest, StoppingWithoutASessionDoesNothing) {
    run(model->stopForIdle(kWednesdayMorning));
    EXPECT_EQ(status(), std::nullopt);
}

// The idle time is added to pausedSeconds and the start stays put: 60 minutes since the start less
// 10 idle leaves 50. The session goes on ticking and the report is cleared.
TEST_F(IdleAnswersTest, TakingIdleTimeOffCountsItAsAPause) {
    startAtNineAndWait(kAnHour);
    const IdleReport report{.began = nine + 20 * kMinute, .seconds = 600, .entryId = current()->id};
    model->setIdleReport(report);
    run(model->discardIdleTime(report));

    ASSERT_TRUE(current());
    EXPECT_EQ(current()->startedAt, nine);
    EXPECT_EQ(current()->duration(time->now()), 50 * kMinute);
    EXPECT_TRUE(current()->isTicking());
    EXPECT_EQ(model->store()->storedEntry(current()->id)->pausedSeconds, 600);
    EXPECT_EQ(model->idleReport(), std::nullopt);
    ASSERT_TRUE(status());
    EXPECT_EQ(status()->kind, StatusMessage::Kind::success);
    EXPECT_EQ(status()->text, QStringLiteral("Took 10m of idle time off the timer."));

    // More than was tracked leaves nothing, never less, and says what came off.
    const IdleReport tooMuch{.seconds = 5 * kAnHour, .entryId = current()->id};
    // Asks for five hours off a session with 50 minutes left. The amount is cut to those 50
    // minutes, and the message gives what really came off, not what was asked.
    run(model->discardIdleTime(tooMuch));
    EXPECT_EQ(current()->duration(time->now()), 0);
    EXPECT_EQ(status()->text, QStringLiteral("Took 50m of idle time off the timer."));
}

// A report is tied to a session by entryId. If that is no longer the session being tracked, the
// report is cleared without touching the new one and without a message.
TEST_F(IdleAnswersTest, AReportOnASessionNoLongerCurrentIsDroppedSilently) {
    startAtNineAndWait(kAnHour);
    // Takes the id now, while the first session is still the current one.
    const IdleReport stale{.seconds = 600, .entryId = current()->id};

    // Another session began since.
    time->advance(kMinute);
    model->tracker()->start(kDesignJob, QString(), QString());
    model->setIdleReport(stale);
    run(model->discardIdleTime(stale));
    // The ten minutes must not come off the session that replaced the reported one.
    EXPECT_EQ(current()->pausedSeconds, 0);
    EXPECT_EQ(model->idleReport(), std::nullopt);
    EXPECT_EQ(status(), std::nullopt);

    // Nothing runs any more.
    model->tracker()->stop();
    // Set once more, because the previous answer cleared it.
    model->setIdleReport(stale);
    run(model->discardIdleTime(stale));
    EXPECT_EQ(model->idleReport(), std::nullopt);
    EXPECT_EQ(status(), std::nullopt);
}

} // namespace

namespace {

// A session on Design from 22:00 on Tuesday 3 March, answered around the midnight split.
class IdleAcrossMidnightTest : public ::testing::Test {
protected:
    // The fixture holds nothing else: each row below makes its own clock, computer and model,
    // since every one starts again at 22:00 on Tuesday.
    EarlierJobsEnded earlierJobsEnded;
};

TEST_F(IdleAcrossMidnightTest, AwayTimeBeforeTheSplitComesOffTheClosedDayAndIsSaid) {
    using Step = std::function<void(AppModel&, VirtualTime&)>;
    const Instant midnight = localTime(2026, 3, 4);
    // Small hours mean Wednesday and late ones Tuesday: at(0, 15) is a quarter past midnight on
    // the 4th, at(23, 30) the evening of the 3rd.
    const auto at = [](int hour, int minute, double second = 0) {
        return hour < 12 ? localTime(2026, 3, 4, hour, minute, second)
                         : localTime(2026, 3, 3, hour, minute, second);
    };
    // Works out the distance when the step runs, not when the table is built, so steps can name a
    // time of day whatever came before them.
    const auto to = [](Instant moment) {
        return [moment](AppModel&, VirtualTime& t) { t.advance(moment - t.now()); };
    };
    // The midnight pass as it would happen at 00:01. It closes Tuesday's row at midnight and goes
    // on with a row for Wednesday.
    const auto split = [to, at](AppModel& m, VirtualTime& t) {
        to(at(0, 1))(m, t);
        run(m.splitAtMidnightIfNeeded());
    };
    // Joins two steps into one, so longer sequences are built by nesting.
    const auto then = [](Step a, Step b) {
        return [a, b](AppModel& m, VirtualTime& t) {
            a(m, t);
            b(m, t);
        };
    };
    const auto pauseSince = [](Instant since) {
        return [since](AppModel& m, VirtualTime&) { run(m.pauseForIdle(since)); };
    };
    const auto stopSince = [](Instant since) {
        return [since](AppModel& m, VirtualTime&) { run(m.stopForIdle(since)); };
    };
    // The length and the id are read when the step runs. After the split the id is that of
    // Wednesday's row, while `since` may lie before that row began: 23:30 to 00:15 makes 45
    // minutes across both.
    const auto takeOffSince = [](Instant since) {
        return [since](AppModel& m, VirtualTime& t) {
            run(m.discardIdleTime({.began = since,
                                   .seconds = t.now() - since,
                                   .entryId = m.tracker()->current()->id}));
        };
    };
    const double minute = 60;
    // Work starts at 22:00, so being away since 23:30 leaves 90 minutes for Tuesday and nothing
    // for Wednesday, even if Wednesday's row was already open. The status speaks of the days
    // together: 120 minutes on Tuesday and 5 on Wednesday make 2h 5m.
    const struct {
        const char* what;
        Step act;
        double tuesday;   // worked seconds written down for Tuesday
        double wednesday; // and for Wednesday, the open session up to now included
        bool open;
        QString status;
    } rows[] = {
        {"stop at 00:15, away since 23:30", then(then(split, to(at(0, 15))), stopSince(at(23, 30))),
         90 * minute, 0, false, QStringLiteral("Stopped: away too long. 1h 30m was written down.")},
        {"pause at 00:15, away since 23:30",
         then(then(split, to(at(0, 15))), pauseSince(at(23, 30))), 90 * minute, 0, true,
         QStringLiteral("Paused: nothing touched for 45m. Press resume when you are back.")},
        {"stop after that pause",
         then(then(then(split, to(at(0, 15))), pauseSince(at(23, 30))),
              then(to(at(0, 45)), stopSince(at(23, 30)))),
         90 * minute, 0, false, QStringLiteral("Stopped: away too long. 1h 30m was written down.")},
        {"stop at 00:15, away since before the session began",
         then(then(split, to(at(0, 15))), stopSince(at(21, 0))), 0, 0, false,
         QStringLiteral("Under a minute, so nothing was recorded.")},
        {"take it off at 00:15, away since 23:30",
         then(then(split, to(at(0, 15))), takeOffSince(at(23, 30))), 90 * minute, 0, true,
         QStringLiteral("Took 45m of idle time off the timer.")},
        {"take it off after the split, reported before it for 23:30 to 23:45",
         [to, at, split](AppModel& m, VirtualTime& t) {
             // This report is made before the split and names Tuesday's row, which is no longer
             // current when it is answered. It still counts, as both rows are one session: Tuesday
             // keeps 120 - 15 = 105 minutes and Wednesday its 15.
             to(at(23, 50))(m, t);
             const IdleReport before{
                 .began = at(23, 30), .seconds = 15 * 60, .entryId = m.tracker()->current()->id};
             split(m, t);
             to(at(0, 15))(m, t);
             run(m.discardIdleTime(before));
         },
         105 * minute, 15 * minute, true, QStringLiteral("Took 15m of idle time off the timer.")},
        // Said of the session as a whole, every day of it.
        {"stop at 00:30, away since 00:05", then(then(split, to(at(0, 30))), stopSince(at(0, 5))),
         120 * minute, 5 * minute, false,
         QStringLiteral("Stopped: away too long. 2h 5m was written down.")},
        {"stop at 00:00:30, away since 23:30, before the midnight pass",
         then(to(at(0, 0, 30)), stopSince(at(23, 30))), 90 * minute, 0, false,
         QStringLiteral("Stopped: away too long. 1h 30m was written down.")},
        // The half minute after midnight is a day of the session, kept whatever its length.
        {"a plain stop at 00:00:30, before the midnight pass",
         then(to(at(0, 0, 30)), [](AppModel& m, VirtualTime&) { run(m.stop()); }), 120 * minute, 30,
         false, QStringLiteral("Logged 2h to Design.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto time = std::make_shared<VirtualTime>(localTime(2026, 3, 3, 22));
        Computer desk{time};
        auto m = desk.makeModel();
        addProjects(*m, {kDesignJob});
        m->tracker()->start(kDesignJob, QString(), QString());

        row.act(*m, *time);

        double tuesday = 0;
        double wednesday = 0;
        // Adds each row to the day it starts on. The conditional chooses which of the two sums to
        // add to, and an open row counts up to the clock's present time.
        for (const TimeEntry& entry : m->store()->recentEntries(100)) {
            (entry.startedAt < midnight ? tuesday : wednesday) += entry.duration(time->now());
            // Every day's hours are on that day.
            if (entry.startedAt < midnight) {
                // A row of Tuesday has to be closed, and no later than midnight, also when the
                // midnight pass had not run before the answer.
                EXPECT_TRUE(entry.endedAt && *entry.endedAt <= midnight);
            }
        }
        EXPECT_EQ(tuesday, row.tuesday);
        EXPECT_EQ(wednesday, row.wednesday);
        // A paused session still counts as tracked, so the pause rows expect true here.
        EXPECT_EQ(m->tracker()->isTracking(), row.open);
        ASSERT_TRUE(m->status());
        EXPECT_EQ(m->status()->text, row.status);
    }
}

// Away from 23:00 on Tuesday to 09:00 on Thursday: Wednesday was paused throughout and holds
// no row, whatever the answer and whether the midnight passes came round meanwhile; a Stop
// after the pause still counts Tuesday as the session's.
TEST_F(IdleAcrossMidnightTest, AnAnswerAcrossTwoMidnightsWritesNoDayOfNothing) {
    const auto on = [](int day, int hour) { return localTime(2026, 3, day, hour, 0); };
    // The last one pauses for idleness and then uses the ordinary stop, so its message is "Logged"
    // and not "Stopped: away too long".
    enum class Answer { pause, stop, takeOff, pauseThenStop };
    const struct {
        const char* what;
        Answer answer;
        QString status;
        bool open;
    } rows[] = {
        {"pause", Answer::pause,
         QStringLiteral("Paused: nothing touched for 34h. Press resume when you are back."), true},
        {"stop", Answer::stop, QStringLiteral("Stopped: away too long. 1h was written down."),
         false},
        {"take it off", Answer::takeOff, QStringLiteral("Took 34h of idle time off the timer."),
         true},
        {"pause, then Stop", Answer::pauseThenStop, QStringLiteral("Logged 1h to Design."), false},
    };
    // Without the passes, the session is still one row from Tuesday when the answer comes on
    // Thursday. With them, it has already been split twice. Both must end with the same rows,
    // hours and message.
    for (const bool passes : {false, true})
        for (const auto& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.what << (passes ? ", passes made" : ""));
            auto time = std::make_shared<VirtualTime>(on(3, 22));
            Computer desk{time};
            auto m = desk.makeModel();
            addProjects(*m, {kDesignJob});
            m->tracker()->start(kDesignJob, QString(), QString());
            if (passes)
                for (const int day : {4, 5}) {
                    // Moves to one minute past midnight on the 4th and then on the 5th, so each
                    // pass finds a single midnight to split at.
                    time->advance(localTime(2026, 3, day, 0, 1) - time->now());
                    run(m->splitAtMidnightIfNeeded());
                }
            // Thursday 09:00, 35 hours after the start. Away since 23:00 on Tuesday makes 34 of
            // them idle and leaves one hour of work.
            time->advance(on(5, 9) - time->now());
            const Instant away = on(3, 23);
            switch (row.answer) {
            case Answer::pause:
                run(m->pauseForIdle(away));
                break;
            case Answer::stop:
                run(m->stopForIdle(away));
                break;
            case Answer::takeOff:
                // The current row is Thursday's if the passes were made and Tuesday's if not, and
                // the 34 hours have to come off correctly from either.
                run(m->discardIdleTime({.began = away,
                                        .seconds = 34 * kAnHour,
                                        .entryId = m->tracker()->current()->id}));
                break;
            case Answer::pauseThenStop:
                run(m->pauseForIdle(away));
                // An hour spent paused, which the stop must not add to the one hour logged.
                time->advance(kAnHour);
                run(m->stop());
                break;
            }

            ASSERT_TRUE(m->status());
            EXPECT_EQ(m->status()->text, row.status);
            EXPECT_EQ(m->tracker()->isTracking(), row.open);
            QList<int> days; // of March
            double worked = 0;
            for (const TimeEntry& entry : m->store()->recentEntries(100)) {
                // Turns the start into a local date, so that a row just after midnight counts for
                // the new day.
                days << QDateTime::fromSecsSinceEpoch(qint64(entry.startedAt)).date().day();
                worked += entry.duration(time->now());
            }
            // Newest first. An open session has a row on Thursday besides Tuesday's, a stopped one
            // has Tuesday's alone, and the 4th is in neither list.
            EXPECT_EQ(days, row.open ? QList<int>({5, 3}) : QList<int>({3}));
            // The hour from 22:00 to 23:00 on Tuesday is all there is, so an open row on Thursday
            // has to count as 0.
            EXPECT_EQ(worked, kAnHour);
            // historyDays holds starts of days, so noon on the 4th is first taken back to its
            // midnight. The paused day must be missing here as well as among the rows.
            EXPECT_FALSE(m->historyDays().contains(Calendar::current().startOfDay(on(4, 12))));
        }
}

} // namespace
