/*
 * Drives AppModel's history against a database and a clock that the tests move by hand, and checks
 * what the day, week and month views hold afterwards. A test writes sessions straight into the
 * store, runs a job such as showScope, showPeriod or refreshHistory to its end, and then reads the
 * resulting lists, day totals and status. The order matters, because the lists are compared after
 * such a job has loaded them. The later tests move and edit sessions, also with a store that fails
 * or refuses, and check that the status tells the user what happened.
 */
#include "Fixtures.h"
#include "ModelHarness.h"
#include "common/Printers.h"

#include "sync/TimesheetPeriod.h"

#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;

namespace {

using Kind = TimesheetPeriod::Kind;

// Any moment inside the period will do as `containing`: 15 January stands for the whole of
// January, and the period works out its own start from the calendar.
TimesheetPeriod periodOf(Kind kind, Instant containing) {
    return TimesheetPeriod(kind, containing, TimesheetPeriod::calendar());
}

// Keeps the order of the entries, so comparing the result with a QStringList checks the sorting as
// well as the contents.
QStringList idsOf(const QList<TimeEntry>& entries) {
    QStringList ids;
    for (const TimeEntry& entry : entries)
        ids.append(entry.id);
    return ids;
}

// Today is Wednesday 4 March 2026, 11:00 in Amsterdam.
class HistoryTest : public ModelTest {
protected:
    // Writes past the model, directly into its store, and hands the entry back so that a test can
    // look for its id later. The history lists are brought up to date by the show or refresh that
    // a test runs next.
    TimeEntry saved(TimeEntry entry) {
        model->store()->save(entry);
        return entry;
    }
};

// The week and the month are worked out from the shown day, Sunday 8 March: the week that began on
// Monday 2 March, and March. The day scope has no period of its own to work out, so the January
// set beforehand has to survive it.
TEST_F(HistoryTest, AScopeOfAWeekOrMonthShowsThePeriodHoldingTheShownDay) {
    struct Case {
        HistoryScope scope;
        TimesheetPeriod period;
    };
    // Does not hold the shown day, so a week or month scope that left the period alone would be
    // noticed.
    const TimesheetPeriod january = periodOf(Kind::month, localTime(2026, 1, 15));
    const Case cases[] = {
        // A Sunday ends its ISO week, whatever the locale's first weekday.
        {HistoryScope::week, periodOf(Kind::week, localTime(2026, 3, 2))},
        {HistoryScope::month, periodOf(Kind::month, localTime(2026, 3, 1))},
        {HistoryScope::day, january},
    };
    // Lies on the last day of its week: a week that began on Sunday would run from 8 March and
    // give another start than 2 March.
    const TimeEntry sunday = saved(sessionAt(localTime(2026, 3, 8, 9), localTime(2026, 3, 8, 10)));
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.scope).toStdString());
        // Puts the model back to the same state for each case. The emptied list matters: the
        // session found at the end must then have been loaded by showScope and cannot be left from
        // the case before.
        model->setHistoryScope(HistoryScope::day);
        model->setPeriod(january);
        model->setHistoryDay(localTime(2026, 3, 8));
        model->setHistoryEntries({});

        run(model->showScope(c.scope));
        EXPECT_EQ(model->historyScope(), c.scope);
        EXPECT_EQ(model->period(), c.period);
        // Compared on its own, so the check does not rest on what equality of two periods covers.
        EXPECT_EQ(model->period().start, c.period.start);
        EXPECT_EQ(idsOf(model->historyEntries()), QStringList{sunday.id});
    }
}

