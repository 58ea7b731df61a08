// The rule: the seconds written down equal the seconds worked, whatever midnight, a restart or
// an idle answer did to the session on the way, and every sentence counts what was written.
// Under a minute is the session as a whole: a day cut off at midnight is never dropped for
// its own length.
#include "SessionDesk.h"
#include "common/Printers.h"

#include <gmock/gmock.h>

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

using namespace vok;
using namespace vok::testing;

namespace {
namespace wholesession {

constexpr double kMinute = 60;

// Tuesday 3 March 2026 and its night, in Amsterdam.
Instant tuesdayAt(int hour, int minute, double second = 0) {
    return localTime(2026, 3, 3, hour, minute, second);
}
Instant wednesdayAt(int hour, int minute, double second = 0) {
    return localTime(2026, 3, 4, hour, minute, second);
}
// Not a constant: the tests' time zone is set once the program runs.
Instant midnight() {
    return localTime(2026, 3, 4);
}

// The issue's own nights, each with and without a restart between the split and the answer.
TEST(WholeSessionTest, AwayBeforeTheSplitAndAnsweredAfterARestartCountsWhatWasWritten) {
    const struct {
        const char* what;
        Answer how;
        double tuesday;   // worked seconds written down for Tuesday
        double wednesday; // and for Wednesday, up to the answer
        bool open;
        QString said;
    } rows[] = {
        {"stop", Answer::idleStop, 90 * kMinute, 0, false, stoppedAway(90 * kMinute)},
        {"pause", Answer::idlePause, 90 * kMinute, 0, true, pausedAway(45 * kMinute)},
        {"take it off", Answer::takeOff, 90 * kMinute, 0, true, tookOff(45 * kMinute)},
    };
    for (const bool restarted : {false, true})
        for (const auto& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.what << (restarted ? ", restarted" : ""));
            // From 22:00, away from 23:30, split at 00:01, restarted at 00:10, answered at 00:15.
            Desk desk(tuesdayAt(22, 0));
            desk.model->tracker()->start(kFacade, {}, {});
            desk.to(wednesdayAt(0, 1));
            desk.pass();
            desk.to(wednesdayAt(0, 10));
            if (restarted)
                desk.restart();
            desk.to(wednesdayAt(0, 15));

            answer(desk, row.how, tuesdayAt(23, 30));

            EXPECT_EQ(desk.said(), row.said);
            EXPECT_DOUBLE_EQ(desk.written(-1e18, midnight()), row.tuesday);
            EXPECT_DOUBLE_EQ(desk.written(midnight()), row.wednesday);
            EXPECT_EQ(desk.model->tracker()->isTracking(), row.open);
            EXPECT_TRUE(desk.eachDayOnItsDay());
        }
}

TEST(WholeSessionTest, AStopInTheFirstMinuteAfterMidnightKeepsEveryPartOfTheSession) {
    const struct {
        const char* what;
        Instant start;
        Instant stop;
        double tuesday;
        double wednesday;
        QString said;
    } rows[] = {
        {"23:59:30 to 00:00:45", tuesdayAt(23, 59, 30), wednesdayAt(0, 0, 45), 30, 45, logged(75)},
        {"22:00 to 00:00:30", tuesdayAt(22, 0), wednesdayAt(0, 0, 30), 7200, 30, logged(7230)},
        {"23:59:40 to 00:00:10, under a minute as a whole", tuesdayAt(23, 59, 40),
         wednesdayAt(0, 0, 10), 0, 0, kNothingRecorded},
    };
    // The split made by the stop itself, by the panel shown at 00:00:05, or by a restart then.
    for (const char* split : {"by the stop", "by the panel", "by a restart"})
        for (const auto& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.what << ", split " << split);
            Desk desk(row.start);
            desk.model->tracker()->start(kFacade, {}, {});
            desk.to(wednesdayAt(0, 0, 5));
            if (split == std::string_view("by the panel"))
                desk.pass();
            else if (split == std::string_view("by a restart"))
                desk.restart();
            desk.to(row.stop);

            run(desk.model->stop());

            EXPECT_EQ(desk.said(), row.said);
            EXPECT_DOUBLE_EQ(desk.written(-1e18, midnight()), row.tuesday);
            EXPECT_DOUBLE_EQ(desk.written(midnight()), row.wednesday);
            EXPECT_FALSE(desk.model->tracker()->isTracking());
            EXPECT_TRUE(desk.eachDayOnItsDay());
        }
}

