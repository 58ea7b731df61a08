/*
 * Checks which week and month timesheets AutoUpload picks and which sessions it sends. Sessions
 * and noted changes are turned into the periods they start in, merged without duplicates and
 * listed latest first, with the current week and month included. Instants are built and read back
 * in one fixed time zone, so the expected dates do not depend on the machine.
 */
#include "SyncPassSupport.h"
#include "common/Records.h"

#include "sync/AutoUpload.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace vok;
using vok::test::session;
using Kind = TimesheetPeriod::Kind;

namespace {

const QTimeZone kZone("Europe/Amsterdam");
// Built from kZone, so it has to stay below it: globals in one file are initialised in the order
// they are written.
const Calendar kCalendar = Calendar::iso8601(kZone);

// The default of noon keeps a moment well inside its day; tests that are about a day's edge pass
// the hour themselves.
Instant at(int y, int m, int d, int h = 12, int mi = 0) {
    return Instant(QDateTime(QDate(y, m, d), QTime(h, mi), kZone).toSecsSinceEpoch());
}

// The start must be read in kZone: Amsterdam's midnight on 13 May 2024 is 22:00 UTC on 12 May,
// which would print as the day before.
QStringList described(const QList<TimesheetPeriod>& periods) {
    QStringList texts;
    for (const TimesheetPeriod& period : periods)
        texts << TimesheetPeriod::rawValue(period.kind) + u' ' +
                     QDateTime::fromSecsSinceEpoch(qint64(period.start), kZone)
                         .date()
                         .toString(Qt::ISODate);
    return texts;
}

TEST(AutoUploadTest, WithoutSessionsTheCurrentWeekAndMonthComeLatestFirst) {
    // The later start comes first, so on 2 October the month leads the week that began on 30
    // September. On 1 April both start on the same day and the week goes first.
    const struct {
        Instant now;
        QStringList expected;
    } cases[] = {
        {at(2024, 5, 15), {"week 2024-05-13", "month 2024-05-01"}},
        {at(2024, 10, 2), {"month 2024-10-01", "week 2024-09-30"}},
        {at(2024, 4, 1), {"week 2024-04-01", "month 2024-04-01"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(described(AutoUpload::periods({}, c.now, kCalendar)), c.expected);
}

TEST(AutoUploadTest, SessionsNameTheWeekAndMonthTheyStartedIn) {
    const QList<TimeEntry> sessions{
        session({.startedAt = at(2024, 5, 1), .endedAt = at(2024, 5, 1, 13)}),
        // Same week and month again.
        session({.startedAt = at(2024, 5, 2), .endedAt = at(2024, 5, 2, 13)}),
        // Sunday into Monday.
        session({.startedAt = at(2024, 4, 21, 23, 30), .endedAt = at(2024, 4, 22, 1)}),
        // Deleted still counts.
        session({.startedAt = at(2024, 3, 5),
                 .endedAt = at(2024, 3, 5, 13),
                 .deletedAt = at(2024, 3, 6)}),
    };
    // Still running, so it adds neither its week nor January to the expected list.
    const TimeEntry open = session({.startedAt = at(2024, 1, 10)});
    QList<TimeEntry> all = sessions;
    all << open;
    // The session from Sunday 21 April into Monday counts for the week of 15 April, where it
    // started; the week of 22 April does not appear.
    EXPECT_EQ(
        described(AutoUpload::periods(all, at(2024, 5, 15), kCalendar)),
        (QStringList{"week 2024-05-13", "month 2024-05-01", "week 2024-04-29", "week 2024-04-15",
                     "month 2024-04-01", "week 2024-03-04", "month 2024-03-01"}));
}

TEST(AutoUploadTest, NotedChangesNameTheWeekAndMonthOfEachStart) {
    const QList<TimeEntry> sessions{
        session({.startedAt = at(2024, 5, 2), .endedAt = at(2024, 5, 2, 13)})};
    // A session that left 31 December 2023 and one that left the same week as the session.
    EXPECT_EQ(described(AutoUpload::periods(sessions, {at(2023, 12, 31), at(2024, 5, 3)},
                                            at(2024, 5, 15), kCalendar)),
              (QStringList{"week 2024-05-13", "month 2024-05-01", "week 2024-04-29",
                           "week 2023-12-25", "month 2023-12-01"}));
}

TEST(AutoUploadTest, AllPeriodsCoverEveryTrackedDay) {
    EXPECT_TRUE(AutoUpload::allPeriods({}, kCalendar).isEmpty());
    // 30 April and 2 May share the week of 29 April but lie in different months, which makes three
    // periods. No current moment is passed in, so only the given days count.
    EXPECT_EQ(described(AutoUpload::allPeriods({at(2024, 4, 30, 0), at(2024, 5, 2, 0)}, kCalendar)),
              (QStringList{"month 2024-05-01", "week 2024-04-29", "month 2024-04-01"}));
}

TEST(AutoUploadTest, OnlyFinishedLiveSessionsAreSent) {
    TimeEntry open;
    EXPECT_FALSE(AutoUpload::shouldSend(open));
    EXPECT_FALSE(AutoUpload::shouldSend(session({.startedAt = 1, .endedAt = 2, .deletedAt = 3})));
    TimeEntry sent = session({.startedAt = 1, .endedAt = 2});
    EXPECT_TRUE(AutoUpload::shouldSend(sent));
    // An earlier upload does not rule a session out; it may be sent again.
    sent.uploadedAt = 5;
    EXPECT_TRUE(AutoUpload::shouldSend(sent));
}

} // namespace
