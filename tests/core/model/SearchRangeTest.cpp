/*
 * Checks the search periods: their order and texts, and the moment at which they begin. A start is
 * found by counting back in the calendar of a given time zone, not by subtracting a fixed number
 * of seconds, and contains then tests a moment against that start. The range for all time has no
 * start, so the far past falls inside it too. zonedAt turns local clock times into instants for
 * both the inputs and the expected values.
 */
#include "model/SearchRange.h"
#include "common/Printers.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <set>
#include <unordered_set>

namespace vok {
namespace {

// The clock time is read in the named zone, so the UTC offset of that date, summer or winter, goes
// into the result.
Instant zonedAt(const char* zone, int y, int mo, int d, int h, int mi) {
    return static_cast<Instant>(
        QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone(zone)).toSecsSinceEpoch());
}

TEST(SearchRange, casesCarryTheirTextsInOrder) {
    const struct {
        SearchRange range;
        const char* raw;
        const char* label;
        const char* description;
    } expected[] = {
        {SearchRange::week, "week", "7D", "the last 7 days"},
        {SearchRange::month, "month", "1M", "the last month"},
        {SearchRange::threeMonths, "threeMonths", "3M", "the last 3 months"},
        {SearchRange::sixMonths, "sixMonths", "6M", "the last 6 months"},
        {SearchRange::yearToDate, "yearToDate", "YTD", "this year so far"},
        {SearchRange::year, "year", "1Y", "the last year"},
        {SearchRange::all, "all", "All", "all time"},
    };
    // The size is asserted first because the loop uses the same index in both lists.
    ASSERT_EQ(SearchRange::allCases().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const SearchRange range = SearchRange::allCases()[i];
        EXPECT_EQ(range, expected[i].range);
        EXPECT_EQ(range.rawValue(), QLatin1String(expected[i].raw));
        EXPECT_EQ(range.id(), QLatin1String(expected[i].raw));
        EXPECT_EQ(range.label(), QLatin1String(expected[i].label));
        EXPECT_EQ(range.description(), QLatin1String(expected[i].description));
        EXPECT_EQ(SearchRange::fromRawValue(range.rawValue()), range);
    }
}

// Labels such as 7D are not accepted as raw values; nor are other capitals or spaces around the
// name.
TEST(SearchRange, onlyTheExactCaseNameMakesARange) {
    for (const char16_t* raw : {u"Week", u"WEEK", u" week", u"week ", u"", u"7D", u"ytd"})
        EXPECT_FALSE(SearchRange::fromRawValue(raw).has_value())
            << QString::fromUtf16(raw).toStdString();
}

TEST(SearchRange, isHashableByCase) {
    std::unordered_set<SearchRange> seen(SearchRange::allCases().begin(),
                                         SearchRange::allCases().end());
    // Inserting a case already present must not grow the set, which needs equality and hash to
    // agree.
    seen.insert(SearchRange::week);
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(qHash(SearchRange(SearchRange::year)), qHash(SearchRange(SearchRange::year)));
}

struct StartCase {
    SearchRange range;
    const char* zone;
    int now[5];      // y, mo, d, h, mi in the zone
    int expected[5]; // the same
};

class SearchRangeStart : public testing::TestWithParam<StartCase> {};

// A day that the target month lacks becomes its last day: 31 March 2024 less one month is 29
// February, less six months 30 September, and 29 February 2024 less a year is 28 February 2023. In
// Amsterdam the week from 24 to 31 March 2024 lasts 167 hours, so subtracting 7 times 24 hours
// would give 14:30 and not 15:30. Year to date begins at midnight on 1 January, which may be now
// itself.
TEST_P(SearchRangeStart, countsBackByCalendarKeepingTheClockTime) {
    const StartCase& c = GetParam();
    const Calendar calendar = Calendar::gregorian(QTimeZone(c.zone));
    const Instant now = zonedAt(c.zone, c.now[0], c.now[1], c.now[2], c.now[3], c.now[4]);
    const Instant expected =
        zonedAt(c.zone, c.expected[0], c.expected[1], c.expected[2], c.expected[3], c.expected[4]);
    const auto start = c.range.start(now, calendar);
    // The assertion stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(*start, expected) << c.range.rawValue().toStdString() << " in " << c.zone << ": "
                                << utcDateTime(*start).toString(Qt::ISODate).toStdString();
}

// Amsterdam's clocks went forward on 31 March 2024 at 02:00, so several starts lie in winter
// time while "now" is in summer time.
INSTANTIATE_TEST_SUITE_P(
    SearchRange, SearchRangeStart,
    testing::Values(
        StartCase{
            SearchRange::week, "Europe/Amsterdam", {2024, 3, 31, 15, 30}, {2024, 3, 24, 15, 30}},
        StartCase{
            SearchRange::month, "Europe/Amsterdam", {2024, 3, 31, 15, 30}, {2024, 2, 29, 15, 30}},
        StartCase{SearchRange::threeMonths,
                  "Europe/Amsterdam",
                  {2024, 3, 31, 15, 30},
                  {2023, 12, 31, 15, 30}},
        StartCase{SearchRange::sixMonths,
                  "Europe/Amsterdam",
                  {2024, 3, 31, 15, 30},
                  {2023, 9, 30, 15, 30}},
        StartCase{
            SearchRange::yearToDate, "Europe/Amsterdam", {2024, 3, 31, 15, 30}, {2024, 1, 1, 0, 0}},
        StartCase{
            SearchRange::year, "Europe/Amsterdam", {2024, 3, 31, 15, 30}, {2023, 3, 31, 15, 30}},
        StartCase{SearchRange::month, "Europe/Amsterdam", {2023, 3, 31, 8, 0}, {2023, 2, 28, 8, 0}},
        StartCase{
            SearchRange::year, "America/New_York", {2024, 2, 29, 9, 15}, {2023, 2, 28, 9, 15}},
        StartCase{
            SearchRange::week, "America/New_York", {2024, 11, 6, 0, 30}, {2024, 10, 30, 0, 30}},
        StartCase{
            SearchRange::yearToDate, "America/New_York", {2024, 1, 1, 0, 0}, {2024, 1, 1, 0, 0}},
        StartCase{
            SearchRange::yearToDate, "Asia/Tokyo", {2024, 12, 31, 23, 59}, {2024, 1, 1, 0, 0}}));

TEST(SearchRange, yearToDateFollowsTheCalendarsTimeZone) {
    // 03:00 UTC on New Year's Day is still the old year in New York.
    const Instant now = zonedAt("UTC", 2024, 1, 1, 3, 0);
    // In New York it is 22:00 on 31 December 2023, so the year so far began on 1 January 2023.
    EXPECT_EQ(SearchRange(SearchRange::yearToDate)
                  .start(now, Calendar::gregorian(QTimeZone("America/New_York"))),
              zonedAt("America/New_York", 2023, 1, 1, 0, 0));
    // In Tokyo it is already noon on 1 January 2024.
    EXPECT_EQ(SearchRange(SearchRange::yearToDate)
                  .start(now, Calendar::gregorian(QTimeZone("Asia/Tokyo"))),
              zonedAt("Asia/Tokyo", 2024, 1, 1, 0, 0));
}

TEST(SearchRange, containsMomentsFromTheStartOn) {
    const Calendar calendar = Calendar::gregorian(QTimeZone("Europe/Amsterdam"));
    const Instant now = zonedAt("Europe/Amsterdam", 2024, 3, 31, 15, 30);
    const SearchRange week = SearchRange::week;
    const Instant start = zonedAt("Europe/Amsterdam", 2024, 3, 24, 15, 30);
    // The start itself belongs to the range.
    EXPECT_TRUE(week.contains(start, now, calendar));
    EXPECT_TRUE(week.contains(now, now, calendar));
    // Now is not an upper bound: an hour later is still inside.
    EXPECT_TRUE(week.contains(now + 3600, now, calendar));
    // Instant holds fractions of a second, so a millisecond before the start is already outside.
    EXPECT_FALSE(week.contains(start - 0.001, now, calendar));

    const SearchRange all = SearchRange::all;
    // Without a start there is no lower bound to fail, so contains accepts even kDistantPast.
    EXPECT_FALSE(all.start(now, calendar).has_value());
    EXPECT_TRUE(all.contains(kDistantPast, now, calendar));
    EXPECT_TRUE(all.contains(now + 1e9, now, calendar));
}

} // namespace
} // namespace vok
