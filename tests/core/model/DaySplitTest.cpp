/*
 * Checks how an open session that has run past midnight is cut in two. A split takes the session,
 * the current moment and a calendar, and gives nothing back when there is no cut to make;
 * otherwise it returns a closed part ending at midnight and an open part starting there. One call
 * cuts one midnight, so a session left open for days is handled by feeding the open part back in
 * until nothing comes back. Pauses are divided at the same boundary, so that the worked time of
 * the parts adds up to that of the whole. The last two tests take days on which the clock change
 * falls at midnight itself.
 */
#include "model/DaySplit.h"
#include "common/SessionMatcher.h"
#include "support/Uuid.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace vok {
namespace {

constexpr const char* kZone = "Europe/Amsterdam";

// Converts a wall clock time in the named zone to seconds since the epoch, so that expected values
// can be written as local times.
Instant at(const char* zone, int y, int mo, int d, int h, int mi, int s = 0) {
    return static_cast<Instant>(
        QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone(zone)).toSecsSinceEpoch());
}

// 2024-06-03 is a Monday.
Instant local(int d, int h, int mi, int s = 0) {
    return at(kZone, 2024, 6, d, h, mi, s);
}

class DaySplitTest : public testing::Test {
protected:
    // Midnight depends on the zone, so the calendar uses the same one as local(); with different
    // zones the expected cuts would shift by hours.
    const Calendar calendar = Calendar::gregorian(QTimeZone(kZone));

    static TimeEntry running(Instant startedAt) {
        TimeEntry entry;
        entry.id = QStringLiteral("0C5A1F3E-8A7B-4C2D-9E10-1234567890AB");
        entry.machineName = QStringLiteral("Studio iMac");
        entry.startedAt = startedAt;
        // Two minutes of finished pauses, which the split has to leave on the closed part. Tests
        // that want round durations set this to 0.
        entry.pausedSeconds = 120;
        entry.projectSerial = QStringLiteral("P24001");
        entry.projectName = QStringLiteral("Rebrand");
        entry.clientName = QStringLiteral("Acme");
        entry.note = QStringLiteral("Sketches");
        entry.task = QStringLiteral("Design");
        entry.createdAt = startedAt;
        entry.updatedAt = startedAt + 60;
        return entry;
    }
};

TEST_F(DaySplitTest, cutsARunningSessionAtMidnight) {
    TimeEntry entry = running(local(3, 22, 0));
    // Handed in at 23:00, before the cut. Closing the session changes it, so the expected closed
    // part below has no upload moment and carries the time of the split as its update moment.
    entry.uploadedAt = local(3, 23, 0);
    const Instant now = local(4, 0, 1);

    const auto parts = DaySplit::split(entry, now, calendar);
    ASSERT_TRUE(parts.has_value());

    TimeEntry closed = entry;
    closed.endedAt = local(4, 0, 0);
    closed.updatedAt = now;
    closed.uploadedAt.reset();
    // Compares the whole entry, so a field that the split changes without need fails here as well.
    EXPECT_EQ(parts->closed, closed);

    const TimeEntry& next = parts->next;
    EXPECT_TRUE(isUuid(next.id)) << next.id.toStdString();
    // The new id must already be in canonical form, so putting it through canonicalUuid changes
    // nothing.
    EXPECT_EQ(next.id, canonicalUuid(next.id));
    EXPECT_NE(next.id, entry.id);
    // The same work from midnight on: open, unpaused, not handed in, made now.
    EXPECT_THAT(next, test::isSession({.id = next.id,
                                       .machineName = entry.machineName,
                                       .startedAt = local(4, 0, 0),
                                       .endedAt = std::nullopt,
                                       .pausedAt = std::nullopt,
                                       .pausedSeconds = 0,
                                       .projectSerial = entry.projectSerial,
                                       .projectName = entry.projectName,
                                       .isInternal = entry.isInternal,
                                       .clientName = entry.clientName,
                                       .note = entry.note,
                                       .task = entry.task,
                                       .uploadedAt = std::nullopt,
                                       .createdAt = now,
                                       .updatedAt = now,
                                       .deletedAt = std::nullopt}));

    // Every split makes a fresh id.
    EXPECT_NE(DaySplit::split(entry, now, calendar)->next.id, next.id);
}

TEST_F(DaySplitTest, carriesInternalTimeOver) {
    TimeEntry entry = running(local(3, 23, 0));
    entry.isInternal = true;
    // Internal time has a name but no project serial; the cut must keep the flag and the name and
    // leave the serial empty.
    entry.projectSerial.clear();
    entry.projectName = QStringLiteral("Team meeting");
    const auto parts = DaySplit::split(entry, local(4, 1, 0), calendar);
    ASSERT_TRUE(parts.has_value());
    EXPECT_TRUE(parts->next.isInternal);
    EXPECT_EQ(parts->next.projectName, QStringLiteral("Team meeting"));
    EXPECT_EQ(parts->next.projectSerial, QString());
}