// The shown day stays if the new period holds it. Otherwise it becomes today when the period holds
// today, and failing that the first day of the period: from 10 March to April gives 1 April, from
// 12 February to March gives 4 March.
TEST_F(HistoryTest, ShowingAPeriodMovesTheShownDayIntoIt) {
    struct Case {
        const char* what;
        Instant shownDay;
        TimesheetPeriod period;
        Instant expectedDay;
    };
    // Midnight and not 11:00, because the day that showPeriod picks is the start of that day.
    const Instant today = localTime(2026, 3, 4);
    const Case cases[] = {
        {"next month from this one", localTime(2026, 3, 10),
         periodOf(Kind::month, localTime(2026, 4, 1)), localTime(2026, 4, 1)},
        {"this month from last month", localTime(2026, 2, 12),
         periodOf(Kind::month, localTime(2026, 3, 1)), today},
        {"this week from last month", localTime(2026, 2, 12),
         periodOf(Kind::week, localTime(2026, 3, 2)), today},
        {"a month already holding the day", localTime(2026, 3, 20),
         periodOf(Kind::month, localTime(2026, 3, 1)), localTime(2026, 3, 20)},
        {"a week ending on the day", localTime(2026, 3, 1),
         periodOf(Kind::week, localTime(2026, 2, 23)), localTime(2026, 3, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sessions of earlier cases stay in the store and the periods overlap, March being shown
        // twice. That is why the check below asks whether the list contains this session and does
        // not compare the whole list.
        const TimeEntry inPeriod = saved(sessionAt(c.period.start + 3600, c.period.start + 7200));
        model->setHistoryDay(c.shownDay);

        run(model->showPeriod(c.period));
        EXPECT_EQ(model->period(), c.period);
        EXPECT_EQ(model->historyDay(), c.expectedDay);
        EXPECT_TRUE(idsOf(model->periodEntries()).contains(inPeriod.id));
    }
}

// A session belongs to the period in which it starts, wherever it ends. The upper bound is the
// start of the next period, not the last whole second of this one.
TEST_F(HistoryTest, ThePeriodHoldsEverySessionBegunBeforeTheNextOneStarts) {
    // Sunday 31 May 2026 ends both week 22 and May.
    const Instant lastSecond = localTime(2026, 5, 31, 23, 59, 59);
    // Starts at midnight on Monday 25 May, the very first instant of the week, so the lower bound
    // has to be inclusive.
    const TimeEntry first = saved(sessionAt(localTime(2026, 5, 25), localTime(2026, 5, 25, 1)));
    // Runs until 00:01:59 on 1 June, yet belongs to May and to week 22 by its start.
    const TimeEntry atLastSecond = saved(sessionAt(lastSecond, lastSecond + 120));
    // An upper bound of 23:59:59 would lose this one, which starts half a second later.
    const TimeEntry withinLastSecond = saved(sessionAt(lastSecond + 0.5, lastSecond + 120));
    // Starts at exactly 00:00 on 1 June. It is in the store only to be absent from the lists
    // below.
    const TimeEntry next = saved(sessionAt(lastSecond + 1, lastSecond + 120));

    for (const Kind kind : {Kind::week, Kind::month}) {
        SCOPED_TRACE(TimesheetPeriod::rawValue(kind).toStdString());
        run(model->showPeriod(periodOf(kind, lastSecond)));
        // Newest start first, and `next` is missing for the week and the month alike.
        EXPECT_EQ(idsOf(model->periodEntries()),
                  (QStringList{withinLastSecond.id, atLastSecond.id, first.id}));
        const QList<AppModel::CalendarDay> days = model->calendarDays();
        ASSERT_FALSE(days.isEmpty());
        EXPECT_EQ(days.last().day, localTime(2026, 5, 31));
        // Both late sessions count in full on 31 May, 120 and 119.5 seconds, although nearly all
        // of that time falls after midnight.
        EXPECT_EQ(days.last().total, 120 + 119.5);
    }
    Q_UNUSED(next);
}

// Days without sessions are included with a total of 0, and the days follow the calendar and not
// steps of 24 hours.
TEST_F(HistoryTest, CalendarDaysGiveEveryDayOfThePeriodOldestFirst) {
    struct Case {
        TimesheetPeriod period;
        qsizetype count;
        Instant first;
        Instant last;
    };
    // The order of the rows matters. The week row puts its sessions on 4 March, which the March
    // row before it expects to be empty as its fourth day.
    const Case cases[] = {
        {periodOf(Kind::month, localTime(2028, 2, 10)), 29, localTime(2028, 2, 1),
         localTime(2028, 2, 29)},
        // Summer time begins on 29 March: that day is 23 hours long.
        {periodOf(Kind::month, localTime(2026, 3, 10)), 31, localTime(2026, 3, 1),
         localTime(2026, 3, 31)},
        {periodOf(Kind::month, localTime(2026, 10, 10)), 31, localTime(2026, 10, 1),
         localTime(2026, 10, 31)},
        {periodOf(Kind::week, localTime(2026, 3, 4)), 7, localTime(2026, 3, 2),
         localTime(2026, 3, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period.id().toStdString());
        // The third day of the period. Plain steps of 86400 seconds land on midnight here, because
        // none of these periods has a clock change in its first two days.
        const Instant busyDay = c.period.start + 2 * 86400;
        // This session lasts 3600 seconds and the next one 900, which together make the 4500
        // expected of days[2].
        saved(sessionAt(busyDay + 3600, busyDay + 7200));
        saved(sessionAt(busyDay + 9000, busyDay + 9900));
        run(model->showPeriod(c.period));

        const QList<AppModel::CalendarDay> days = model->calendarDays();
        // Asserted, so that the indexing below cannot run past the end of a list that is too
        // short.
        ASSERT_EQ(days.size(), c.count);
        EXPECT_EQ(days.first().day, c.first);
        EXPECT_EQ(days.last().day, c.last);
        for (qsizetype i = 1; i < days.size(); ++i) {
            // Stepping by 86400 seconds would fail here in March: 24 hours after midnight on the
            // 29th it is already 01:00 on the 30th, which is not the start of a day.
            EXPECT_EQ(days[i].day, Calendar::current().startOfDay(days[i].day));
            EXPECT_GT(days[i].day, days[i - 1].day);
        }
        EXPECT_EQ(days[2].total, 4500);
        EXPECT_EQ(days[3].total, 0);
    }
}

// An open session has no end, so its length is taken up to the tracker's clock and added to the
// day on which it started: from 9:00 to 11:00 makes two hours on Wednesday.
TEST_F(HistoryTest, ARunningSessionCountsUpToTheTrackersClockOnTheDayItBegan) {
    const TimeEntry monday = saved(sessionAt(localTime(2026, 3, 2, 9), localTime(2026, 3, 2, 10)));
    const TimeEntry running = saved(sessionAt(localTime(2026, 3, 4, 9), std::nullopt));
    // The open session was written straight to the store, so the tracker has to read it before it
    // can count it.
    model->tracker()->reload();
    run(model->showScope(HistoryScope::week));

    const QList<AppModel::CalendarDay> days = model->calendarDays();
    ASSERT_EQ(days.size(), 7);
    EXPECT_EQ(days[0].total, 3600);
    EXPECT_EQ(days[2].total, 2 * 3600);
    time->advance(600);
    // Brings the tracker up to the advanced clock. The period is not shown again: calendarDays has
    // to give the ten extra minutes on the next call by itself.
    model->tracker()->reload();
    EXPECT_EQ(model->calendarDays()[2].total, 2 * 3600 + 600);

    // Only days with sessions, newest first.
    const QList<AppModel::PeriodDay> withSessions = model->periodDays();
    ASSERT_EQ(withSessions.size(), 2);
    EXPECT_EQ(withSessions[0].day, localTime(2026, 3, 4));
    EXPECT_EQ(idsOf(withSessions[0].entries), QStringList{running.id});
    EXPECT_EQ(withSessions[1].day, localTime(2026, 3, 2));
    EXPECT_EQ(idsOf(withSessions[1].entries), QStringList{monday.id});
}

// What counts is a missing end. A paused session is still open, so it makes the period one with a
// running entry too.
TEST_F(HistoryTest, ThePeriodHasARunningEntryWhileOneIsOpenPausedOrNot) {
    struct Case {
        const char* what;
        std::optional<Instant> end;
        std::optional<Instant> pausedAt;
        bool running;
    };
    const Instant start = localTime(2026, 3, 4, 9);
    const Case cases[] = {
        {"finished", start + 3600, std::nullopt, false},
        {"running", std::nullopt, std::nullopt, true},
        {"paused", std::nullopt, start + 600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows are left open in two of the cases. Without this, the running one would still be
        // there when the paused one is judged.
        model->store()->eraseEverything();
        TimeEntry entry = sessionAt(start, c.end);
        entry.pausedAt = c.pausedAt;
        saved(entry);
        run(model->refreshHistory());
        EXPECT_EQ(model->periodHasRunningEntry(), c.running);
    }
}

// historyDays holds the start of each day that has a session, newest first, and a refresh reads it
// anew from the store.
TEST_F(HistoryTest, TheTrackedDaysFollowEveryChangeOfTheBooks) {
    saved(sessionAt(localTime(2026, 3, 2, 9), localTime(2026, 3, 2, 10)));
    run(model->refreshHistory());
    EXPECT_EQ(model->historyDays(), QList<Instant>{localTime(2026, 3, 2)});

    saved(sessionAt(localTime(2026, 3, 3, 9), localTime(2026, 3, 3, 10)));
    run(model->refreshHistory());
    EXPECT_EQ(model->historyDays(), (QList<Instant>{localTime(2026, 3, 3), localTime(2026, 3, 2)}));

    // Another connection to the same books, as another process would write them.
    EntryStore(model->store()->filePath())
        .save(sessionAt(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10)));
    run(model->refreshHistory());
    // The third day was written through a different EntryStore, so a refresh may not rely on
    // having seen the change made through the model's own store.
    EXPECT_EQ(model->historyDays().size(), 3);

    // An empty result is a valid answer and must replace the earlier days, unlike a failed read,
    // which keeps them.
    model->store()->eraseEverything();
    run(model->refreshHistory());
    EXPECT_TRUE(model->historyDays().isEmpty());
}

// When reading fails, the lists keep their last good contents, no change is signalled and the
// status carries the reason.
TEST_F(HistoryTest, AFailingStoreKeepsWhatWasShownAndSaysWhy) {
    const TimeEntry today = saved(sessionAt(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10)));
    run(model->refreshHistory());
    ASSERT_EQ(model->historyDays(), QList<Instant>{localTime(2026, 3, 4)});

    // Broken only after a successful refresh, so that there is something on screen to keep.
    breakTable(*model->store(), QStringLiteral("entries"));
    // Counting starts after the first load, so the signal from that load is not included and the
    // count has to stay 0.
    auto days = countSignal(*model, &AppModel::historyDaysChanged);
    // Nothing was tracked on 3 March. A read that succeeded would give an empty list, so finding
    // today's session below shows that the old list was kept.
    model->setHistoryDay(localTime(2026, 3, 3));
    run(model->showScope(HistoryScope::month));

    EXPECT_EQ(*days, 0);
    EXPECT_EQ(model->historyDays(), QList<Instant>{localTime(2026, 3, 4)});
    EXPECT_EQ(idsOf(model->historyEntries()), QStringList{today.id});
    EXPECT_EQ(idsOf(model->periodEntries()), QStringList{today.id});
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    // The name of the broken table has to reach the user, so the message must include the cause
    // and not just say that something failed.
    EXPECT_THAT(model->status()->text.toStdString(), ::testing::HasSubstr("entries"));
}

// A move writes the session and its project into the other books and takes it out of these. The
// moved session gets the machine name set for the target.
TEST_F(HistoryTest, AMovedSessionLeavesTheHistoryForTheOtherBooks) {
    const Administration studio{.id = QStringLiteral("studio-1"), .name = QStringLiteral("Studio")};
    // Settings are kept per administration id within the same defaults, so this name applies to
    // the studio books and not to the ones the model has open.
    AppSettings(studio.id, computer.defaults).setMachineName(QStringLiteral("Studio laptop"));
    const TimeEntry session =
        saved(sessionAt(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 9, 45)));
    // Loads the session into the lists first, so that finding them empty later means the move took
    // it out.
    run(model->refreshHistory());

    run(model->moveSession(session, studio));
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::success);
    EXPECT_EQ(model->status()->text, QStringLiteral("Moved 45m to Studio."));
    EXPECT_TRUE(model->historyEntries().isEmpty());
    EXPECT_TRUE(model->periodEntries().isEmpty());
    EXPECT_EQ(model->store()->storedEntry(session.id), std::nullopt);

    // Opens the target's database itself, so the checks see what was really written there.
    EntryStore target(model->databasePath(studio.id));
    ASSERT_TRUE(target.entry(session.id));
    EXPECT_EQ(target.entry(session.id)->machineName, QStringLiteral("Studio laptop"));
    // The session refers to its project by serial, which would lead nowhere in the target if the
    // project had not come along.
    EXPECT_TRUE(target.project(session.projectSerial));
}

