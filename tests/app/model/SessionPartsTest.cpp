// The days split off a session at midnight are its own and no other row's: the timer (the
// session's whole length), every stop and every idle answer count exactly them, whatever lies
// before the session in the books, however long it was paused, and across restarts.
#include "SessionDesk.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

using namespace vok;
using namespace vok::testing;

namespace {
namespace sessionparts {

// From Monday 2 March 2026, in the tests' time zone.
Instant marchAt(int day, int hour, int minute = 0, double second = 0) {
    return localTime(2026, 3, day, hour, minute, second);
}

// What lies in the books before the session.
enum class Before { nothing, session, discarded, otherComputer };

// Monday 22:00 to 23:00 worked, paused over midnight, then stopped or discarded on Tuesday
// morning: only Monday's hour is written. Or a row of another computer of the same name on the
// same work, taken in from its archive: Monday 22:00 to midnight.
double writeBefore(Desk& desk, Before before) {
    AppModel& model = *desk.model;
    if (before == Before::otherComputer) {
        const TimeEntry laptop{.id = newUuidString(),
                               .machineName = model.tracker()->machineName(),
                               .startedAt = marchAt(2, 22),
                               .endedAt = marchAt(3, 0),
                               .projectSerial = kFacade.serial,
                               .projectName = kFacade.name,
                               .clientName = kFacade.clientName,
                               .createdAt = marchAt(3, 0),
                               .updatedAt = marchAt(3, 0)};
        model.store()->insertNew({laptop});
        return 2 * 3600;
    }
    if (before == Before::nothing)
        return 0;
    desk.to(marchAt(2, 22));
    run(model.start(kFacade));
    desk.to(marchAt(2, 23));
    model.pauseSession();
    desk.to(marchAt(3, 0, 1));
    desk.pass();
    desk.to(marchAt(3, 9));
    if (before == Before::session)
        run(model.stop());
    else
        run(model.cancelRecording());
    return 3600;
}

TEST(SessionPartsTest, TheTimerAndEverySentenceCountTheSessionsOwnDays) {
    const struct {
        const char* what;
        Before before;
        double first; // worked before the pause that starts at Wednesday 23:30
        int nights;   // paused over so many midnights
        bool restart; // the program quits and starts again while the session is paused
        bool undone;  // deleted in History while paused, and brought back by Undo
        double last;  // worked from 08:00 on the morning after the last night
    } rows[] = {
        {"A then B", Before::session, 0, 1, false, false, 1800},
        {"A then B, restarted while paused", Before::session, 0, 1, true, false, 1800},
        {"another computer's row", Before::otherComputer, 0, 1, false, false, 1800},
        {"a discarded session before", Before::discarded, 0, 1, false, false, 1800},
        {"paused over 14 days", Before::nothing, 3600, 16, false, false, 30},
        {"paused over 14 days, restarted", Before::nothing, 3600, 16, true, false, 30},
        {"paused over 14 days after A", Before::session, 3600, 16, true, false, 30},
        {"paused over 14 days, deleted and undone", Before::session, 3600, 16, false, true, 30},
    };
    for (const Answer how : {Answer::stop, Answer::idleStop, Answer::takeOff})
        for (const auto& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.what << ", answer " << int(how));
            Desk desk(marchAt(2, 12));
            const double before = writeBefore(desk, row.before);
            const Instant start = marchAt(4, 23, 30) - row.first;
            desk.to(start);
            run(desk.model->start(kFacade));
            desk.to(marchAt(4, 23, 30));
            desk.model->pauseSession();
            for (int night = 1; night <= row.nights; ++night) {
                desk.to(marchAt(4 + night, 0, 1));
                desk.pass();
            }
            if (row.restart) {
                desk.to(marchAt(4 + row.nights, 3));
                desk.restart();
            }
            if (row.undone) {
                run(desk.model->deleteEntries({*desk.model->tracker()->current()}));
                run(desk.model->undoDeletion());
                ASSERT_TRUE(desk.model->tracker()->isPaused());
            }
            const Instant resumed = marchAt(4 + row.nights, 8);
            desk.to(resumed);
            EXPECT_DOUBLE_EQ(desk.model->tracker()->wholeDuration(resumed), row.first);
            desk.model->resumeSession();
            desk.to(resumed + row.last);
            EXPECT_DOUBLE_EQ(desk.model->tracker()->wholeDuration(desk.time->now()),
                             row.first + row.last);

            // Away for the second half of the last stretch.
            answer(desk, how, resumed + row.last / 2);

            const double kept = row.first + row.last / (how == Answer::stop ? 1 : 2);
            const QString said[] = {logged(kept), stoppedAway(kept), {}, tookOff(row.last / 2)};
            EXPECT_EQ(desk.said(), said[int(how)]);
            EXPECT_DOUBLE_EQ(desk.written(start), kept);
            EXPECT_DOUBLE_EQ(desk.written(-1e18, start), before);
            if (how == Answer::takeOff) {
                EXPECT_DOUBLE_EQ(desk.model->tracker()->wholeDuration(desk.time->now()), kept);
            }
            EXPECT_TRUE(desk.eachDayOnItsDay());
        }
}

// Books of the previous version, opened while a session runs that was paused over whole days:
// the days its splits wrote are its own, so the timer and the stop count all it worked. Lives
// of the session at random and the two of a report: worked on the first evening, paused over
// whole days or working a while on some, the books opened by this version on any day after
// the first, and stopped after a short last stretch.
TEST(SessionPartsTest, BooksOfThePreviousVersionKeepTheDaysOfTheRunningSession) {
    struct Life {
        std::vector<double> worked; // from 21:30 on Monday 2 March, then from 08:00 each day
        int opened;                 // the day the books are opened by this version, at 07:00
        double last;                // worked from 08:00 on the last day, then stopped
    };
    std::vector<Life> lives{
        {{2 * 3600, 0}, 2, 40},      // 2h 0m 40s said to be under a minute
        {{3600, 0, 3600}, 3, 40},    // 2h 0m 40s said to be 1h
        {{0, 0, 1800, 0}, 4, 30},    // the first evening paused at once
        {{1800, 0, 0, 0, 0}, 2, 20}, // opened in the middle of the pause
        {{1800, 900, 600}, 3, 50},   // no day paused whole
        {{0, 0}, 1, 30},             // nothing worked but the last seconds
    };
    std::mt19937 random(63);
    const auto pick = [&](int below) { return int(random() % unsigned(below)); };
    for (int n = 0; n < 14; ++n) {
        Life life;
        const int days = 1 + pick(6);
        for (int day = 0; day < days; ++day)
            life.worked.push_back(pick(3) == 0 ? 0 : 60.0 + pick(day == 0 ? 7000 : 20000));
        life.opened = 1 + pick(days);
        life.last = 1 + pick(4000);
        lives.push_back(life);
    }

    for (const Life& life : lives) {
        std::ostringstream trace;
        for (const double worked : life.worked)
            trace << worked << " ";
        trace << "opened on day " << life.opened << ", last " << life.last;
        SCOPED_TRACE(trace.str());
        const int lastDay = int(life.worked.size());
        Desk desk(marchAt(2, 12));
        const Instant start = marchAt(2, 21, 30);
        desk.to(start);
        run(desk.model->start(kFacade));
        double total = 0;
        for (int day = 0; day <= lastDay; ++day) {
            if (day > 0) {
                desk.to(marchAt(2 + day, 0, 1));
                desk.pass();
            }
            if (day == life.opened) {
                desk.to(marchAt(2 + day, 7));
                desk.restartAfter([](const QString& books) {
                    SQLiteDatabase db(books);
                    db.execute(QStringLiteral("DROP TABLE session_parts;\n"
                                              "PRAGMA user_version = 9;"));
                });
                ASSERT_TRUE(desk.model->tracker()->isPaused());
                EXPECT_DOUBLE_EQ(desk.model->tracker()->wholeDuration(desk.time->now()), total);
            }
            const Instant from = day == 0 ? start : marchAt(2 + day, 8);
            const double worked = day == lastDay ? life.last : life.worked[std::size_t(day)];
            if (day > 0) {
                desk.to(from);
                desk.model->resumeSession();
            }
            desk.to(from + worked);
            total += worked;
            if (day < lastDay)
                desk.model->pauseSession();
        }
        EXPECT_DOUBLE_EQ(desk.model->tracker()->wholeDuration(desk.time->now()), total);
        run(desk.model->stop());

        EXPECT_EQ(desk.said(), total < 60 ? kNothingRecorded : logged(total));
        EXPECT_DOUBLE_EQ(desk.written(), total < 60 ? 0 : total);
        EXPECT_TRUE(desk.eachDayOnItsDay());
    }
}

} // namespace sessionparts
} // namespace
