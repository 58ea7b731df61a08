/*
 * Checks the ways a number of seconds is written for people: as a clock, as coarse hours and
 * minutes, and as decimal hours in text or as a number. The first two work on whole seconds and
 * must cope with input that fits no integer. The decimal text follows the locale it is given,
 * while the decimal number is rounded to hundredths.
 */
#include "RecordsTestSupport.h"

#include "model/DurationText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vok {
namespace {

struct TextCase {
    double seconds;
    const char* expected;
};

TEST(DurationText, clockStringRoundsHalvesUpAndShowsHoursFromAnHourOn) {
    // Rounding comes before the choice of layout, so 3599.5 becomes 3600 and gets an hours field.
    // Hours don't wrap at a day: 90,061 is 25 h, 1 min and 1 s. In a negative value each field
    // carries its own sign.
    const TextCase cases[] = {
        {0, "0:00"},         {59.5, "1:00"},       {59.4, "0:59"}, {3599.4, "59:59"},
        {3599.5, "1:00:00"}, {90'061, "25:01:01"}, {600, "10:00"}, {3600, "1:00:00"},
        {-0.4, "0:00"},      {-61, "-1:-1"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(clockString(c.seconds), QString::fromUtf8(c.expected));
    }
}

TEST(DurationText, coarseStringDropsSecondsAndLeadingZeros) {
    // Seconds are rounded first and minutes then cut off: 3599.5 becomes 3600 and gives "1h",
    // while 3599 stays at 59 minutes and 30 seconds count for nothing. A part that is zero is left
    // out, unless both are.
    const TextCase cases[] = {
        {0, "0m"},       {29, "0m"},      {29.5, "0m"},  {30, "0m"},     {2700, "45m"},
        {3599, "59m"},   {3599.5, "1h"},  {3600, "1h"},  {3659, "1h"},   {3660, "1h 1m"},
        {7500, "2h 5m"}, {90'000, "25h"}, {-120, "-2m"}, {-3600, "-1h"}, {-3660, "-1h -1m"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(coarseString(c.seconds), QString::fromUtf8(c.expected));
    }
}

TEST(DurationText, wholeSecondTextsSurviveValuesOutsideTheIntegerRange) {
    // Durations from files may be anything; none of these may reach undefined behaviour.
    const double wild[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           1e300,
                           -1e300,
                           9.3e18};
    for (const double seconds : wild) {
        SCOPED_TRACE(seconds);
        EXPECT_FALSE(clockString(seconds).isEmpty());
        EXPECT_FALSE(coarseString(seconds).isEmpty());
    }
    // Not-a-number reads as 0. Infinity is held at the largest 64-bit integer,
    // 9,223,372,036,854,775,807 seconds, which is the number of hours below plus 1807 seconds, or
    // 30 whole minutes.
    EXPECT_EQ(clockString(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0:00"));
    EXPECT_EQ(coarseString(std::numeric_limits<double>::infinity()),
              QStringLiteral("2562047788015215h 30m"));
}

TEST(DurationText, decimalStringHasTwoFractionDigitsInTheLocaleWithoutGrouping) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    EXPECT_EQ(decimalString(5400, english), QStringLiteral("1.50"));
    EXPECT_EQ(decimalString(5400, dutch), QStringLiteral("1,50"));
    // 10,000 hours would get a thousands separator by default in these locales; the text must go
    // without one.
    EXPECT_EQ(decimalString(36'000'000, english), QStringLiteral("10000.00"));
    EXPECT_EQ(decimalString(36'000'000, dutch), QStringLiteral("10000,00"));
    EXPECT_EQ(decimalString(0, english), QStringLiteral("0.00"));
    // Ties go to the even digit: 450 s is exactly 0.125 h.
    EXPECT_EQ(decimalString(450, english), QStringLiteral("0.12"));
}

TEST(DurationText, decimalHoursRoundsToHundredthsAwayFromZero) {
    struct Case {
        double seconds;
        double hours;
    };
    const Case cases[] = {
        {5430, 1.51},   {900, 0.25},       {0, 0},     {3600, 1},
        {-5430, -1.51}, {7'200'000, 2000}, {45, 0.01}, // 0.0125 h rounds up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // An exact comparison: the result must be the same double as the literal. 5430 s is 1.5083
        // h and gives 1.51, and its negative mirrors it.
        EXPECT_EQ(decimalHours(c.seconds), c.hours);
    }
}

} // namespace
} // namespace vok