// A correction that takes a session off the day or period History shows says where it went;
// one that keeps it there says nothing.
TEST_F(HistoryTest, ASessionEditedOntoADayTheListDoesNotShowSaysWhereItWent) {
    struct Case {
        const char* what;
        HistoryScope scope;
        Instant newStart;
        const char* status; // none when empty
    };
    // The shown day is 4 March, so the week runs from 2 to 8 March and the month is March. A
    // status is expected just for the rows whose new start lies outside the scope in use.
    const Case cases[] = {
        {"later the same day", HistoryScope::day, localTime(2026, 3, 4, 14), ""},
        {"the next day", HistoryScope::day, localTime(2026, 3, 5, 9),
         "Moved to Thursday, March 5."},
        {"another day of the week", HistoryScope::week, localTime(2026, 3, 6, 9), ""},
        {"the week before", HistoryScope::week, localTime(2026, 2, 27, 9),
         "Moved to Friday, February 27."},
        {"another day of the month", HistoryScope::month, localTime(2026, 3, 20, 9), ""},
        {"the month after", HistoryScope::month, localTime(2026, 4, 1, 9),
         "Moved to Wednesday, April 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TimeEntry opened =
            saved(sessionAt(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 9, 45)));
        model->setHistoryDay(localTime(2026, 3, 4));
        run(model->showScope(c.scope));
        // Clears what earlier steps may have said, so that a status found below comes from saving
        // the edit.
        model->setStatus(std::nullopt);
        TimeEntry edited = opened;
        edited.startedAt = c.newStart;
        // Keeps the length at 45 minutes, so that the day is what changes and the end stays after
        // the start.
        edited.endedAt = c.newStart + 2700;
        // An empty result means the edit was saved; otherwise it would hold the reason.
        EXPECT_EQ(run(model->saveEditedSession(opened, edited)), std::nullopt);
        if (*c.status) {
            ASSERT_TRUE(model->status());
            EXPECT_EQ(model->status()->kind, StatusMessage::Kind::info);
            EXPECT_EQ(model->status()->text, QString::fromUtf8(c.status));
        } else {
            EXPECT_EQ(model->status(), std::nullopt);
        }
        // The edited copy has the same id, so this removes it wherever it was moved to, and the
        // next case starts with its own session alone.
        model->store()->purge(opened.id);
    }
}