// Every answer at every moment of the first minute after midnight, against what was worked.
// Each case has a night of its own, one desk for them all.
TEST(WholeSessionTest, EveryAnswerInTheFirstMinuteWritesWhatWasWorkedAndSaysSo) {
    enum class Split { none, byThePanel, byARestart };
    // Seconds before (negative) or after the night's midnight.
    const struct {
        double start;
        double away;
    } sessions[] = {{-7200, -5}, {-30, -5}, {-30, 5}};
    Desk desk(tuesdayAt(21, 0));
    int night = 0;
    for (const Split split : {Split::none, Split::byThePanel, Split::byARestart})
        for (const Answer how :
             {Answer::stop, Answer::idleStop, Answer::idlePause, Answer::takeOff})
            for (const double at : {10, 30, 59})
                for (const auto& session : sessions) {
                    if (how == Answer::stop && session.away > 0)
                        continue; // a plain stop has no away time
                    const Instant midnight = Calendar::current().instant(
                        QDate(2026, 3, 4).addDays(night++), QTime(0, 0));
                    const Instant start = midnight + session.start;
                    const Instant away = midnight + session.away;
                    SCOPED_TRACE(::testing::Message()
                                 << "split " << int(split) << ", answer " << int(how) << ", from "
                                 << session.start << " s, away " << session.away << " s, at " << at
                                 << " s");
                    desk.to(start);
                    desk.model->tracker()->start(kFacade, {}, {});
                    desk.to(midnight + 5);
                    if (split == Split::byThePanel)
                        desk.quickPass();
                    else if (split == Split::byARestart)
                        desk.restart(true);
                    desk.to(midnight + at);

                    desk.model->setStatus(std::nullopt);
                    answer(desk, how, away);
                    const QString said = desk.said();
                    // The midnight pass a minute later, so every day is on its day.
                    desk.to(midnight + 60);
                    desk.quickPass();

                    std::vector<Span> worked{{start, how == Answer::stop ? midnight + at : away}};
                    if (how == Answer::takeOff)
                        worked.push_back({midnight + at, desk.time->now()});
                    const bool ends = how == Answer::stop || how == Answer::idleStop;
                    const bool kept = !ends || lengthOf(worked) >= TimeEntry::minimumRecorded;
                    const QString expected[] = {
                        kept ? logged(lengthOf(worked)) : kNothingRecorded,
                        kept ? stoppedAway(lengthOf(worked)) : kNothingRecorded,
                        pausedAway(session.start > session.away ? at - session.start
                                                                : at - session.away),
                        tookOff(at - session.away)};
                    EXPECT_EQ(said, expected[int(how)]);
                    const Instant dayBefore = midnight - 6 * 3600;
                    EXPECT_NEAR(desk.written(dayBefore, midnight),
                                kept ? lengthOf(worked, dayBefore, midnight) : 0, 1e-6);
                    EXPECT_NEAR(desk.written(midnight, midnight + 6 * 3600),
                                kept ? lengthOf(worked, midnight, midnight + 6 * 3600) : 0, 1e-6);
                    EXPECT_EQ(desk.model->tracker()->isTracking(), !ends);
                    EXPECT_TRUE(desk.eachDayOnItsDay());
                    if (!ends)
                        desk.model->tracker()->stop(); // the next night starts afresh
                }
    EXPECT_EQ(night, 3 * 3 * (2 + 3 * 3));
}

