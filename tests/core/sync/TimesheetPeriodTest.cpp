/*
 * Builds periods from a kind, an instant and a calendar, then checks the id, filing year, bounds,
 * title and neighbours read back from them. These reads take a calendar again, so the tests make
 * one per zone with isoIn and turn local dates into instants with at. Expected values are written
 * out by hand, many of them around year ends and clock changes. File names are checked in both
 * directions, from period to name and from name to period.
 */
#include "common/StudioTestSupport.h"

#include "sync/Timesheet.h"
#include "sync/TimesheetPeriod.h"

#include <gtest/gtest.h>

using namespace vok;
using namespace vok::studiotest;
using Kind = TimesheetPeriod::Kind;

namespace {

const QLocale usEnglish(QLocale::English, QLocale::UnitedStates);

// One row of the year-end table: day is a date inside the period, and firstDay and lastDay are its
// bounds, both included. filingYear is kept apart from day's own year because a week can be filed
// under the neighbouring one.
struct PeriodCase {
    Kind kind;
    QDate day;
    const char* id;
    int filingYear;
    QDate firstDay;
    QDate lastDay;
};

} // namespace

TEST(TimesheetPeriod, IdsStartsEndsAndFilingYearsAroundYearEnds) {
    const QTimeZone zone = amsterdam();
    const Calendar calendar = isoIn(zone);
    // An ISO week belongs to the year that holds its Thursday. 31 December 2025 shares a week with
    // Thursday 1 January 2026, hence 2026-W01, while 3 January 2021 is the Sunday after Thursday
    // 31 December 2020, hence 2020-W53. The year 812 shows that ids pad the year to four digits.
    const PeriodCase cases[] = {
        {Kind::week, QDate(2025, 1, 1), "2025-W01", 2025, QDate(2024, 12, 30), QDate(2025, 1, 5)},
        {Kind::week, QDate(2020, 12, 31), "2020-W53", 2020, QDate(2020, 12, 28), QDate(2021, 1, 3)},
        {Kind::week, QDate(2021, 1, 3), "2020-W53", 2020, QDate(2020, 12, 28), QDate(2021, 1, 3)},
        {Kind::week, QDate(2025, 12, 31), "2026-W01", 2026, QDate(2025, 12, 29), QDate(2026, 1, 4)},
        {Kind::week, QDate(2025, 12, 28), "2025-W52", 2025, QDate(2025, 12, 22),
         QDate(2025, 12, 28)},
        {Kind::month, QDate(2025, 1, 17), "2025-01", 2025, QDate(2025, 1, 1), QDate(2025, 1, 31)},
        {Kind::month, QDate(2024, 2, 10), "2024-02", 2024, QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {Kind::month, QDate(2025, 12, 31), "2025-12", 2025, QDate(2025, 12, 1),
         QDate(2025, 12, 31)},
        {Kind::year, QDate(2025, 12, 30), "2025", 2025, QDate(2025, 1, 1), QDate(2025, 12, 31)},
        {Kind::year, QDate(812, 3, 3), "0812", 812, QDate(812, 1, 1), QDate(812, 12, 31)},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.id);
        // Three in the afternoon, so start equals midnight of firstDay only if the constructor
        // moves back to the beginning of the period.
        const TimesheetPeriod period(c.kind, at(zone, c.day.year(), c.day.month(), c.day.day(), 15),
                                     calendar);
        EXPECT_EQ(period.id(calendar), QString::fromLatin1(c.id));
        EXPECT_EQ(period.year(calendar), c.filingYear);
        EXPECT_EQ(period.start, at(zone, c.firstDay.year(), c.firstDay.month(), c.firstDay.day()));
        EXPECT_EQ(period.end(calendar),
                  at(zone, c.lastDay.year(), c.lastDay.month(), c.lastDay.day(), 23, 59, 59));
        EXPECT_EQ(Timesheet::periodOfFileNamed(Timesheet::fileName(period, calendar), calendar),
                  period);
    }
}

