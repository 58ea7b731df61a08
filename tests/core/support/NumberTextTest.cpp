/*
 * Checks the number helpers against tables that pair an input with the exact text or integer
 * expected. The text half covers zero padding, fixed decimals, shortest round-trip output and
 * decimals in a given locale; the other half covers conversions to 64-bit integers, where a value
 * that does not fit comes back as an empty optional. One test changes the process-wide default
 * locale and must put it back, because tests in the same process share it.
 */
#include "support/NumberText.h"

#include <gtest/gtest.h>
#include <limits>

namespace vok {

TEST(NumberText, zeroPadsLikePrintf) {
    struct Case {
        long long value;
        int width;
        const char* text;
    };
    // The width counts the sign and is a minimum: -7 in width 4 becomes "-007", while 12345 in
    // width 4 keeps its five digits. The smallest long long is listed because its magnitude does
    // not fit in a long long, so it cannot simply be negated before padding.
    const Case cases[] = {
        {7, 4, "0007"},
        {-7, 4, "-007"},
        {2024, 4, "2024"},
        {12345, 4, "12345"},
        {0, 2, "00"},
        {5, 0, "5"},
        {std::numeric_limits<long long>::min(), 2, "-9223372036854775808"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zeroPadded(c.value, c.width), QString::fromLatin1(c.text)) << c.text;
}

TEST(NumberText, fixedDecimalsRoundTheStoredValueIgnoringTheLocale) {
    // Dutch writes a decimal comma, so a conversion that consulted the default locale would give
    // "0,12" where "0.12" is expected.
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    // 0.125, 0.375 and 2.5 are exact in binary, so they are real ties and go to the even digit:
    // 0.12, 0.38 and 2. A negative value that rounds to zero keeps its sign.
    const Case cases[] = {
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {2.675, 2, "2.67"}, // stored just below 2.675
        {1.5, 2, "1.50"},
        {1.51, 2, "1.51"},
        {0, 2, "0.00"},
        {-0.001, 2, "-0.00"},
        {1e20, 2, "100000000000000000000.00"},
        {3.14159, 3, "3.142"},
        {2.5, 0, "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixedDecimals(c.value, c.digits), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(fixed2(1234.5), QStringLiteral("1234.50"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(NumberText, shortestDoubleReadsBackExactly) {
    EXPECT_EQ(shortestDouble(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(shortestDouble(10.0), QStringLiteral("10"));
    EXPECT_EQ(shortestDouble(1e-7), QStringLiteral("1e-07"));
    EXPECT_EQ(shortestDouble(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("nan"));
    EXPECT_EQ(shortestDouble(-std::numeric_limits<double>::infinity()), QStringLiteral("-inf"));
}

TEST(NumberText, localeDecimalsHaveFixedDigitsNoGroupingAndRoundHalfToEven) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale nl(QLocale::Dutch, QLocale::Netherlands);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        double value;
        const QLocale* locale;
        int digits;
        const char* text;
    };
    // With grouping, 10000 would read "10,000.00" in English and 1234567.891 would read
    // "1.234.567,89" in German. The ties show rounding to even in both directions: 2.5 gives 2 but
    // 3.5 gives 4.
    const Case cases[] = {
        {1.5, &en, 2, "1.50"},       {1.5, &nl, 2, "1,50"},
        {10000, &en, 2, "10000.00"}, {1234567.891, &de, 2, "1234567,89"},
        {0.125, &en, 2, "0.12"},     {0.375, &en, 2, "0.38"},
        {0.0, &en, 2, "0.00"},       {-1.5, &en, 2, "-1.50"},
        {2.5, &en, 0, "2"},          {3.5, &en, 0, "4"},
        {1.25, &nl, 1, "1,2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localeDecimalString(c.value, *c.locale, c.digits), QString::fromUtf8(c.text))
            << c.text;
}

TEST(NumberText, guardedConversionsRefuseWhatDoesNotFit) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(toInt64(1.9), 1);
    EXPECT_EQ(toInt64(-1.9), -1);
    EXPECT_EQ(toInt64(-9223372036854775808.0), std::numeric_limits<long long>::min());
    // This is 2^63, one more than the largest long long. A double cannot hold 2^63 - 1, so the
    // upper bound has to exclude its limit, while the lower bound includes -2^63.
    EXPECT_EQ(toInt64(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(toInt64(-9.3e18), std::nullopt);
    EXPECT_EQ(toInt64(nan), std::nullopt);
    EXPECT_EQ(toInt64(inf), std::nullopt);
    EXPECT_EQ(roundHalfAwayFromZero(2.5), 3);
    EXPECT_EQ(roundHalfAwayFromZero(-2.5), -3);
    EXPECT_EQ(roundHalfAwayFromZero(89.5), 90);
    // This is the largest double below 0.5. Adding 0.5 to it rounds up to exactly 1.0, so rounding
    // by floor(x + 0.5) would wrongly give 1.
    EXPECT_EQ(roundHalfAwayFromZero(0.49999999999999994), 0);
    EXPECT_EQ(roundedToInt64(59.5), 60);
    EXPECT_EQ(roundedToInt64(-inf), std::nullopt);
    EXPECT_EQ(roundedToInt64(1e300), std::nullopt);
}

TEST(NumberText, decimalIntegersAreASignAndDigitsOnly) {
    // A plus sign is accepted even where a minus is not, but a sign alone is no number. One past
    // the largest long long is refused instead of wrapping round.
    const struct {
        const char16_t* text;
        bool allowMinus;
        std::optional<long long> value;
    } cases[] = {
        {u"2025", false, 2025},
        {u"+07", false, 7},
        {u"-3", true, -3},
        {u"-3", false, std::nullopt},
        {u"+", false, std::nullopt},
        {u"", true, std::nullopt},
        {u" 1", false, std::nullopt},
        {u"1e3", false, std::nullopt},
        {u"\u0661", false, std::nullopt}, // ARABIC-INDIC DIGIT ONE
        {u"9223372036854775807", false, std::numeric_limits<long long>::max()},
        {u"9223372036854775808", false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decimalInteger(QStringView(c.text), c.allowMinus), c.value)
            << QString::fromUtf16(c.text).toStdString();
}

} // namespace vok