TEST_F(DaySplitTest, splitsOnlyOnceMidnightHasCome) {
    const TimeEntry entry = running(local(3, 22, 0));
    // The boundary is inclusive: at exactly 00:00:00 the session is cut, although the new part
    // then has no length yet. One second earlier there is no cut.
    EXPECT_TRUE(DaySplit::split(entry, local(4, 0, 0), calendar).has_value());
    EXPECT_FALSE(DaySplit::split(entry, local(3, 23, 59, 59), calendar).has_value());
    EXPECT_FALSE(DaySplit::split(entry, local(3, 22, 0), calendar).has_value());
}

TEST_F(DaySplitTest, sessionStartedAtMidnightRunsToTheFollowingOne) {
    const TimeEntry entry = running(local(4, 0, 0));
    // The next midnight lies strictly after the start. If the start itself counted, this session
    // would be cut into an empty part and an identical open one, and repeated splitting would not
    // end.
    EXPECT_EQ(DaySplit::nextMidnight(entry.startedAt, calendar), local(5, 0, 0));
    EXPECT_FALSE(DaySplit::split(entry, local(4, 23, 0), calendar).has_value());
    const auto parts = DaySplit::split(entry, local(5, 0, 0), calendar);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->closed.endedAt, local(5, 0, 0));
}

TEST_F(DaySplitTest, closedSessionsAreNeverSplit) {
    TimeEntry entry = running(local(3, 22, 0));
    entry.endedAt = local(4, 1, 0);
    EXPECT_FALSE(DaySplit::split(entry, local(4, 2, 0), calendar).has_value());
    // An end moment rules out a split however many midnights have passed, even though this session
    // did run from 22:00 to 01:00 across one.
    EXPECT_FALSE(DaySplit::split(entry, local(9, 2, 0), calendar).has_value());
}

TEST_F(DaySplitTest, cutsOneMidnightPerCall) {
    const TimeEntry entry = running(local(3, 21, 0)); // Monday
    const Instant now = local(5, 9, 0);               // Wednesday

    const auto first = DaySplit::split(entry, now, calendar);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->closed.endedAt, local(4, 0, 0));
    EXPECT_EQ(first->next.startedAt, local(4, 0, 0));

    // The open part of the first cut is the input of the second, which is how a caller catches up
    // after several days.
    const auto second = DaySplit::split(first->next, now, calendar);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->closed.id, first->next.id);
    EXPECT_EQ(second->closed.endedAt, local(5, 0, 0));
    // A full day of 24 hours: the 120 paused seconds stayed on Monday's part and the new part
    // started from 0, so they aren't subtracted twice.
    EXPECT_EQ(second->closed.duration(now), 24 * 3600);
    EXPECT_EQ(second->next.startedAt, local(5, 0, 0));

    // The remaining part starts on Wednesday at 00:00 and it is 09:00, so its next midnight has
    // yet to come and the loop ends.
    EXPECT_FALSE(DaySplit::split(second->next, now, calendar).has_value());
}

TEST_F(DaySplitTest, pauseBeforeMidnightIsCountedOnTheOldDay) {
    TimeEntry entry = running(local(3, 22, 0));
    entry.pausedAt = local(3, 23, 40);
    const Instant now = local(4, 0, 5);

    const auto parts = DaySplit::split(entry, now, calendar);
    ASSERT_TRUE(parts.has_value());
    // The pause began at 23:40, so 20 minutes of it fall before midnight and join the earlier 120
    // seconds: 1200 + 120 = 1320.
    EXPECT_EQ(parts->closed.pausedSeconds, 120 + 20 * 60);
    EXPECT_FALSE(parts->closed.pausedAt.has_value());
    // From 22:00 to midnight is 7200 seconds; less 1320 paused that leaves 5880, the same as 100
    // minutes of work minus the earlier 2.
    EXPECT_EQ(parts->closed.duration(now), 100 * 60 - 120);
    EXPECT_EQ(parts->next.startedAt, local(4, 0, 0));
    // The session is still paused, so the new part is paused from its first second and counts no
    // work until it is resumed.
    EXPECT_EQ(parts->next.pausedAt, local(4, 0, 0));
    EXPECT_EQ(parts->next.pausedSeconds, 0);
    EXPECT_EQ(parts->next.duration(now), 0);
}