// Random days of work on virtual time: starts, pauses, midnight passes, restarts, idle answers
// and stops in any order, checked after every step against the time worked.
TEST(WholeSessionTest, RandomDaysWriteDownExactlyWhatWasWorked) {
    for (quint32 seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        QRandomGenerator random(seed);
        Desk desk(tuesdayAt(21, 0));
        double keptSoFar = 0;     // worked by the sessions ended and kept
        std::vector<Span> worked; // the open session's
        std::optional<Instant> tickingSince;
        std::optional<Instant> sessionStart;
        Instant lastInput = desk.time->now();
        QString history; // the steps so far, for the failure message

        const auto workedNow = [&] {
            double total = lengthOf(worked);
            if (tickingSince)
                total += desk.time->now() - *tickingSince;
            return total;
        };
        const auto closeAt = [&](Instant at) {
            worked.push_back({*tickingSince, at});
            tickingSince.reset();
        };
        const auto ended = [&](bool idle, const QString& said) {
            const double total = lengthOf(worked);
            const bool kept = total >= TimeEntry::minimumRecorded;
            if (kept)
                keptSoFar += total;
            EXPECT_EQ(said, !kept  ? kNothingRecorded
                            : idle ? stoppedAway(total)
                                   : logged(total))
                << history.toStdString();
            worked.clear();
            sessionStart.reset();
        };

        for (int step = 0; step < 50; ++step) {
            // Time moves on: seconds, minutes, hours, or to around the next midnight.
            const Instant now = desk.time->now();
            switch (random.bounded(4)) {
            case 0:
                desk.to(now + 1 + random.bounded(59));
                break;
            case 1:
                desk.to(now + 60 * (1 + random.bounded(30)));
                break;
            case 2:
                desk.to(now + 3600 * (1 + random.bounded(5)));
                break;
            default: {
                const Instant next = *Calendar::current().nextMidnight(now);
                desk.to(std::max(now + 1, next - 40 + random.bounded(110)));
            }
            }
            const Instant at = desk.time->now();
            // Away since some moment after the last thing the person did.
            const Instant awaySince = lastInput + random.bounded(1.0) * (at - lastInput);
            const int what = int(random.bounded(8));
            history += QStringLiteral("%1@%2 ").arg(what).arg(at - midnight());
            AppModel* model = desk.model.get();
            if (!sessionStart) {
                if (what < 5) {
                    run(model->start(kFacade));
                    sessionStart = at;
                    tickingSince = at;
                    lastInput = at;
                }
            } else if (what == 0 && tickingSince) { // Pause
                model->pauseSession();
                closeAt(at);
                lastInput = at;
            } else if (what == 0) { // Resume
                model->resumeSession();
                tickingSince = at;
                lastInput = at;
            } else if (what == 1) {
                desk.quickPass();
            } else if (what == 2) {
                desk.restart(true);
            } else if (what == 3) {
                run(model->stop());
                if (tickingSince)
                    closeAt(at);
                ended(false, desk.said());
                lastInput = at;
            } else if (what == 4) {
                run(model->stopForIdle(awaySince));
                if (tickingSince)
                    closeAt(awaySince);
                ended(true, desk.said());
                lastInput = at;
            } else if (what == 5 && tickingSince) {
                run(model->pauseForIdle(awaySince));
                closeAt(awaySince);
                EXPECT_EQ(desk.said(), pausedAway(at - awaySince)) << history.toStdString();
            } else if (what == 6 && tickingSince) {
                // Reported when the person came back; answered now or after a midnight pass.
                const IdleReport report{.began = awaySince,
                                        .seconds = at - awaySince,
                                        .entryId = model->tracker()->current()->id};
                if (random.bounded(2))
                    desk.quickPass();
                run(model->discardIdleTime(report));
                closeAt(awaySince);
                tickingSince = at;
                lastInput = at;
                EXPECT_EQ(desk.said(), tookOff(at - awaySince)) << history.toStdString();
            }
            ASSERT_NEAR(desk.written(), keptSoFar + workedNow(), 1e-6) << history.toStdString();
            ASSERT_TRUE(desk.eachDayOnItsDay()) << history.toStdString();
        }
    }
}