TEST(TimesheetPeriod, TitlesFollowTheLocale) {
    const QTimeZone zone = amsterdam();
    const Calendar calendar = isoIn(zone);
    const auto week = [&](int y, int m, int d) {
        return TimesheetPeriod(Kind::week, at(zone, y, m, d, 12), calendar);
    };
    // The week number in a title is unpadded, unlike the W01 of the id, and the date range names
    // no year even where the week spans two.
    EXPECT_EQ(week(2025, 1, 1).title(usEnglish, calendar),
              QStringLiteral("Week 1 \u00B7 December 30 \u2013 January 5"));
    EXPECT_EQ(week(2025, 1, 27).title(usEnglish, calendar),
              QStringLiteral("Week 5 \u00B7 January 27 \u2013 February 2"));
    EXPECT_EQ(week(2021, 1, 1).title(usEnglish, calendar),
              QStringLiteral("Week 53 \u00B7 December 28 \u2013 January 3"));
    // Only the dates follow the locale; the word Week stays English.
    EXPECT_EQ(week(2025, 1, 27).title(QLocale(QLocale::Dutch, QLocale::Netherlands), calendar),
              QStringLiteral("Week 5 \u00B7 27 januari \u2013 2 februari"));

    const TimesheetPeriod january(Kind::month, at(zone, 2025, 1, 9), calendar);
    EXPECT_EQ(january.title(usEnglish, calendar), QStringLiteral("January 2025"));
    EXPECT_EQ(january.title(QLocale(QLocale::German, QLocale::Germany), calendar),
              QStringLiteral("Januar 2025"));
    EXPECT_EQ(
        TimesheetPeriod(Kind::year, at(zone, 2025, 5, 1), calendar).title(usEnglish, calendar),
        QStringLiteral("2025"));
}

TEST(TimesheetPeriod, WeeksWithAClockChangeAreAnHourShorterOrLonger) {
    const QTimeZone zone = amsterdam();
    const Calendar calendar = isoIn(zone);
    const TimesheetPeriod spring(Kind::week, at(zone, 2025, 3, 30, 12), calendar);
    EXPECT_EQ(spring.id(calendar), QStringLiteral("2025-W13"));
    // One second is added because end is the last second inside the period. Seven days make 168
    // hours; clocks go forward on 30 March 2025, leaving 167, and back on 26 October, giving 169.
    EXPECT_EQ(spring.end(calendar) + 1 - spring.start, 167 * 3600.0);
    const TimesheetPeriod autumn(Kind::week, at(zone, 2025, 10, 26, 12), calendar);
    EXPECT_EQ(autumn.end(calendar) + 1 - autumn.start, 169 * 3600.0);
    // Steps must follow the calendar: 168 hours after Monday 24 March 00:00 would be 01:00 on 31
    // March.
    EXPECT_EQ(spring.offset(1, calendar).start, at(zone, 2025, 3, 31));

    // A zone whose clocks skip midnight: the week starts at the first moment of the Monday.
    const QTimeZone santiago("America/Santiago");
    const Calendar chile = isoIn(santiago);
    const TimesheetPeriod gap(Kind::week, at(santiago, 2024, 9, 10, 12), chile);
    EXPECT_EQ(gap.id(chile), QStringLiteral("2024-W37"));
    EXPECT_EQ(chile.date(gap.start), QDate(2024, 9, 9));
}

TEST(TimesheetPeriod, ContainmentIncludesBothEndsOnly) {
    const QTimeZone zone = amsterdam();
    const Calendar calendar = isoIn(zone);
    const TimesheetPeriod period(Kind::month, at(zone, 2025, 3, 10), calendar);
    const Instant end = period.end(calendar);
    EXPECT_TRUE(period.contains(period.start, calendar));
    EXPECT_TRUE(period.contains(end, calendar));
    EXPECT_FALSE(period.contains(period.start - 1, calendar));
    EXPECT_FALSE(period.contains(end + 0.5, calendar));

    // isCurrent is given neither an instant nor a calendar, so the period is built from
    // Clock::now() and the class's own calendar() to match what it is compared with.
    const ScopedClock clock(at(zone, 2025, 3, 31, 23, 59, 59));
    EXPECT_EQ(TimesheetPeriod(Kind::month, Clock::now(), TimesheetPeriod::calendar()).isCurrent(),
              true);
}

TEST(TimesheetPeriod, OffsetsStepByTheKindsUnit) {
    const QTimeZone zone = amsterdam();
    const Calendar calendar = isoIn(zone);
    // 2020 has 53 ISO weeks, so one step forward enters 2021 and 52 steps back still land on week
    // 1 of 2020.
    const TimesheetPeriod w53(Kind::week, at(zone, 2020, 12, 30), calendar);
    EXPECT_EQ(w53.offset(1, calendar).id(calendar), QStringLiteral("2021-W01"));
    EXPECT_EQ(w53.offset(-52, calendar).id(calendar), QStringLiteral("2020-W01"));
    EXPECT_EQ(w53.offset(0, calendar), w53);
    // Made on the 31st, a day February lacks; one step on must still give February and not run
    // over into March.
    const TimesheetPeriod january(Kind::month, at(zone, 2025, 1, 31), calendar);
    EXPECT_EQ(january.offset(-1, calendar).id(calendar), QStringLiteral("2024-12"));
    EXPECT_EQ(january.offset(1, calendar).id(calendar), QStringLiteral("2025-02"));
    EXPECT_EQ(TimesheetPeriod(Kind::year, at(zone, 2025, 6, 1), calendar)
                  .offset(-3, calendar)
                  .id(calendar),
              QStringLiteral("2022"));
}