TEST_F(DaySplitTest, pauseAfterMidnightKeepsTheWorkBeforeIt) {
    TimeEntry entry = running(local(3, 22, 0));
    entry.pausedSeconds = 0;
    entry.pausedAt = local(4, 0, 30);
    const Instant now = local(4, 1, 0);

    const auto parts = DaySplit::split(entry, now, calendar);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->closed.pausedSeconds, 0);
    EXPECT_FALSE(parts->closed.pausedAt.has_value());
    EXPECT_EQ(parts->closed.endedAt, local(4, 0, 0));
    // The half hour between midnight and the pause stays counted on the new day.
    EXPECT_EQ(parts->next.pausedAt, local(4, 0, 30));
    EXPECT_EQ(parts->next.duration(now), 30 * 60);
    // Two hours before midnight plus half an hour after it make 9000 seconds, which equals the
    // uncut session from 22:00 to its pause at 00:30.
    EXPECT_EQ(parts->closed.duration(now) + parts->next.duration(now), entry.duration(now));
}

TEST_F(DaySplitTest, pauseSpanningSeveralMidnightsIsShared) {
    TimeEntry entry = running(local(3, 21, 0));
    entry.pausedSeconds = 0;
    entry.pausedAt = local(4, 10, 0);
    const Instant now = local(5, 9, 0);

    const auto first = DaySplit::split(entry, now, calendar);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->closed.duration(now), 3 * 3600);
    // This pause starts after the first midnight, so the first cut passes it on untouched and the
    // second cut divides it.
    EXPECT_EQ(first->next.pausedAt, local(4, 10, 0));

    const auto second = DaySplit::split(first->next, now, calendar);
    ASSERT_TRUE(second.has_value());
    // Paused from 10:00 to midnight is 14 hours, which leaves 10 hours of work in that day of 24.
    EXPECT_EQ(second->closed.pausedSeconds, 14 * 3600);
    EXPECT_EQ(second->closed.duration(now), 10 * 3600);
    EXPECT_EQ(second->next.pausedAt, local(5, 0, 0));
    EXPECT_EQ(second->next.duration(now), 0);
    // 3 + 10 + 0 hours equals the 13 hours between 21:00 and the pause at 10:00 the next day.
    EXPECT_EQ(first->closed.duration(now) + second->closed.duration(now) +
                  second->next.duration(now),
              entry.duration(now));
}

TEST(DaySplitMidnight, skippedMidnightIsTheFirstMomentAfterTheGap) {
    // Sao Paulo went from 23:59:59 straight to 01:00 on 4 November 2018.
    const char* zone = "America/Sao_Paulo";
    const Calendar calendar = Calendar::gregorian(QTimeZone(zone));
    const Instant start = at(zone, 2018, 11, 3, 22, 0);
    // Written in UTC because 00:00 does not exist locally that night: 03:00 UTC is the moment the
    // clock shows 01:00.
    const Instant midnight = at("UTC", 2018, 11, 4, 3, 0);
    EXPECT_EQ(calendar.dateTime(midnight).time(), QTime(1, 0));
    EXPECT_EQ(DaySplit::nextMidnight(start, calendar), midnight);

    TimeEntry entry;
    entry.startedAt = start;
    const auto parts = DaySplit::split(entry, at(zone, 2018, 11, 4, 2, 0), calendar);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->closed.endedAt, midnight);
    // The part is closed, so its length comes from its own end and the moment passed in, here 0,
    // has no influence.
    EXPECT_EQ(parts->closed.duration(0), 2 * 3600);
    EXPECT_EQ(parts->next.startedAt, midnight);
}

TEST(DaySplitMidnight, repeatedMidnightCountsOnce) {
    // Havana set its clocks back from 01:00 to 00:00 on 3 November 2019.
    const char* zone = "America/Havana";
    const Calendar calendar = Calendar::gregorian(QTimeZone(zone));
    // 00:00 happens twice that night, at 04:00 and at 05:00 UTC. The first one is the day
    // boundary.
    const Instant first = at("UTC", 2019, 11, 3, 4, 0);
    EXPECT_EQ(DaySplit::nextMidnight(at("UTC", 2019, 11, 2, 16, 0), calendar), first);
    // Half an hour after the first midnight, the next one is a day later, not the repeat.
    const auto following = DaySplit::nextMidnight(first + 1800, calendar);
    // The start is 00:30 on the first pass. Searching for the next clock reading of 00:00 would
    // find the repeat half an hour later and cut the same date twice, so the date is checked as
    // well as the time.
    ASSERT_TRUE(following.has_value());
    EXPECT_EQ(calendar.date(*following), QDate(2019, 11, 4));
    EXPECT_EQ(calendar.time(*following), QTime(0, 0));
}

} // namespace
} // namespace vok