// What lies in the books before the session: an older session of this computer on the same
// work that ended paused, so that its last written day ends at its own midnight, and a row of
// another computer of the same name taken in from its archive, on the same work and also
// ending at a midnight. Returns the seconds they hold.
double writeEarlierRows(Desk& desk, Instant sessionStart, QRandomGenerator& random) {
    AppModel& model = *desk.model;
    const Calendar calendar = Calendar::current();
    const Instant olderDay = calendar.startOfDay(sessionStart) - 86400.0 * (2 + random.bounded(6));
    desk.to(olderDay + 22 * 3600);
    run(model.start(kFacade));
    desk.to(olderDay + 23 * 3600);
    model.pauseSession();
    desk.to(*calendar.nextMidnight(olderDay + 23 * 3600) + 60);
    desk.quickPass();
    run(model.stop());
    const Instant laptopDay = olderDay + 86400;
    const Instant laptopEnd = *calendar.nextMidnight(laptopDay + 21 * 3600);
    const TimeEntry laptop{.id = newUuidString(),
                           .machineName = model.tracker()->machineName(),
                           .startedAt = laptopDay + 21 * 3600,
                           .endedAt = laptopEnd,
                           .projectSerial = kFacade.serial,
                           .projectName = kFacade.name,
                           .clientName = kFacade.clientName,
                           .createdAt = laptopEnd,
                           .updatedAt = laptopEnd};
    model.store()->insertNew({laptop});
    return 3600 + (laptopEnd - laptop.startedAt);
}

