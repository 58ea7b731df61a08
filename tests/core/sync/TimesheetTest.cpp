/*
 * Checks the CSV text a Timesheet renders from a period, a person and a list of sessions, and the
 * path that text is filed under. Sessions are put in order of their start, then csv writes a
 * header, one row per session and a total line, with local times taken from the zone it is given.
 * The tests compare whole lines where they can, so a changed column, rounding or line ending shows
 * up here.
 */
#include "common/Records.h"
#include "common/StudioTestSupport.h"

#include "sync/Timesheet.h"

#include <gtest/gtest.h>

using namespace vok;
using namespace vok::studiotest;
using vok::test::session;

namespace {

// Splits rendered text into its lines. A final line feed leaves an empty last piece, which is
// checked and dropped, so the size is header plus rows plus total. Use it only for sheets without
// line feeds inside cells, since quotes are not looked at.
QStringList lines(const QString& text) {
    QStringList result = text.split(u'\n');
    EXPECT_EQ(result.last(), QString()) << "the text ends with one line feed";
    result.removeLast();
    return result;
}

const char* const kId1 = "11111111-1111-1111-1111-111111111111";
const char* const kId2 = "22222222-2222-2222-2222-222222222222";
const char* const kId3 = "33333333-3333-3333-3333-333333333333";

} // namespace

TEST(Timesheet, RendersRowsAndATotalLine) {
    const QTimeZone zone = amsterdam();
    const Calendar calendar = isoIn(zone);
    const TimesheetPeriod week(TimesheetPeriod::Kind::week, at(zone, 2025, 3, 5), calendar);
    // Given out of order: B first.
    const Timesheet sheet(week, QStringLiteral("Sam"),
                          {session({.id = kId2,
                                    .machineName = "Studio-Mac",
                                    .startedAt = at(zone, 2025, 3, 5, 13),
                                    .endedAt = at(zone, 2025, 3, 5, 13, 20),
                                    .projectSerial = "2025-014",
                                    .task = "Design"}),
                           session({.id = kId1,
                                    .machineName = "Studio-Mac",
                                    .startedAt = at(zone, 2025, 3, 5, 9),
                                    .endedAt = at(zone, 2025, 3, 5, 10, 30),
                                    .projectSerial = "2025-014",
                                    .task = "Design"})});
    const QStringList text = lines(sheet.csv(zone));
    // Header, two rows and the total; an assertion, because the lines are indexed below.
    ASSERT_EQ(text.size(), 4);
    EXPECT_EQ(text[0], Timesheet::columns().join(u','));
    // 09:00 to 10:30 is 5400 seconds, or 1.50 hours. The local columns use the zone passed to csv,
    // while the two timestamps near the end are in UTC, one hour behind Amsterdam in early March.
    EXPECT_EQ(text[1],
              QStringLiteral("11111111-1111-1111-1111-111111111111,2025-03-05,Wednesday,"
                             "09:00,10:30,1.50,5400,0,2025-014,Acme,Website,no,Design,,"
                             "Sam,Studio-Mac,2025-03-05T08:00:00Z,2025-03-05T09:30:00Z,no"));
    EXPECT_TRUE(text[2].startsWith(QLatin1String(kId2)));
    // 5400 + 1200 = 6600 seconds, and 6600 / 3600 = 1.833, written as 1.83. totalHours returns the
    // rounded figure too.
    EXPECT_EQ(text[3], QStringLiteral(",,,,TOTAL,1.83,6600,,,,,,,,Sam,,,,"));
    EXPECT_DOUBLE_EQ(sheet.totalHours(), 1.83);
    EXPECT_EQ(sheet.csv(zone), sheet.csv(zone));
    EXPECT_FALSE(sheet.csv(zone).contains(u'\r'));
}

TEST(Timesheet, TotalsComeFromSummedSecondsNotRoundedRows) {
    const QTimeZone zone = amsterdam();
    const Calendar calendar = isoIn(zone);
    const Instant t = at(zone, 2025, 3, 5, 9);
    const Timesheet sheet(TimesheetPeriod(TimesheetPeriod::Kind::month, t, calendar),
                          QStringLiteral("Sam"),
                          {session({.id = kId1, .startedAt = t, .endedAt = t + 20}),
                           session({.id = kId2, .startedAt = t + 100, .endedAt = t + 120}),
                           session({.id = kId3, .startedAt = t + 200, .endedAt = t + 220})});
    const QStringList text = lines(sheet.csv(zone));
    ASSERT_EQ(text.size(), 5);
    // 20 seconds are 0.0056 hours and round up to 0.01 in a row. Adding the three rounded rows
    // would give 0.03, but 60 seconds are 0.0167 hours, so the total must read 0.02.
    EXPECT_TRUE(text[1].contains(QLatin1String(",0.01,20,")));
    EXPECT_EQ(text[4], QStringLiteral(",,,,TOTAL,0.02,60,,,,,,,,Sam,,,,"));
}

