/*
 * Checks the wording of the search screen as plain functions: values go in, one string or yes/no
 * answer comes out, and no screen or search runs. Most tests walk a table of inputs and expected
 * texts, with a trace naming the row that failed. Locale and time zone are passed in as arguments,
 * so the dates compared here do not hang on the machine's settings.
 */
#include "app/views/search/SearchTexts.h"

#include "model/ModelHarness.h"

#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;

// The singular is for exactly 1, so 0 reads "0 sessions". 5000 stays "5000", with no thousands
// separator.
TEST(SearchTextsTest, TheCountingLineCountsSessionsAndClientsInPlainDigits) {
    struct Case {
        qsizetype sessions;
        qsizetype clients;
        const char* text;
    };
    const Case cases[] = {
        {1, 1, "across 1 session · 1 client"},
        {2, 1, "across 2 sessions · 1 client"},
        {1, 2, "across 1 session · 2 clients"},
        {0, 0, "across 0 sessions · 0 clients"},
        {5000, 1234, "across 5000 sessions · 1234 clients"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The middle dot is more than one byte in UTF-8, so the expected text must be decoded as
        // UTF-8; read as Latin-1 it would never match.
        EXPECT_EQ(SearchTexts::sessionCount(c.sessions, c.clients), QString::fromUtf8(c.text));
    }
}

TEST(SearchTextsTest, TheSubtitleNamesTheFirstAndLastDayOrOneDayOnce) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QTimeZone amsterdam("Europe/Amsterdam");
    // 9:00, so ten hours later is 19:00 on the same day, and 86400 seconds earlier is 9:00 on Mar
    // 3.
    const Instant morning = localTime(2026, 3, 4, 9);
    struct Case {
        const char* name;
        // An empty optional means no result, and gives an empty text rather than a dash or a
        // placeholder.
        std::optional<AppModel::ResultSpan> span;
        const char* text;
    };
    const Case cases[] = {
        {"nothing found", std::nullopt, ""},
        {"one session", AppModel::ResultSpan{morning, morning}, "Mar 4, 2026"},
        {"two sessions on one day", AppModel::ResultSpan{morning, morning + 10 * 3600},
         "Mar 4, 2026"},
        {"two days", AppModel::ResultSpan{morning - 86400, morning}, "Mar 3, 2026 – Mar 4, 2026"},
        {"across a year",
         AppModel::ResultSpan{localTime(2025, 12, 31, 23, 30), localTime(2026, 1, 1, 0, 10)},
         "Dec 31, 2025 – Jan 1, 2026"},
        // 23:30 and 00:10 UTC fall on one day in Amsterdam: the day is the local one.
        {"one local day over the UTC midnight", AppModel::ResultSpan{1'772'667'000, 1'772'669'400},
         "Mar 5, 2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SearchTexts::span(c.span, english, amsterdam), QString::fromUtf8(c.text));
    }
}

TEST(SearchTextsTest, TheOlderMatchesLineNamesTheRangeInWords) {
    // SearchRange::all has no row here: a search over all time has nothing before it to point to.
    const std::pair<SearchRange, const char*> cases[] = {
        {SearchRange::week, "Showing the last 7 days. There is more before that."},
        {SearchRange::month, "Showing the last month. There is more before that."},
        {SearchRange::threeMonths, "Showing the last 3 months. There is more before that."},
        {SearchRange::sixMonths, "Showing the last 6 months. There is more before that."},
        {SearchRange::yearToDate, "Showing this year so far. There is more before that."},
        {SearchRange::year, "Showing the last year. There is more before that."},
    };
    for (const auto& [range, text] : cases)
        EXPECT_EQ(SearchTexts::olderMatches(range), QString::fromUtf8(text)) << text;
}

TEST(SearchTextsTest, ClientRowsShowForTwoToFiveClients) {
    // Runs past both edges: 1 and 6 must say no, 2 and 5 yes.
    for (qsizetype clients = 0; clients <= 7; ++clients)
        EXPECT_EQ(SearchTexts::showsClientRows(clients), clients >= 2 && clients <= 5) << clients;
}

TEST(SearchTextsTest, ACardIsTitledByItsClientElseItsNameAndCountsItsSessions) {
    // One entry serves for all sessions: the subtitle counts the items of the list, so three
    // copies read "3 sessions".
    const TimeEntry one = sessionAt(kWednesdayMorning, kWednesdayMorning + 3600);
    struct Case {
        const char* name;
        Project project;
        qsizetype sessions;
        const char* title;
        const char* subtitle;
    };
    const Case cases[] = {
        {"a client's project",
         {.serial = "P1", .name = "Facade", .clientName = "Harbour Lofts"},
         3,
         "Harbour Lofts",
         "Facade · 3 sessions"},
        {"a project without a client shows its name twice",
         {.serial = "P2", .name = "Open day"},
         1,
         "Open day",
         "Open day · 1 session"},
        {"internal time is named by its description",
         {.name = "Team meeting"},
         1,
         "Team meeting",
         "Team meeting · 1 session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the project is set; the title and subtitle must come from it and the number of
        // entries.
        ProjectTotal total{.project = c.project};
        for (qsizetype i = 0; i < c.sessions; ++i)
            total.entries.append(one);
        EXPECT_EQ(SearchTexts::cardTitle(total), QString::fromUtf8(c.title));
        EXPECT_EQ(SearchTexts::cardSubtitle(total), QString::fromUtf8(c.subtitle));
    }
}

TEST(SearchTextsTest, TheOlderCheckIsKeyedOnQueryRangeAndCount) {
    // The key joins the query, the range's name and the count with bars, so a change in one of
    // them gives a new key.
    const QString key = SearchTexts::olderCheckKey("facade", SearchRange::threeMonths, 12);
    EXPECT_EQ(key, QStringLiteral("facade|threeMonths|12"));
    // The query goes in untrimmed: a trailing blank is enough to make another key.
    EXPECT_NE(SearchTexts::olderCheckKey("facade ", SearchRange::threeMonths, 12), key);
    EXPECT_NE(SearchTexts::olderCheckKey("facade", SearchRange::all, 12), key);
    EXPECT_NE(SearchTexts::olderCheckKey("facade", SearchRange::threeMonths, 13), key);
}

TEST(SearchTextsTest, OnlyBlanksAndTabsMakeABlankQuery) {
    EXPECT_TRUE(SearchTexts::isBlankQuery(QString()));
    EXPECT_TRUE(SearchTexts::isBlankQuery(QStringLiteral(" \t ")));
    // A line break counts as content here, so QString::trimmed(), which strips it too, could not
    // stand in for this check.
    EXPECT_FALSE(SearchTexts::isBlankQuery(QStringLiteral("\n")));
    EXPECT_FALSE(SearchTexts::isBlankQuery(QStringLiteral(" a ")));
}

} // namespace
} // namespace vok
