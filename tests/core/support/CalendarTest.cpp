/*
 * Checks how Calendar maps moments, held as seconds since 1970 in UTC with a fraction, to local
 * days, weeks, months and clock times. Several tests walk a table: a UTC text becomes an Instant,
 * a calendar for the named zone does the work, and the result is compared, often as UTC text so
 * that a failure is readable. Many rows sit on days when clocks change, since a day there is not
 * 24 hours long or has no midnight, or two. The expected values depend on the time zone data that
 * Qt finds.
 */
#include "support/Calendar.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace vok {
namespace {

// A UTC moment written as text, for readable tables.
Instant utc(const char* text) {
    // The text names no zone, so Qt parses it as local time. Date and time are therefore taken out
    // and put together again as UTC, which keeps the machine's own offset out of the result.
    const QDateTime dt = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    return static_cast<Instant>(
        QDateTime(dt.date(), dt.time(), QTimeZone::utc()).toSecsSinceEpoch());
}

// Prints milliseconds too, so a result that is off by a fraction of a second doesn't compare as
// equal.
QString utcText(Instant t) {
    return utcDateTime(t).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

Calendar in(const char* zone) {
    const QTimeZone tz(zone);
    // An expectation and not an assertion, because a fatal assertion can't be used in a function
    // that returns a value.
    EXPECT_TRUE(tz.isValid()) << zone;
    return Calendar::gregorian(tz, Qt::Sunday);
}

} // namespace

TEST(Calendar, factoriesSetZoneAndWeekRules) {
    // ISO 8601 weeks begin on Monday, so this factory takes a zone and no weekday.
    const Calendar iso = Calendar::iso8601(QTimeZone("Europe/Amsterdam"));
    EXPECT_TRUE(iso.isIso8601);
    EXPECT_EQ(iso.firstWeekday, Qt::Monday);
    EXPECT_EQ(iso.timeZone.id(), QByteArray("Europe/Amsterdam"));
    const Calendar current = Calendar::current();
    EXPECT_FALSE(current.isIso8601);
    EXPECT_EQ(current.firstWeekday, Qt::Sunday); // the test program's locale is en_US
    EXPECT_EQ(current.timeZone, QTimeZone::systemTimeZone());
}

TEST(Calendar, startOfDayIsTheFirstMomentOfTheLocalDayEvenWhenMidnightIsSkipped) {
    struct Case {
        const char* zone;
        const char* moment;
        const char* expected;
    };
    // At 23:30 UTC Amsterdam, an hour ahead, is already at 00:30 on the 6th, so the day began at
    // 23:00 UTC. In New York 03:00 UTC is still 22:00 on the 4th, and that day began at 05:00 UTC.
    // In Apia 12:00 UTC is 02:00 on the 31st, which began at 10:00 UTC, right after the skipped
    // day.
    const Case cases[] = {
        {"UTC", "2024-03-05T10:00:00", "2024-03-05T00:00:00"},
        {"Europe/Amsterdam", "2024-03-05T10:00:00", "2024-03-04T23:00:00"},
        {"Europe/Amsterdam", "2024-03-05T23:30:00", "2024-03-05T23:00:00"},
        // Spring forward at 02:00 does not touch midnight.
        {"Europe/Amsterdam", "2024-03-31T10:00:00", "2024-03-30T23:00:00"},
        {"America/New_York", "2024-03-05T03:00:00", "2024-03-04T05:00:00"},
        // Clocks jumped from 00:00 to 01:00: the day starts at 01:00 local.
        {"America/Sao_Paulo", "2018-11-04T14:00:00", "2018-11-04T03:00:00"},
        {"Asia/Beirut", "2022-03-27T10:00:00", "2022-03-26T22:00:00"},
        {"America/Havana", "2024-03-10T17:00:00", "2024-03-10T05:00:00"},
        // Clocks fell back from 01:00 to 00:00: the first of the two midnights.
        {"America/Havana", "2024-11-03T17:00:00", "2024-11-03T04:00:00"},
        {"Pacific/Apia", "2011-12-30T12:00:00", "2011-12-30T10:00:00"},
    };
    // The added 0.75 seconds must vanish: a day starts on a whole second.
    for (const Case& c : cases)
        EXPECT_EQ(utcText(in(c.zone).startOfDay(utc(c.moment) + 0.75)), utcText(utc(c.expected)))
            << c.zone << " " << c.moment;
}

// Strictly later matters to a caller that steps from midnight to midnight: getting the same moment
// back would keep it in place forever.
TEST(Calendar, nextMidnightIsStrictlyLaterAndSkipsToTheEndOfAGap) {
    struct Case {
        const char* zone;
        const char* after;
        const char* expected;
    };
    // Adding 24 hours would miss several of these rows. Amsterdam's 27 October 2024 runs from
    // 22:00 UTC to 23:00 UTC the next evening, 25 hours. In São Paulo on 16 February 2019 the
    // clock reaches midnight at 02:00 UTC but falls back to 23:00, so the next day starts at 03:00
    // UTC.
    const Case cases[] = {
        {"UTC", "2024-03-05T10:00:00", "2024-03-06T00:00:00"},
        // Exactly at midnight: the next one, not the same.
        {"UTC", "2024-03-05T00:00:00", "2024-03-06T00:00:00"},
        {"Europe/Amsterdam", "2024-03-30T12:00:00", "2024-03-30T23:00:00"},
        {"Europe/Amsterdam", "2024-10-26T12:00:00", "2024-10-26T22:00:00"},
        {"Europe/Amsterdam", "2024-10-27T12:00:00", "2024-10-27T23:00:00"},
        {"America/Sao_Paulo", "2018-11-03T15:00:00", "2018-11-04T03:00:00"},
        {"America/Sao_Paulo", "2019-02-16T14:00:00", "2019-02-17T03:00:00"},
        {"Asia/Beirut", "2022-03-26T10:00:00", "2022-03-26T22:00:00"},
        {"America/Havana", "2024-03-09T17:00:00", "2024-03-10T05:00:00"},
        {"America/Havana", "2024-11-02T16:00:00", "2024-11-03T04:00:00"},
        // Between the two midnights of a repeated hour: the next day's.
        {"America/Havana", "2024-11-03T04:30:00", "2024-11-04T05:00:00"},
        // Samoa skipped 30 December 2011 entirely.
        {"Pacific/Apia", "2011-12-29T12:00:00", "2011-12-30T10:00:00"},
    };
    for (const Case& c : cases) {
        const auto next = in(c.zone).nextMidnight(utc(c.after));
        // Fatal, because the next line reads the optional and must not do so when it is empty.
        ASSERT_TRUE(next) << c.zone << " " << c.after;
        EXPECT_EQ(utcText(*next), utcText(utc(c.expected))) << c.zone << " " << c.after;
    }
    // One millisecond before midnight. Rounding the moment up to a whole second first would put it
    // on the next day and give a result a day late.
    const Instant sub = utc("2024-03-05T23:59:59") + 0.999;
    EXPECT_EQ(in("UTC").nextMidnight(sub), utc("2024-03-06T00:00:00"));
}

TEST(Calendar, wallTimesInGapsAndRepeatsResolveToTheirFirstMoment) {
    const Calendar amsterdam = in("Europe/Amsterdam");
    // 02:30 does not exist on 31 March 2024: the gap ends at 03:00 CEST.
    EXPECT_EQ(amsterdam.instant(QDate(2024, 3, 31), QTime(2, 30)), utc("2024-03-31T01:00:00"));
    // 02:30 happens twice on 27 October 2024: the first is still summer time.
    EXPECT_EQ(amsterdam.instant(QDate(2024, 10, 27), QTime(2, 30)), utc("2024-10-27T00:30:00"));
    // The 250 milliseconds become 0.25 seconds, a fraction that a double holds exactly, so plain
    // equality works.
    EXPECT_EQ(amsterdam.instant(QDate(2024, 3, 5), QTime(10, 0, 0, 250)),
              utc("2024-03-05T09:00:00") + 0.25);
    // Amsterdam is an hour ahead in winter: 23:30 UTC on the 5th is 00:30 on the 6th, so both the
    // date and the time change.
    EXPECT_EQ(amsterdam.date(utc("2024-03-05T23:30:00")), QDate(2024, 3, 6));
    EXPECT_EQ(amsterdam.time(utc("2024-03-05T23:30:00") + 0.5), QTime(0, 30, 0, 500));
    // The offset is in seconds, positive east of UTC: two hours of summer time are 7200.
    EXPECT_EQ(amsterdam.offsetFromUtc(utc("2024-07-01T00:00:00")), 7200);
    EXPECT_EQ(amsterdam.dateTime(utc("2024-07-01T00:00:00")).time(), QTime(2, 0));
}

TEST(Calendar, addingKeepsTheClockTimeAndClampsToTheMonthEnd) {
    struct Case {
        const char* zone;
        const char* from;
        // 'd' adds days and 'm' months. The loop below treats other letters as years.
        char unit;
        int count;
        const char* expected;
    };
    // 31 March less a month would be 31 February, so it is cut to the 29th in 2024 and the 28th in
    // 2023. 11:00 UTC on 30 March is 12:00 in Amsterdam, and 12:00 the next day is 10:00 UTC, 23
    // hours later. In the last row 02:30 becomes 03:30, or 01:30 UTC, whereas instant() above
    // answers a missing 02:30 with the end of the gap, 03:00.
    const Case cases[] = {
        {"UTC", "2024-03-31T15:30:00", 'm', -1, "2024-02-29T15:30:00"},
        {"UTC", "2023-03-31T15:30:00", 'm', -1, "2023-02-28T15:30:00"},
        {"UTC", "2024-01-31T08:00:00", 'm', 1, "2024-02-29T08:00:00"},
        {"UTC", "2024-03-31T15:30:00", 'm', -3, "2023-12-31T15:30:00"},
        {"UTC", "2024-08-31T15:30:00", 'm', -6, "2024-02-29T15:30:00"},
        {"UTC", "2024-02-29T12:00:00", 'y', 1, "2025-02-28T12:00:00"},
        {"UTC", "2024-02-29T12:00:00", 'y', -1, "2023-02-28T12:00:00"},
        {"UTC", "2024-03-31T15:30:00", 'd', -7, "2024-03-24T15:30:00"},
        // Across the spring change the wall time stays: one day is 23 hours long.
        {"Europe/Amsterdam", "2024-03-30T11:00:00", 'd', 1, "2024-03-31T10:00:00"},
        {"Europe/Amsterdam", "2024-04-06T10:00:00", 'd', -7, "2024-03-30T11:00:00"},
        {"Europe/Amsterdam", "2024-04-30T14:30:00", 'm', -1, "2024-03-30T15:30:00"},
        // 02:30 the next day falls into the gap: it moves on by the gap's hour.
        {"Europe/Amsterdam", "2024-03-30T01:30:00", 'd', 1, "2024-03-31T01:30:00"},
    };
    for (const Case& c : cases) {
        const Calendar calendar = in(c.zone);
        // An eighth of a second is exact in binary, so the fraction can be compared with == after
        // the sum.
        const Instant from = utc(c.from) + 0.125;
        const Instant result = c.unit == 'd'   ? calendar.addingDays(from, c.count)
                               : c.unit == 'm' ? calendar.addingMonths(from, c.count)
                                               : calendar.addingYears(from, c.count);
        EXPECT_EQ(utcText(result), utcText(utc(c.expected) + 0.125)) << c.from << " " << c.unit;
        // The text above stops at milliseconds. This also catches a smaller drift in the fraction.
        EXPECT_EQ(result - std::floor(result), 0.125) << "keeps the fraction";
    }
}

TEST(Calendar, startsOfWeekMonthAndYear) {
    const Calendar sundayFirst = in("Europe/Amsterdam");
    const Calendar iso = Calendar::iso8601(QTimeZone("Europe/Amsterdam"));
    const Instant wednesday = utc("2024-03-06T12:00:00") + 0.5;
    // 6 March 2024 is a Wednesday. Its week opens on Sunday the 3rd here and on Monday the 4th in
    // the ISO calendar, and local midnight is 23:00 UTC on the day before.
    EXPECT_EQ(sundayFirst.startOfWeek(wednesday), utc("2024-03-02T23:00:00"));
    EXPECT_EQ(iso.startOfWeek(wednesday), utc("2024-03-03T23:00:00"));
    // A Sunday opens its own week in one calendar and closes the previous one in the other.
    const Instant sunday = utc("2024-03-10T12:00:00");
    EXPECT_EQ(sundayFirst.startOfWeek(sunday), utc("2024-03-09T23:00:00"));
    EXPECT_EQ(iso.startOfWeek(sunday), utc("2024-03-03T23:00:00"));
    EXPECT_EQ(iso.startOfMonth(wednesday), utc("2024-02-29T23:00:00"));
    EXPECT_EQ(iso.startOfYear(wednesday), utc("2023-12-31T23:00:00"));
    // Summer time began on 4 November, so the 20th is at UTC-2 but the 1st was still at UTC-3. The
    // offset has to be that of the month's start, not that of the moment asked about.
    EXPECT_EQ(in("America/Sao_Paulo").startOfMonth(utc("2018-11-20T12:00:00")),
              utc("2018-11-01T03:00:00"));
    // Different UTC dates but one local day, 00:30 and 11:00 on the 6th. The next line is the
    // reverse: one UTC date, but 23:30 and 00:30 on either side of local midnight.
    EXPECT_TRUE(iso.isSameDay(utc("2024-03-05T23:30:00"), utc("2024-03-06T10:00:00")));
    EXPECT_FALSE(iso.isSameDay(utc("2024-03-05T22:30:00"), utc("2024-03-05T23:30:00")));
}

TEST(Calendar, isoWeeksAroundTheTurnOfTheYear) {
    struct Case {
        QDate day;
        IsoWeek week;
    };
    // An ISO week belongs to the year that holds its Thursday. 30 December 2024 is a Monday whose
    // Thursday is 2 January 2025, so it is in week 1 of 2025. 1 January 2027 is a Friday whose
    // Thursday is 31 December, so it is still in week 53 of 2026.
    const Case cases[] = {
        {QDate(2020, 12, 31), {2020, 53}}, {QDate(2021, 1, 3), {2020, 53}},
        {QDate(2021, 1, 4), {2021, 1}},    {QDate(2024, 12, 29), {2024, 52}},
        {QDate(2024, 12, 30), {2025, 1}},  {QDate(2025, 12, 28), {2025, 52}},
        {QDate(2025, 12, 29), {2026, 1}},  {QDate(2026, 1, 1), {2026, 1}},
        {QDate(2027, 1, 1), {2026, 53}},   {QDate(2024, 3, 5), {2024, 10}},
    };
    const Calendar calendar = Calendar::iso8601(QTimeZone("Europe/Amsterdam"));
    for (const Case& c : cases) {
        // Just before local midnight at the end of the day: UTC is still on the same day.
        const Instant late = calendar.instant(c.day, QTime(23, 59, 59));
        EXPECT_EQ(calendar.isoWeek(late), c.week) << c.day.toString(Qt::ISODate).toStdString();
    }
}

TEST(Calendar, offsetsAgreeWithTheTimeZoneDatabaseAcrossChanges) {
    struct Case {
        const char* zone;
        const char* from;
    };
    // The zones differ in how far their clocks move: an hour in most, half an hour on Lord Howe
    // and a whole day in Samoa.
    const Case cases[] = {
        {"Europe/Amsterdam", "2024-01-01T00:00:00"},
        {"America/Sao_Paulo", "2018-06-01T00:00:00"},
        {"America/Havana", "2024-01-01T00:00:00"},
        {"Pacific/Apia", "2011-06-01T00:00:00"},
        {"Australia/Lord_Howe", "2024-01-01T00:00:00"},
        // Beyond the listed changes, where the zone's rule takes over.
        {"Europe/Amsterdam", "2045-01-01T00:00:00"},
        {"America/New_York", "2101-01-01T00:00:00"},
    };
    for (const Case& c : cases) {
        // One calendar serves all the moments of a zone. A new one for each moment would have
        // nothing remembered to get wrong.
        const Calendar calendar = in(c.zone);
        // Every 97 minutes for a year, going forward, back and in random order, so remembered
        // stretches of one offset are reused in every direction.
        std::vector<Instant> moments;
        // A step of 97 minutes doesn't divide the day, so the samples drift through the hours
        // instead of meeting the same clock times daily.
        for (Instant t = utc(c.from); t < utc(c.from) + 366 * 86400.0; t += 97 * 60)
            moments.push_back(t);
        std::vector<Instant> shuffled = moments;
        // The fixed seed gives the same order on each run, so a failure can be repeated.
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
        moments.insert(moments.end(), moments.rbegin(), moments.rend());
        moments.insert(moments.end(), shuffled.begin(), shuffled.end());
        for (const Instant t : moments) {
            // Qt's own answer for the single moment is the reference, worked out without the
            // calendar.
            const int expected = calendar.timeZone.offsetFromUtc(utcDateTime(t));
            // Fatal, so that one wrong stretch reports its first moment and not thousands of them.
            ASSERT_EQ(calendar.offsetFromUtc(t), expected)
                << c.zone << " " << utcText(t).toStdString();
        }
    }
}

// Converting a double that doesn't fit to an integer is undefined in C++, and NaN fails each
// ordered comparison, so a plain range check can let it through. What these calls answer is mostly
// left open: they must return, with a valid date or a finite moment where that is checked.
TEST(Calendar, hostileMomentsAndDatesNeverOverflow) {
    const Calendar calendar = in("Europe/Amsterdam");
    for (const double t :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        EXPECT_TRUE(calendar.date(t).isValid());
        EXPECT_TRUE(std::isfinite(calendar.startOfDay(t)));
        EXPECT_TRUE(std::isfinite(calendar.addingMonths(t, 1)));
        (void)calendar.nextMidnight(t);
        (void)calendar.isoWeek(t);
        (void)utcDateTime(t);
    }
    // An invalid date has no moment, and NaN says so. Callers that may hold an invalid date have
    // to test for it.
    EXPECT_TRUE(std::isnan(calendar.instant(QDate())));
    const Instant t = utc("2024-03-05T10:00:00");
    // A shift too large for the calendar gives back the moment unchanged. For days the test asks
    // just for a finite result.
    EXPECT_EQ(calendar.addingYears(t, std::numeric_limits<int>::max()), t);
    EXPECT_EQ(calendar.addingMonths(t, std::numeric_limits<int>::min()), t);
    EXPECT_TRUE(std::isfinite(calendar.addingDays(t, std::numeric_limits<int>::max())));
}

TEST(Calendar, convertsQDateTimeBothWaysToTheMillisecond) {
    const Instant t = utc("2024-03-05T10:00:00") + 0.25;
    EXPECT_EQ(utcDateTime(t).time(), QTime(10, 0, 0, 250));
    EXPECT_EQ(toInstant(utcDateTime(t)), t);
    // Half a second before 1970. Dropping the fraction toward zero would give 0, and a time of day
    // taken from a negative remainder would be invalid. The right reading is 23:59:59.500 on the
    // day before.
    EXPECT_EQ(toInstant(utcDateTime(-0.5)), -0.5);
    EXPECT_EQ(utcDateTime(-0.5).time(), QTime(23, 59, 59, 500));
}

} // namespace vok