TEST(Timesheet, EmptySheetHasHeaderAndTotal) {
    const Calendar calendar = isoIn(amsterdam());
    // The instant merely picks some week; the period leaves no trace in the text of an empty
    // sheet.
    const Timesheet sheet(TimesheetPeriod(TimesheetPeriod::Kind::week, 1.7e9, calendar),
                          QStringLiteral("Sam"), {});
    EXPECT_EQ(sheet.csv(amsterdam()), Timesheet::columns().join(u',') +
                                          QStringLiteral("\n,,,,TOTAL,0.00,0,,,,,,,,Sam,,,,\n"));
    EXPECT_EQ(sheet.totalHours(), 0);
}

TEST(Timesheet, EqualStartsKeepTheirOrderAndCellsAreQuotedButNotGuarded) {
    const QTimeZone zone = amsterdam();
    const Calendar calendar = isoIn(zone);
    const Instant t = at(zone, 2025, 3, 5, 9);
    const QString person = QStringLiteral("Lee, \"Sam\"\r\nJr");
    const Timesheet sheet(
        TimesheetPeriod(TimesheetPeriod::Kind::week, t, calendar), person,
        {session({.id = kId2, .startedAt = t, .endedAt = t + 600, .note = "=SUM(A1)"}),
         session({.id = kId1, .startedAt = t, .endedAt = t + 600, .note = "=A1,B1"})});
    // The second id sorts lower, yet the session given first stays first: equal starts are not
    // reordered by id.
    EXPECT_EQ(sheet.entries[0].id, QLatin1String(kId2));
    const QString text = sheet.csv(zone);
    const QString quoted = QStringLiteral("\"Lee, \"\"Sam\"\"\r\nJr\"");
    // Once in each of the two rows and once in the total line. Inner quotes are doubled and the CR
    // LF of the name is kept as it is, which is why this test searches the whole text instead of
    // using lines().
    EXPECT_EQ(text.count(quoted), 3);
    // A cell is quoted for its comma, not for its leading equals sign, and the note itself is
    // written unchanged.
    EXPECT_TRUE(text.contains(QLatin1String(",=SUM(A1),")));
    EXPECT_TRUE(text.contains(QLatin1String(",\"=A1,B1\",")));
    EXPECT_FALSE(text.contains(QLatin1String("'=")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(",,,,TOTAL,0.33,1200,,,,,,,,") + quoted +
                              QStringLiteral(",,,,\n")));
}

TEST(Timesheet, PlacesInTheStudioFolder) {
    const QTimeZone zone = amsterdam();
    const Calendar calendar = isoIn(zone);
    // Both periods are made from the same day but land in different year folders: the ISO week
    // counts as 2026, the month as 2025.
    const TimesheetPeriod w01(TimesheetPeriod::Kind::week, at(zone, 2025, 12, 30), calendar);
    const TimesheetPeriod december(TimesheetPeriod::Kind::month, at(zone, 2025, 12, 30), calendar);
    const QString hours = Timesheet::root(QStringLiteral("/srv/Studio"));
    EXPECT_EQ(hours, QStringLiteral("/srv/Studio/.vok/hours"));
    EXPECT_EQ(Timesheet::file(hours + QStringLiteral("/Sam-Lee"), w01, calendar),
              QStringLiteral("/srv/Studio/.vok/hours/Sam-Lee/2026/weeks/2026-W01.csv"));
    EXPECT_EQ(Timesheet::file(hours + QStringLiteral("/Sam-Lee"), december, calendar),
              QStringLiteral("/srv/Studio/.vok/hours/Sam-Lee/2025/months/2025-12.csv"));
    EXPECT_EQ(Timesheet::fileName(
                  TimesheetPeriod(TimesheetPeriod::Kind::week, at(zone, 2025, 1, 29), calendar),
                  calendar),
              QStringLiteral("2025-W05.csv"));
}