// Sessions that cross one to three midnights, or pause over more than a fortnight, with pauses,
// idle answers, midnight passes and restarts anywhere, after rows that end at a midnight on the
// same work: after every step no finished row holds no time worked (a day paused throughout is
// not written), what is written equals what was worked, and so does the timer (the session's
// whole length); every sentence counts the session's own days alone.
TEST(WholeSessionTest, NoDayOfASplitSessionIsWrittenWithNothingWorked) {
    const auto emptyRows = [](const Desk& desk) {
        QStringList empty;
        for (const TimeEntry& entry : desk.model->store()->recentEntries(10000))
            if (entry.endedAt && entry.duration(desk.time->now()) <= 0)
                empty << QStringLiteral("%1 %2..%3")
                             .arg(entry.id)
                             .arg(entry.startedAt - midnight())
                             .arg(*entry.endedAt - midnight());
        return empty.join(u' ').toStdString();
    };
    for (quint32 seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        QRandomGenerator random(seed);
        const Instant sessionStart = tuesdayAt(20, 0) + random.bounded(4 * 3600);
        Desk desk(sessionStart - 10 * 86400);
        const double earlier = writeEarlierRows(desk, sessionStart, random);
        desk.to(sessionStart);
        std::vector<Span> worked;
        Instant tickingSince = desk.time->now();
        Instant lastInput = tickingSince;
        bool ticking = true;
        run(desk.model->start(kFacade));
        // Now and then paused at once, so that the session's first day holds nothing worked.
        if (random.bounded(3) == 0) {
            desk.model->pauseSession();
            ticking = false;
        }
        // Now and then paused over a fortnight, when it is paused.
        const bool fortnight = random.bounded(4) == 0;
        const int nights = 1 + int(random.bounded(3));
        Instant last = midnight() + 86400.0 * (nights - 1) + 3600 * (1 + random.bounded(20));
        QString history;

        const auto workedNow = [&] {
            return lengthOf(worked) + (ticking ? desk.time->now() - tickingSince : 0);
        };
        const auto timer = [&] { return desk.model->tracker()->wholeDuration(desk.time->now()); };
        while (desk.time->now() < last) {
            const Instant now = desk.time->now();
            switch (random.bounded(fortnight && !ticking ? 5 : 4)) {
            case 0:
                desk.to(now + 60 * (1 + random.bounded(90)));
                break;
            case 1:
                desk.to(now + 3600 * (1 + random.bounded(12)));
                break;
            case 2:
                desk.to(now + 86400 + random.bounded(7200));
                break;
            case 3: {
                const Instant next = *Calendar::current().nextMidnight(now);
                desk.to(std::max(now + 1, next - 40 + random.bounded(110)));
                break;
            }
            default: {
                const double away = 15 * 86400 + random.bounded(86400);
                desk.to(now + away);
                last += away;
            }
            }
            const Instant at = desk.time->now();
            const Instant awaySince = lastInput + random.bounded(1.0) * (at - lastInput);
            const int what = int(random.bounded(6));
            history += QStringLiteral("%1@%2 ").arg(what).arg(at - midnight());
            AppModel& model = *desk.model;
            if (what == 0 && ticking) {
                model.pauseSession();
                worked.push_back({tickingSince, at});
                ticking = false;
                lastInput = at;
            } else if (what == 0) {
                model.resumeSession();
                tickingSince = at;
                ticking = true;
                lastInput = at;
            } else if (what == 1) {
                desk.quickPass();
            } else if (what == 2) {
                desk.restart(random.bounded(2) == 0);
            } else if (what == 3 && ticking) {
                run(model.pauseForIdle(awaySince));
                worked.push_back({tickingSince, awaySince});
                ticking = false;
                EXPECT_EQ(desk.said(), pausedAway(at - awaySince)) << history.toStdString();
            } else if (what == 4 && ticking) {
                const IdleReport report{.began = awaySince,
                                        .seconds = at - awaySince,
                                        .entryId = model.tracker()->current()->id};
                if (random.bounded(2))
                    desk.quickPass();
                run(model.discardIdleTime(report));
                worked.push_back({tickingSince, awaySince});
                tickingSince = at;
                lastInput = at;
                EXPECT_EQ(desk.said(), tookOff(at - awaySince)) << history.toStdString();
            }
            ASSERT_EQ(emptyRows(desk), "") << history.toStdString();
            ASSERT_NEAR(desk.written() - earlier, workedNow(), 1e-3) << history.toStdString();
            ASSERT_NEAR(timer(), workedNow(), 1e-3) << history.toStdString();
            ASSERT_TRUE(desk.eachDayOnItsDay()) << history.toStdString();
        }
        // The end: a plain Stop, or Stop as the answer to a last away period.
        const Instant awaySince = lastInput + random.bounded(1.0) * (desk.time->now() - lastInput);
        const bool idle = random.bounded(2) && ticking;
        if (idle) {
            run(desk.model->stopForIdle(awaySince));
            worked.push_back({tickingSince, awaySince});
        } else {
            run(desk.model->stop());
            if (ticking)
                worked.push_back({tickingSince, desk.time->now()});
        }
        ticking = false;
        const double total = lengthOf(worked);
        const bool kept = total >= TimeEntry::minimumRecorded;
        EXPECT_EQ(desk.said(), !kept  ? kNothingRecorded
                               : idle ? stoppedAway(total)
                                      : logged(total))
            << history.toStdString();
        EXPECT_FALSE(desk.model->tracker()->isTracking());
        EXPECT_EQ(emptyRows(desk), "") << history.toStdString();
        EXPECT_NEAR(desk.written() - earlier, kept ? total : 0, 1e-3) << history.toStdString();
        EXPECT_TRUE(desk.eachDayOnItsDay()) << history.toStdString();
    }
}

} // namespace wholesession
} // namespace
