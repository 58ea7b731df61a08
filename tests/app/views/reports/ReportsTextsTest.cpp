/*
 * Checks the wording and arithmetic behind the reports screen as plain functions, without a model,
 * a widget or a folder. Records and instants are built by two helpers, passed to the functions
 * under test, and the returned texts, counts and shares are compared with literal values. A fixed
 * English locale and an Amsterdam calendar are handed in explicitly where a function takes them,
 * so dates and clock times do not vary with the machine. Most cases sit in small tables, where a
 * new edge case is one more row. The tests share nothing that changes except a counter for record
 * ids, so their order does not matter.
 */
#include "app/views/reports/ReportsTexts.h"

#include "common/Printers.h"
#include "support/DateText.h"

#include <gmock/gmock.h>

#include <QTimeZone>

using namespace vok;
using namespace vok::reports;
using Kind = TimesheetPeriod::Kind;
using Record = StudioHours::Record;

namespace {

// Passed in explicitly so that the expected English weekday and month names hold on a machine set
// to another language.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
// The zone is pinned because a day, week or month begins at local midnight; in the machine's own
// zone the same instant could fall on another date.
const Calendar kAmsterdam = Calendar::iso8601(QTimeZone("Europe/Amsterdam"));

// Without a time this gives midnight in Amsterdam, the start of the day, which is also what the
// day and month readouts are given.
Instant reportsAt(int year, int month, int day, int hour = 0, int minute = 0) {
    return kAmsterdam.instant(QDate(year, month, day), QTime(hour, minute));
}

// The defaults describe one ordinary client project, so a test spells out just what it varies. Day
// and project name are fixed and cannot set two records apart.
Record record(const QString& person, double seconds, const QString& number = "P-1",
              const QString& client = "Acme", bool internal = false) {
    // The counter runs on across tests, so ids are unique within a run but depend on which tests
    // ran before. Compare records by their other fields.
    static int n = 0;
    return {.id = QStringLiteral("r%1").arg(++n),
            .person = person,
            .day = reportsAt(2026, 3, 2),
            .seconds = seconds,
            .projectNumber = number,
            .clientName = client,
            .projectName = QStringLiteral("Harbour"),
            .isInternal = internal};
}

// A grouping must survive the trip to its raw value and back, and the labels must come in the
// order of allGroupings, which the screen's picker relies on for its indices.
TEST(ReportsTextsTest, GroupingsRoundTripTheirRawValuesOnlyExactly) {
    QStringList labels;
    for (Grouping grouping : allGroupings) {
        EXPECT_EQ(groupingFromRawValue(rawValue(grouping)), grouping);
        labels << label(grouping);
    }
    EXPECT_EQ(labels, (QStringList{"People", "Clients", "Projects", "Tasks"}));
    // Near misses give no grouping at all instead of a best guess: another case, the lower-case
    // form of a label, an empty string and a leading blank are all refused.
    for (const char* other : {"Person", "people", "", " person", "tasks"})
        EXPECT_EQ(groupingFromRawValue(QString::fromUtf8(other)), std::nullopt) << other;
}

// Zero takes the plural, and 12345 is written without a thousands separator.
TEST(ReportsTextsTest, CountedPhrasesAreSingularForExactlyOne) {
    const struct {
        qint64 count;
        const char* text;
    } cases[] = {{0, "0 sessions"}, {1, "1 session"}, {2, "2 sessions"}, {12345, "12345 sessions"}};
    for (const auto& c : cases)
        EXPECT_EQ(counted(c.count, "session", "sessions"), QString::fromUtf8(c.text));
}

// Minutes are rounded down, so 119 seconds is still 1 minute and 3599 is 59. From 3600 on, the
// clock time of the read replaces the count. A negative age, as when the clock was set back,
// counts as just now.
TEST(ReportsTextsTest, ReadAgoCountsWholeMinutesForAnHourThenNamesTheTime) {
    const Instant read = reportsAt(2026, 3, 4, 14, 5);
    const struct {
        double elapsed;
        QString text;
    } cases[] = {
        {-30, "just now"},
        {0, "just now"},
        {59.9, "just now"},
        {60, "1 minute ago"},
        {119, "1 minute ago"},
        {120, "2 minutes ago"},
        {3599, "59 minutes ago"},
        {3600, "at " + hoursAndMinutes(QTime(14, 5), kEnglish)},
        // A read of an earlier day also gives only its time.
        {86400 * 3, "at " + hoursAndMinutes(QTime(14, 5), kEnglish)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readAgo(read, read + c.elapsed, kEnglish, kAmsterdam), c.text) << c.elapsed;
    // The locale shapes the clock time and nothing else: the word "at" stays English under a Dutch
    // locale.
    EXPECT_EQ(readAgo(read, read + 3600, QLocale(QLocale::Dutch, QLocale::Netherlands), kAmsterdam),
              "at 14:05");
}

// The table holds all eight combinations of the three flags. A held snapshot decides first, then
// an error, then a read under way; with none of them, nothing was uploaded.
TEST(ReportsTextsTest, TheHeldSnapshotWinsOverAnErrorAndAReadUnderWay) {
    const struct {
        bool held, error, reading;
        ReadingState state;
    } cases[] = {
        {false, true, false, ReadingState::failed},
        {false, true, true, ReadingState::failed},
        {false, false, true, ReadingState::reading},
        {true, true, true, ReadingState::report},
        {true, true, false, ReadingState::report},
        {true, false, true, ReadingState::report},
        {true, false, false, ReadingState::report},
        {false, false, false, ReadingState::nothingUploaded},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readingState(c.held, c.error, c.reading), c.state)
            << c.held << c.error << c.reading;
}

// The message becomes the title unchanged. The flag says whether a folder was chosen, and picks
// the symbol and the advice: choose a folder, or look at the drive.
TEST(ReportsTextsTest, AFailedReadTellsAMissingFolderFromAnUnreachableOne) {
    const Note none = failedNote("No studio folder chosen yet.", false);
    EXPECT_EQ(none.symbol, "externaldrive.badge.questionmark");
    EXPECT_EQ(none.title, "No studio folder chosen yet.");
    EXPECT_EQ(none.detail,
              "Choose one in Setup, Studio. Until then there is nothing shared to report on.");
    const Note gone = failedNote("Cannot reach /mnt/nas. Is the NAS mounted?", true);
    EXPECT_EQ(gone.symbol, "externaldrive.badge.exclamationmark");
    EXPECT_EQ(gone.title, "Cannot reach /mnt/nas. Is the NAS mounted?");
    EXPECT_EQ(gone.detail, "Nothing is wrong with anybody\u2019s hours. This computer just "
                           "cannot see the drive.");
    EXPECT_EQ(nothingUploadedNote().art, "status-none");
}

// Without a query the text counts people and gives the age of the read; with one it counts matches
// and leaves both out. That is why the row with an empty query ignores its 9 matches, and the
// 600-second-old read gives 10 minutes ago.
TEST(ReportsTextsTest, TheSubtitleCountsPeopleOrMatchesAsTyped) {
    const Instant now = reportsAt(2026, 3, 4, 10);
    const struct {
        bool held;
        qsizetype people;
        QString query;
        qsizetype matching;
        Instant readAt;
        QString text;
    } cases[] = {
        {false, 0, "", 0, 0,
         "Everyone\u2019s uploaded timesheets, read straight off the studio folder."},
        // The query and the error play no part without a snapshot.
        {false, 3, "facade", 2, 0,
         "Everyone\u2019s uploaded timesheets, read straight off the studio folder."},
        {true, 1, "", 0, now, "Read from 1 person\u2019s uploaded timesheets just now."},
        {true, 0, "", 0, now, "Read from 0 people\u2019s uploaded timesheets just now."},
        {true, 2, "", 9, now - 600,
         "Read from 2 people\u2019s uploaded timesheets 10 minutes ago."},
        {true, 2, "facade", 1, now, "1 session matching \u201cfacade\u201d."},
        {true, 2, "x", 0, now, "0 sessions matching \u201cx\u201d."},
        // Blanks were typed, so they are a query.
        {true, 2, " ", 7, now, "7 sessions matching \u201c \u201d."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lede(c.held, c.people, c.readAt, c.query, c.matching, now, kEnglish, kAmsterdam),
                  c.text);
}

// No records still give four figures, with zeros in the plural. 5400 seconds become 1h 30m.
TEST(ReportsTextsTest, FiguresCountDistinctPeopleAndProjectsWithoutFolding) {
    EXPECT_EQ(figureTexts(figures({})),
              (std::array<Figure, 4>{Figure{"0m", "tracked", true}, Figure{"0", "people"},
                                     Figure{"0", "projects"}, Figure{"0", "sessions"}}));
    EXPECT_EQ(figureTexts(figures({record("Ann", 5400)})),
              (std::array<Figure, 4>{Figure{"1h 30m", "tracked", true}, Figure{"1", "person"},
                                     Figure{"1", "project"}, Figure{"1", "session"}}));

    // "ann" is not "Ann"; two internal rows of other numbers are one project.
    const QList<Record> rows{record("Ann", 3600, "P-1"), record("ann", 3600, "P-1"),
                             record("Ann", 1800, "P-2"), record("Bo", 600, "", "", true),
                             record("Bo", 600, "P-9", "", true)};
    // 3600 + 3600 + 1800 + 600 + 600 makes 10200 seconds. The people are Ann, ann and Bo; the
    // projects are P-1, P-2 and the internal one.
    EXPECT_EQ(figures(rows),
              (Figures{.seconds = 10200, .people = 3, .projects = 3, .sessions = 5}));
}

// The number of buckets alone decides spacing and weekday names, while the heading goes by the
// kind. A year's 12 bars are therefore spaced like a week's 7 and pass the weekday check too.
TEST(ReportsTextsTest, ChartBucketsAndTheirSpacingFollowThePeriodKind) {
    const struct {
        Kind kind;
        Instant in;
        qsizetype bars;
        int spacing;
        bool weekdays;
        QString heading;
    } cases[] = {
        {Kind::week, reportsAt(2026, 3, 4), 7, 6, true, "Day by day"},
        {Kind::month, reportsAt(2026, 3, 4), 31, 3, false, "Day by day"},
        {Kind::month, reportsAt(2026, 2, 10), 28, 3, false, "Day by day"},
        {Kind::month, reportsAt(2026, 4, 10), 30, 3, false, "Day by day"},
        {Kind::year, reportsAt(2026, 3, 4), 12, 6, true, "Month by month"},
    };
    for (const auto& c : cases) {
        const TimesheetPeriod period(c.kind, c.in, kAmsterdam);
        // An empty list of records still yields a bucket for every day or month of the period, so
        // the chart's axis does not depend on what was tracked.
        const QList<StudioHours::Bucket> buckets =
            StudioHours::Snapshot::buckets(period, {}, kAmsterdam);
        EXPECT_EQ(buckets.size(), c.bars) << period.id(kAmsterdam).toStdString();
        EXPECT_EQ(barSpacing(buckets.size()), c.spacing);
        EXPECT_EQ(showsWeekdays(buckets.size()), c.weekdays);
        EXPECT_EQ(chartHeading(c.kind), c.heading);
        // A peak of zero is the sign that there is nothing to draw.
        EXPECT_EQ(peak(buckets), 0) << "nothing tracked: no chart";
    }
    // The limits: 20 bars still get 6 points, 15 no longer show weekdays.
    EXPECT_EQ(barSpacing(20), 6);
    // One bar more than 20 halves the gap from 6 to 3.
    EXPECT_EQ(barSpacing(21), 3);
    EXPECT_TRUE(showsWeekdays(14));
    EXPECT_FALSE(showsWeekdays(15));
}

// One second of eight hours is about 0.00003 of the peak and is raised to 0.03 so that it can be
// seen. Zero and negative times get no bar, and a peak of zero gives 0 instead of dividing by it.
TEST(ReportsTextsTest, BarsKeepAVisibleSliverAndTheLargestFillsTheArea) {
    const double eightHours = 8 * 3600;
    const struct {
        double seconds, peak, fraction;
    } cases[] = {
        {1, eightHours, 0.03},
        {eightHours, eightHours, 1},
        {4 * 3600, eightHours, 0.5},
        {0, eightHours, 0},
        {0, 0, 0},
        {-5, eightHours, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(barFraction(c.seconds, c.peak), c.fraction) << c.seconds;
}

TEST(ReportsTextsTest, ReadoutsNameTheDayOrTheMonthAndItsTime) {
    // A Wednesday at midnight; 7500 seconds on it are two hours and 300 seconds, so 2h 5m.
    const Instant wednesday = reportsAt(2026, 3, 4);
    EXPECT_EQ(readout(wednesday, 7500, Kind::week, kEnglish, kAmsterdam),
              "Wednesday, March 4, 2h 5m");
    EXPECT_EQ(readout(wednesday, 0, Kind::month, kEnglish, kAmsterdam),
              "Wednesday, March 4, nothing tracked");
    EXPECT_EQ(readout(reportsAt(2026, 3, 1), 36000, Kind::year, kEnglish, kAmsterdam),
              "March, 10h");
    EXPECT_EQ(barReadout(wednesday, 60, Kind::week, kEnglish, kAmsterdam),
              "Wednesday, March 4, 1m");
    // For a year the bar's own readout adds the year to the month, where the readout above gives
    // the month alone.
    EXPECT_EQ(barReadout(reportsAt(2026, 3, 1), 0, Kind::year, kEnglish, kAmsterdam),
              "March 2026, nothing tracked");
    // Other locales keep their own order, never a year.
    EXPECT_EQ(dayAndMonth(QDate(2026, 3, 4), QLocale(QLocale::Dutch, QLocale::Netherlands)),
              "woensdag 4 maart");
    EXPECT_EQ(dayAndMonth(QDate(2026, 3, 4), QLocale(QLocale::German, QLocale::Germany)),
              "Mittwoch, 4. M\u00e4rz");
}

TEST(ReportsTextsTest, PercentagesRoundHalvesAwayFromZeroEachOnItsOwn) {
    const struct {
        double share;
        int percent;
    } cases[] = {{1.0 / 8, 13}, {1.0 / 3, 33}, {2.0 / 3, 67}, {0.005, 1},
                 {0.0049, 0},   {0, 0},        {1, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(percentage(c.share), c.percent) << c.share;

    // One hour of eight, and three equal rows that add up to 99.
    QList<int> percents;
    // Rows come largest first: Bo's 7/8 is 87.5 and rounds to 88, Ann's 12.5 rounds to 13. The two
    // add up to 101, because no row is adjusted to make the sum 100.
    for (const TotalRow& row :
         breakdown({record("Ann", 3600), record("Bo", 7 * 3600)}, Grouping::person))
        percents << percentage(row.share);
    EXPECT_EQ(percents, (QList<int>{88, 13}));
    percents.clear();
    for (const TotalRow& row :
         breakdown({record("Ann", 600), record("Bo", 600), record("Cy", 600)}, Grouping::person))
        percents << percentage(row.share);
    EXPECT_EQ(percents, (QList<int>{33, 33, 33}));
}

// The shares are of 3600 + 7200 + 0 = 10800 seconds, which makes Ann's 7200 two thirds. Cy tracked
// nothing but keeps a row with a share of 0.
TEST(ReportsTextsTest, BreakdownRowsAreLargestFirstWithSharesOfTheirSum) {
    const QList<Record> rows{record("Bo", 3600, "P-2", "Delta"), record("Ann", 7200, "P-1"),
                             record("Cy", 0, "", "", true)};
    const QList<TotalRow> people = breakdown(rows, Grouping::person);
    ASSERT_EQ(people.size(), 3);
    EXPECT_EQ(people[0].total.title, "Ann");
    EXPECT_DOUBLE_EQ(people[0].share, 2.0 / 3);
    EXPECT_EQ(people[1].total.title, "Bo");
    EXPECT_DOUBLE_EQ(people[1].share, 1.0 / 3);
    EXPECT_EQ(people[2].total.title, "Cy");
    EXPECT_EQ(people[2].share, 0);
    EXPECT_FALSE(people[0].isProjectNumber);

    // Grouped by project, a row is titled by its number. The internal row has no number of its own
    // yet carries the same flag, so it is drawn in the same type as its neighbours.
    QStringList titles;
    for (const TotalRow& row : breakdown(rows, Grouping::project)) {
        EXPECT_TRUE(row.isProjectNumber) << row.total.title.toStdString();
        titles << row.total.title;
    }
    EXPECT_EQ(titles, (QStringList{"P-1", "P-2", "Internal"}));
    EXPECT_TRUE(breakdown({}, Grouping::client).isEmpty());
    // Nothing tracked at all: no share divides by zero.
    for (const TotalRow& row : breakdown({record("Ann", 0), record("Bo", 0)}, Grouping::task))
        EXPECT_EQ(row.share, 0);
}

// A query of blanks is quoted as typed, just as in the subtitle; only an empty query gives the
// plain text.
TEST(ReportsTextsTest, EmptyAndWarningTexts) {
    EXPECT_EQ(emptyBreakdownText(""), "Nothing in this period.");
    EXPECT_EQ(emptyBreakdownText("roof"), "Nothing matching \u201croof\u201d in this period.");
    EXPECT_EQ(emptyBreakdownText("  "), "Nothing matching \u201c  \u201d in this period.");
    EXPECT_EQ(unreadableText({"2026-W10.csv"}),
              "1 file could not be read: 2026-W10.csv. Those hours are missing from these "
              "figures.");
    EXPECT_EQ(unreadableText({"2026-W10.csv", "2026-03.csv"}),
              "2 files could not be read: 2026-W10.csv, 2026-03.csv. Those hours are missing "
              "from these figures.");
    EXPECT_EQ(unreadableText({}, {"2026-03.csv row 4"}),
              "1 row could not be read: 2026-03.csv row 4. Those hours are missing from these "
              "figures.");
    // Files and rows are counted in separate sentences, each with its own singular or plural, and
    // the closing sentence about missing hours appears once.
    EXPECT_EQ(unreadableText({"2026-W10.csv"}, {"2026-03.csv row 4", "2026-03.csv row 7"}),
              "1 file could not be read: 2026-W10.csv. 2 rows could not be read: 2026-03.csv "
              "row 4, 2026-03.csv row 7. Those hours are missing from these figures.");
}

TEST(ReportsTextsTest, StepsNameTheKindAndStopAtThePeriodHoldingNow) {
    EXPECT_EQ(stepTitle(-1, Kind::week), "Previous week");
    EXPECT_EQ(stepTitle(1, Kind::month), "Next month");
    EXPECT_EQ(stepTitle(1, Kind::year), "Next year");
    EXPECT_EQ(thisPeriodTitle(Kind::week), "This week");
    EXPECT_EQ(thisPeriodTitle(Kind::month), "This month");
    EXPECT_EQ(thisPeriodTitle(Kind::year), "This year");

    // Amsterdam's midnight on this Wednesday falls in the same week in whatever zone the default
    // calendar uses, and the cases are taken from the week's own bounds.
    const TimesheetPeriod week(Kind::week, reportsAt(2026, 3, 4), TimesheetPeriod::calendar());
    const struct {
        Instant now;
        // Both ends belong to the period: its start and its end hold, one second outside either
        // does not.
        bool holds;
    } cases[] = {
        {week.start - 1, false}, {week.start, true}, {week.end(), true}, {week.end() + 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(holds(week, c.now), c.holds) << c.now - week.start;
}

} // namespace