// A refused move leaves the session in its own books, both when the session itself is the obstacle
// and when the target is.
TEST_F(HistoryTest, ASessionThatCannotMoveStaysAndTheFailureIsSaid) {
    struct Case {
        const char* what;
        std::optional<Instant> end;
        QString targetId;
        std::string text;
    };
    const Case cases[] = {
        {"still running", std::nullopt, QStringLiteral("studio-1"),
         "A session that is still running cannot move. Stop it first."},
        {"books that cannot be opened", localTime(2026, 3, 4, 10), QStringLiteral("a/b"), "a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TimeEntry session = saved(sessionAt(localTime(2026, 3, 4, 9), c.end));
        run(model->moveSession(session, {.id = c.targetId, .name = QStringLiteral("Studio")}));
        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
        // A substring is enough: for books that do not open, the test asks only that the message
        // names their id.
        EXPECT_THAT(model->status()->text.toStdString(), ::testing::HasSubstr(c.text));
        EXPECT_TRUE(model->store()->entry(session.id));
    }
}

// Whatever stops an edited session from being saved, the editor and the status say the same
// reason, never an empty one.
TEST_F(HistoryTest, AnEditThatSavesNothingSaysWhyInTheStatusAndToTheEditorAlike) {
    const Administration studio{.id = QStringLiteral("studio-1"), .name = QStringLiteral("Studio")};
    const Administration broken{.id = QStringLiteral("a/b"), .name = QStringLiteral("Broken")};
    // Makes the target refuse while the session's own books still accept writes, so the failure
    // can come only from the move.
    const auto refuseStudio = [&] { refuseWrites(*model->entryStore(studio)); };
    const struct {
        const char* what;
        // Runs after the session was stored and before the edit is saved, as something that
        // happens while the editor is open. It may be empty, so the loop tests it before calling.
        std::function<void(const TimeEntry&)> meanwhile;
        bool later; // the edit moves the start after the end
        // With no value, the edit is saved in the session's own books.
        std::optional<Administration> movingTo;
        std::string reason;
    } cases[] = {
        {"deleted meanwhile", [&](const TimeEntry& s) { run(model->deleteEntries({s})); }, false,
         std::nullopt, "This session was deleted in the meantime, so nothing was saved."},
        {"a start after the end", {}, true, std::nullopt, "The end time is before the start."},
        {"its own books refuse", [&](const TimeEntry&) { refuseWrites(*model->store()); }, false,
         std::nullopt, "Could not save the session: database or disk is full."},
        {"moved to books that refuse it", [&](const TimeEntry&) { refuseStudio(); }, false, studio,
         "Could not move the session: database or disk is full."},
        {"moved to books that do not open", {}, false, broken, "Could not open Broken. ("},
    };
    // Goes up by two per case, giving 8:00 to 9:00, 10:00 to 11:00 and so on, so that sessions
    // left by earlier cases do not overlap the new one.
    int hour = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model->setStatus(std::nullopt);
        const TimeEntry stored =
            saved(sessionAt(localTime(2026, 3, 3, hour), localTime(2026, 3, 3, hour + 1)));
        hour += 2;
        if (c.meanwhile)
            c.meanwhile(stored);
        TimeEntry edited = stored;
        // Changes something in every case, so there is an edit to lose even where the times stay
        // as they were.
        edited.note = QStringLiteral("Sections");
        if (c.later)
            edited.startedAt = *stored.endedAt + 600;

        const std::optional<QString> reason =
            run(model->saveEditedSession(stored, edited, c.movingTo));

        ASSERT_TRUE(reason);
        // Only the beginning is compared, because the reason for books that do not open goes on
        // between brackets with a detail that the row leaves out.
        EXPECT_THAT(reason->toStdString(), ::testing::StartsWith(c.reason));
        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
        EXPECT_EQ(model->status()->text, *reason);
        // Lifts the refusal on both stores, whichever one the case used. Otherwise the next case
        // could not even store its session.
        allowWrites(*model->store());
        allowWrites(*model->entryStore(studio));
    }
}

} // namespace