TEST(TimesheetPeriod, IsComputedInTheZoneAskedNotTheZoneItWasMadeIn) {
    const Calendar amsterdamCalendar = isoIn(amsterdam());
    const Calendar utc = isoIn(QTimeZone::utc());
    // Monday 6 January 2025 00:00 in Amsterdam is still Sunday in UTC.
    const TimesheetPeriod week(Kind::week, at(amsterdam(), 2025, 1, 8), amsterdamCalendar);
    EXPECT_EQ(week.id(amsterdamCalendar), QStringLiteral("2025-W02"));
    // The start is a fixed instant, 5 January 23:00 in UTC, and the id is worked out in the
    // calendar passed in. To get the same id back, pass the calendar the period was built with.
    EXPECT_EQ(week.id(utc), QStringLiteral("2025-W01"));
    // The end lies seven days after that start, less one second; it is not moved to the end of a
    // UTC week.
    EXPECT_EQ(week.end(utc), at(QTimeZone::utc(), 2025, 1, 12, 22, 59, 59));
}

TEST(TimesheetPeriod, FileNamesBackToPeriods) {
    const QTimeZone zone = amsterdam();
    const Calendar calendar = isoIn(zone);
    const TimesheetPeriod week5(Kind::week, at(zone, 2025, 1, 29), calendar);
    const TimesheetPeriod january(Kind::month, at(zone, 2025, 1, 29), calendar);
    const TimesheetPeriod march(Kind::month, at(zone, 2025, 3, 29), calendar);
    const TimesheetPeriod year(Kind::year, at(zone, 2025, 3, 29), calendar);
    // Parsing is lenient about a missing .csv, missing padding and extra dashes, but W and .csv
    // must match in case. Months 0 and 13, the year 0 and a number too large for an int give no
    // period, as does a third part such as Jan. A lone 25 is refused, although 25-03 is read as
    // March of the year 25.
    const struct {
        const char* name;
        std::optional<TimesheetPeriod> period;
    } cases[] = {
        {"2025-W05.csv", week5},
        {"2025-W05", week5},
        {"2025-W5.csv", week5},
        {"2025-01.csv", january},
        {"2025-3.csv", march},
        {"2025--03.csv", march},
        {"-2025-03-.csv", march},
        {"2025.csv", year},
        {"+202.csv", TimesheetPeriod(Kind::year, at(zone, 202, 6, 15), calendar)},
        {"25-03.csv", TimesheetPeriod(Kind::month, at(zone, 25, 3, 15), calendar)},
        {"2026-W01.csv", TimesheetPeriod(Kind::week, at(zone, 2025, 12, 29), calendar)},
        {"2020-W53.csv", TimesheetPeriod(Kind::week, at(zone, 2020, 12, 28), calendar)},
        {"2025-13.csv", std::nullopt},
        {"2025-00.csv", std::nullopt},
        {"25.csv", std::nullopt},
        {"2025-W05-Jan.csv", std::nullopt},
        {"2025-w05.csv", std::nullopt},
        {"2025-W05.CSV", std::nullopt},
        {"2025-Wx.csv", std::nullopt},
        {"2025-W.csv", std::nullopt},
        {"notes.csv", std::nullopt},
        {"0000.csv", std::nullopt},
        {"2025-99999999999.csv", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimesheetPeriod::fromFileName(QString::fromLatin1(c.name), calendar), c.period);
    }
}

TEST(TimesheetPeriod, KindsAndTheirNames) {
    EXPECT_EQ(TimesheetPeriod::kindFromRawValue(u"week"), Kind::week);
    EXPECT_EQ(TimesheetPeriod::kindFromRawValue(u"year"), Kind::year);
    EXPECT_EQ(TimesheetPeriod::kindFromRawValue(u"Month"), std::nullopt);
    EXPECT_EQ(TimesheetPeriod::label(Kind::month), QStringLiteral("Month"));
    EXPECT_EQ(TimesheetPeriod::folderName(Kind::week), QStringLiteral("weeks"));
    EXPECT_EQ(TimesheetPeriod::uploadedKinds.size(), 2u);

    const Calendar calendar = isoIn(amsterdam());
    const TimesheetPeriod a(Kind::week, at(amsterdam(), 2025, 1, 1), calendar);
    // a starts on 30 December 2024, so b is December 2024, not January 2025: the two differ in
    // start as well as in kind.
    const TimesheetPeriod b(Kind::month, a.start, calendar);
    EXPECT_NE(a, TimesheetPeriod(Kind::week, a.start, calendar).offset(1, calendar));
    EXPECT_NE(qHash(a), qHash(TimesheetPeriod(Kind::month, a.start, calendar)));
    EXPECT_NE(a, b);
}
