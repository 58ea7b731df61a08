/*
 * Checks how project numbers are made from a pattern. Year fields are filled in from the given
 * moment and calendar, and the field of zeros splits the pattern into lead, width and tail.
 * Existing numbers that fit this shape yield a sequence, and the next number is one above the
 * highest, or 1 when none fits. A pattern without a usable field gives no number.
 */
#include "RecordsTestSupport.h"

#include "model/ProjectNumbering.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

const Calendar utc = Calendar::gregorian(QTimeZone::utc());
constexpr Instant march2026 = 1'772'712'000; // 2026-03-05 12:00:00 UTC

// The moment defaults to March 2026, so {yy} becomes 26 in the table below.
std::optional<QString> next(const char* pattern, QStringList existing, Instant now = march2026) {
    return ProjectNumbering::next(QString::fromUtf8(pattern), existing, now, utc);
}

TEST(ProjectNumbering, nextCountsOnFromTheHighestNumberOfTheYear) {
    struct Case {
        const char* pattern;
        QStringList existing;
        std::optional<QString> expected;
    };
    // P26007 and P26003 lead to 8, padded to width 3: P26008. A number counts when, after
    // trimming, it has the same lead and tail, case included, and exactly as many ASCII digits as
    // the field, so P25041, p26004, P2601 and the Arabic digits are passed over. ABA is too short
    // to hold both AB and BA. Eighteen digits is the widest field, and one more than eighteen
    // nines still fits in 64 bits.
    const Case cases[] = {
        {"P{yy}{000}", {}, QStringLiteral("P26001")},
        {"P{yy}{000}",
         {QStringLiteral("P26007"), QStringLiteral("P26003")},
         QStringLiteral("P26008")},
        {"P{yy}{000}", {QStringLiteral("P25041")}, QStringLiteral("P26001")},
        {"P{yy}{000}", {QStringLiteral(" P26004\n")}, QStringLiteral("P26005")},
        {"P{yy}{000}", {QStringLiteral("p26004")}, QStringLiteral("P26001")},
        {"P{yy}{000}", {QStringLiteral("P26999")}, QStringLiteral("P261000")},
        {"P{yy}{000}",
         {QStringLiteral("P26999"), QStringLiteral("P261000")},
         QStringLiteral("P261000")},
        {"P{yy}{000}",
         {QStringLiteral("P26a01"), QStringLiteral("P26٠٠٩"), QStringLiteral("P2601")},
         QStringLiteral("P26001")},
        {"INT-{0000}", {QStringLiteral("INT-0001")}, QStringLiteral("INT-0002")},
        {"{yyyy}-{00}-A", {}, QStringLiteral("2026-01-A")},
        {"{yyyy}-{00}-A", {QStringLiteral("2026-01-A")}, QStringLiteral("2026-02-A")},
        {"X{0}}{Y", {QStringLiteral("X4}{Y")}, QStringLiteral("X5}{Y")},
        {"{yy}{yy}-{0}", {}, QStringLiteral("2626-1")},
        {"AB{0}BA", {QStringLiteral("ABA")}, QStringLiteral("AB1BA")}, // lead and tail overlap
        {"P{yy}{}", {}, std::nullopt},
        {"A{{000}", {}, std::nullopt},
        {"{0x0}", {}, std::nullopt},
        {"no field", {}, std::nullopt},
        {"open {000", {}, std::nullopt},
        {"{YY}{00}", {}, std::nullopt},
        {"{000000000000000000}",
         {QStringLiteral("999999999999999998")},
         QStringLiteral("999999999999999999")},
        {"{000000000000000000}",
         {QStringLiteral("999999999999999999")},
         QStringLiteral("1000000000000000000")},
        {"{0000000000000000000}", {}, std::nullopt}, // 19 digits: wider than supported
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(next(c.pattern, c.existing), c.expected);
    }
}

TEST(ProjectNumbering, yearComesFromTheCalendarsTimeZone) {
    constexpr Instant newYearUtc = 1'767'225'600; // 2026-01-01 00:00:00 UTC
    const Calendar newYork = Calendar::gregorian(QTimeZone("America/New_York"));
    // Midnight UTC is 19:00 on 31 December 2025 in New York, so the year field gives 25 there.
    EXPECT_EQ(ProjectNumbering::next(u"P{yy}{000}", {}, newYearUtc, utc), QStringLiteral("P26001"));
    EXPECT_EQ(ProjectNumbering::next(u"P{yy}{000}", {}, newYearUtc, newYork),
              QStringLiteral("P25001"));
}

TEST(ProjectNumbering, partsSplitLeadFieldAndTail) {
    // The split is made at the field of zeros; {x} after it stays plain text in the tail.
    const auto parts = ProjectNumbering::Parts::parse(u"A-{yyyy}/{000}-{x}", march2026, utc);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->lead, QStringLiteral("A-2026/"));
    EXPECT_EQ(parts->tail, QStringLiteral("-{x}"));
    EXPECT_EQ(parts->width, 3);
    EXPECT_EQ(parts->number(7), QStringLiteral("A-2026/007-{x}"));
    // A number wider than the field is written in full, not cut to three digits.
    EXPECT_EQ(parts->number(12345), QStringLiteral("A-2026/12345-{x}"));
    EXPECT_EQ(parts->sequence(u"A-2026/042-{x}"), 42);
    // Reading is stricter than writing: 0042 has four digits and -42 has a sign, so neither gives
    // a sequence.
    EXPECT_EQ(parts->sequence(u"A-2026/0042-{x}"), std::nullopt);
    EXPECT_EQ(parts->sequence(u"A-2026/-42-{x}"), std::nullopt);
}

TEST(ProjectNumbering, matchesUsesThePatternOfThatYear) {
    EXPECT_TRUE(ProjectNumbering::matches(u"P26001", u"P{yy}{000}", march2026));
    EXPECT_TRUE(ProjectNumbering::matches(u" P26001 ", u"P{yy}{000}", march2026));
    EXPECT_FALSE(ProjectNumbering::matches(u"P25001", u"P{yy}{000}", march2026));
    EXPECT_FALSE(ProjectNumbering::matches(u"P261000", u"P{yy}{000}", march2026));
    // A pattern that cannot be parsed matches no number.
    EXPECT_FALSE(ProjectNumbering::matches(u"P26001", u"P{yy}{}", march2026));
}

// The lead is compared by canonical equivalence, so the decomposed number counts as 4. The result
// takes the spelling of the pattern.
TEST(ProjectNumbering, composedAndDecomposedAccentsAreTheSameText) {
    // "É" typed precomposed in the scheme and decomposed in a number.
    EXPECT_EQ(
        ProjectNumbering::next(u"\u00C9-{00}", {QStringLiteral("E\u0301-04")}, march2026, utc),
        QStringLiteral("\u00C9-05"));
}

} // namespace
} // namespace vok
