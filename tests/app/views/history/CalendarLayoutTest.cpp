// The History calendars' arithmetic: days and their sessions, the week's hours and lanes, the
// month's blanks and bars, the legend's clients. The tests run in Europe/Amsterdam.
#include "model/ModelHarness.h"

#include "app/views/components/Palette.h"
#include "app/views/history/CalendarLayout.h"
#include "app/views/history/CalendarLegend.h"
#include "model/ProjectColour.h"
#include "support/DateText.h"

#include <QFontMetricsF>
#include <gmock/gmock.h>

#include <cmath>

namespace vok::testing {
namespace {

using namespace CalendarLayout;

// Monday 2 March 2026 is the first day of the test week.
Instant march(int day, int hour = 0, int minute = 0, double second = 0) {
    return localTime(2026, 3, day, hour, minute, second);
}

// An empty end makes a session that is still running. The default serial counts as a project
// number, so tests about unnumbered projects must pass their own serial. Sessions are told apart
// by id in the assertions, not by their times or names.
TimeEntry session(Instant start, std::optional<Instant> end, const QString& client = {},
                  const QString& serial = QStringLiteral("P26001"),
                  const QString& name = QStringLiteral("Facade")) {
    TimeEntry entry = sessionAt(start, end, name);
    entry.projectSerial = serial;
    entry.clientName = client;
    return entry;
}

// The end is set afterwards because makeInternal takes only a start. It is a plain Instant here,
// so internal time in these tests is always finished.
TimeEntry internal(Instant start, Instant end, const QString& description) {
    TimeEntry entry = TimeEntry::makeInternal(description, QStringLiteral("Here"), start);
    entry.endedAt = end;
    return entry;
}

// Each day is built from its calendar date and not by adding 86400 seconds to the one before, so
// every entry is a local midnight even in the week of the clock change. Callers keep first + count
// - 1 within the month.
QList<AppModel::CalendarDay> daysOf(int first, int count, int month = 3) {
    QList<AppModel::CalendarDay> days;
    for (int i = 0; i < count; ++i)
        days.append({localTime(2026, month, first + i), 0});
    return days;
}

// --- Sessions by day ---

TEST(CalendarDays, AWeekWithSessionsOnTuesdayOnlyHasSevenDaysMondayFirst) {
    const TimeEntry late = session(march(3, 15), march(3, 16));
    const TimeEntry early = session(march(3, 9), march(3, 10));
    // The later session is passed first. Getting it back first shows that weekDays keeps the order
    // it is given and does not sort by start.
    const QList<CalendarColumn> week = weekDays({late, early}, daysOf(2, 7), Calendar::current());

    ASSERT_EQ(week.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(week[i].day, march(2 + i)) << i;
        EXPECT_EQ(week[i].entries.size(), i == 1 ? 2 : 0) << i;
    }
    // The period's order stands within the day.
    EXPECT_EQ(week[1].entries[0].id, late.id);
    EXPECT_EQ(week[1].entries[1].id, early.id);
}

TEST(CalendarDays, DaysAreCutAtLocalMidnightAcrossTheClockChange) {
    // 29 March 2026: the clocks go forward at 02:00, so that day has 23 hours.
    const TimeEntry beforeMidnight = session(localTime(2026, 3, 28, 23, 59), {});
    // A start exactly at midnight belongs to the day that begins then, so this must land on the
    // 29th and not on the 28th.
    const TimeEntry afterMidnight = session(localTime(2026, 3, 29, 0, 0), {});
    const TimeEntry nextDay = session(localTime(2026, 3, 30, 0, 30), {});
    // Oldest first: the 23-hour day must end at the next midnight, not a day's seconds on.
    const QList<TimeEntry> entries{beforeMidnight, afterMidnight, nextDay};

    // The week runs from the 23rd to the 29th, so index 5 is Saturday the 28th and index 6 the
    // short Sunday. nextDay lies outside and must be dropped: 86400 seconds after Sunday's
    // midnight is 01:00 on the 30th, so a day of fixed length would wrongly take in the session at
    // 00:30.
    const QList<CalendarColumn> week = weekDays(entries, daysOf(23, 7), Calendar::current());
    EXPECT_EQ(week[5].entries.size(), 1);
    EXPECT_EQ(week[6].entries.size(), 1);
    EXPECT_EQ(week[6].entries[0].id, afterMidnight.id);

    // entriesByDay gets no list of days. Its keys are the local midnights of days that have a
    // session, hence three keys and none for the 31st.
    const auto byDay = entriesByDay(entries, Calendar::current());
    EXPECT_EQ(byDay.size(), 3);
    // value() falls back to a default entry when the key or index is absent, so a wrong grouping
    // fails the comparison instead of reading out of range.
    EXPECT_EQ(byDay.value(localTime(2026, 3, 30)).value(0).id, nextDay.id);
    EXPECT_FALSE(byDay.contains(localTime(2026, 3, 31)));
}

// --- The week's hours ---

struct RangeCase {
    const char* name;
    QList<TimeEntry> entries;
    // First hour shown and the hour at which the last one ends: {7, 20} covers 13 hours, and 24
    // stands for the end of the day.
    HourRange expected;
};

TEST(CalendarWeek, HourRangeWidensFromSevenToTwentyAsSessionsNeed) {
    // This moment closes the open sessions in the table. The one begun on the 4th at 19:00 runs to
    // 21:15 and rounds up to 22; the one begun on the 3rd has passed midnight by then, so its day
    // is filled to 24.
    const Instant now = march(4, 21, 15);
    // Starts round down to the hour (06:15 and 06:59 both give 6) and ends round up, but on whole
    // minutes: 22:00:30 still counts as 22:00, while 22:01 needs the hour up to 23. An end at
    // midnight must count as hour 24; taken as hour 0 it would not widen the range at all.
    const RangeCase cases[] = {
        {"no sessions", {}, {7, 20}},
        {"within the day", {session(march(3, 9), march(3, 17))}, {7, 20}},
        {"early start", {session(march(3, 6, 15), march(3, 8))}, {6, 20}},
        {"just after midnight", {session(march(3, 0, 10), march(3, 1))}, {0, 20}},
        {"seconds past the hour", {session(march(3, 20), march(3, 22, 0, 30))}, {7, 22}},
        {"a minute past the hour", {session(march(3, 20), march(3, 22, 1))}, {7, 23}},
        {"late evening", {session(march(3, 20), march(3, 23, 30))}, {7, 24}},
        {"over midnight", {session(march(3, 18), march(4, 0, 30))}, {7, 24}},
        {"ending at midnight", {session(march(3, 18), march(4))}, {7, 24}},
        {"open over midnight", {session(march(3, 18), {})}, {7, 24}},
        {"open until now", {session(march(4, 19), {})}, {7, 22}},
        {"over all days",
         {session(march(2, 6, 59), march(2, 8)), session(march(6, 10), march(6, 21))},
         {6, 21}},
    };
    for (const RangeCase& c : cases) {
        // Entries are dealt out in turn over two columns, so the two sessions of the last case sit
        // in different days and the range has to cover both. A single entry lands in the column of
        // the 2nd although it starts later; the expected hours hold only if each session is cut at
        // the end of its own start day, not the column's.
        QList<CalendarColumn> days{{march(2), {}}, {march(3), {}}};
        for (qsizetype i = 0; i < c.entries.size(); ++i)
            days[i % 2].entries.append(c.entries[i]);
        EXPECT_EQ(hourRange(days, now, Calendar::current()), c.expected) << c.name;
    }
}

TEST(CalendarWeek, HourHeightFitsTheOfferedHeightDownToTwentySixPoints) {
    struct Case {
        double offered;
        HourRange range;
        double hourHeight;
        bool scrolls;
        double rowHeight;
    };
    // The row is hours times hour height plus a fixed 34. With 400 offered, 366 / 13 is about
    // 28.2, which fits. With 300 it would be about 20.5, so the height stays at 26, the row
    // becomes 26 * 13 + 34 = 372 and scrolls. The pair 372 and 371 pins the edge. An offered
    // height of 0 must still give the full row at 26.
    const Case cases[] = {
        {400, {7, 20}, (400.0 - 34) / 13, false, 400},
        {300, {7, 20}, 26, true, 372},
        {372, {7, 20}, 26, false, 372}, // exactly 26 fits
        {371, {7, 20}, 26, true, 372},
        {900, {0, 24}, (900.0 - 34) / 24, false, 900},
        {0, {0, 24}, 26, true, 26 * 24 + 34},
    };
    for (const Case& c : cases) {
        const HourFit fit = fitHours(c.offered, c.range);
        EXPECT_DOUBLE_EQ(fit.hourHeight, c.hourHeight) << c.offered;
        EXPECT_EQ(fit.scrolls, c.scrolls) << c.offered;
        EXPECT_DOUBLE_EQ(fit.rowHeight, c.rowHeight) << c.offered;
    }
}

// --- The week's lanes ---

struct Span {
    int fromHour, fromMinute, toHour, toMinute;
};

// The order of the spans is kept, not sorted; the newest-first case below depends on that.
QList<TimeEntry> sessionsAt(std::initializer_list<Span> spans) {
    QList<TimeEntry> entries;
    for (const Span& s : spans)
        entries.append(session(march(3, s.fromHour, s.fromMinute), march(3, s.toHour, s.toMinute)));
    return entries;
}

TEST(CalendarWeek, OverlappingSessionsTakeTheLowestFreeLane) {
    struct Case {
        const char* name;
        QList<TimeEntry> entries;
        QList<int> lanes; // in start order
    };
    // An end equal to the next start is no overlap. In the third case the 10:40 session finds lane
    // 0 free since 10:30 while lanes 1 and 2 are still taken, so it returns to 0. In the fourth,
    // 9:00 reuses lane 0 at the very moment it ends, and 9:15 then finds lane 0 taken until 9:30
    // and lane 1 until 12:00, so it opens lane 2.
    const Case cases[] = {
        {"back to back share a lane", sessionsAt({{9, 0, 10, 0}, {10, 0, 11, 0}}), {0, 0}},
        {"an overlap takes the next lane", sessionsAt({{9, 0, 10, 30}, {10, 0, 11, 0}}), {0, 1}},
        {"a third overlap, then back to the first free lane",
         sessionsAt({{9, 0, 10, 30}, {10, 0, 11, 0}, {10, 15, 10, 45}, {10, 40, 11, 30}}),
         {0, 1, 2, 0}},
        {"a lane is free again once its last session ended",
         sessionsAt({{8, 0, 9, 0}, {8, 30, 12, 0}, {9, 0, 9, 30}, {9, 15, 9, 45}}),
         {0, 1, 0, 2}},
        {"given newest first, laid out by start",
         sessionsAt({{10, 0, 11, 0}, {9, 0, 10, 30}}),
         {0, 1}},
    };
    for (const Case& c : cases) {
        const QList<Placed> placed = laidOut(c.entries, 30, 7, march(4), Calendar::current());
        ASSERT_EQ(placed.size(), c.lanes.size()) << c.name;
        for (qsizetype i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].lane, c.lanes[i]) << c.name << " #" << i;
            // Each lane moves a block 6 to the right, so lane 2 starts at 12.
            EXPECT_EQ(placed[i].offsetX, c.lanes[i] * 6.0) << c.name << " #" << i;
            if (i > 0) {
                EXPECT_LE(placed[i - 1].entry.startedAt, placed[i].entry.startedAt) << c.name;
            }
        }
    }
}

TEST(CalendarWeek, BlocksFollowTheStartAndTheTrackedDuration) {
    TimeEntry paused = session(march(3, 14, 0), march(3, 16, 0));
    // The session still ends at 16:00, but only one of its two hours is tracked. Its block is
    // therefore 30 high and not 60, while its start stays at 14:00.
    paused.pausedSeconds = 3600;
    const TimeEntry open = session(march(3, 10, 0), {});
    struct Case {
        const char* name;
        TimeEntry entry;
        double hourHeight;
        double offsetY;
        double height;
    };
    // The offset is the hours since 7:00 times the hour height: 9:00 at 30 an hour gives 60.
    // Seconds are left out of the offset but count in the height, so 7:30:50 sits at 20 and is
    // 3550 / 3600 of 40 high. Five minutes would be 2.5 high and are raised to 16. The day ends at
    // 17 * 30 = 510; a 23:55 block of height 16 would run past that, so it is moved up to 494.
    const Case cases[] = {
        {"an hour and a half", session(march(3, 9, 0), march(3, 10, 30)), 30, 60, 45},
        {"a few minutes stay visible", session(march(3, 9, 0), march(3, 9, 5)), 30, 60, 16},
        {"only the start minute places it", session(march(3, 7, 30, 50), march(3, 8, 30)), 40, 20,
         40 * (3600 - 50) / 3600.0},
        {"pauses leave the block shorter", paused, 30, 210, 30},
        {"an open session ends now", open, 30, 90, 45},
        {"over midnight, cut at the end of its day", session(march(3, 22), march(4, 2)), 30, 450,
         60},
        {"minutes before midnight stay inside the day", session(march(3, 23, 55), march(4, 0, 30)),
         30, 510 - 16, 16},
    };
    for (const Case& c : cases) {
        const QList<Placed> placed =
            laidOut({c.entry}, c.hourHeight, 7, march(3, 11, 30), Calendar::current());
        ASSERT_EQ(placed.size(), 1) << c.name;
        EXPECT_DOUBLE_EQ(placed[0].offsetY, c.offsetY) << c.name;
        EXPECT_DOUBLE_EQ(placed[0].height, c.height) << c.name;
    }
}

TEST(CalendarWeek, HeaderTotalsCountOpenSessionsUpToNow) {
    const QList<TimeEntry> day{session(march(3, 9), march(3, 10)), session(march(3, 11), {})};
    EXPECT_EQ(totalText(total(day, march(3, 11, 5))), QStringLiteral("1h 5m"));
    EXPECT_EQ(totalText(total(day, march(3, 12, 0))), QStringLiteral("2h"));
    // A day without tracked time shows a dot, not a zero duration.
    EXPECT_EQ(totalText(total({}, march(3, 12))), QStringLiteral("·"));
}

TEST(CalendarWeek, BlockTextsNameTheProjectAndItsTime) {
    const QLocale locale;
    // The one layout of a time of day.
    const auto at = [&](int hour, int minute) {
        // Expected times go through the same formatter as the tooltip, so the cases check how the
        // text is put together and do not depend on the locale's way of writing a time.
        return hoursAndMinutes(QTime(hour, minute), locale);
    };
    const TimeEntry numbered = session(march(3, 9), march(3, 10, 30), QStringLiteral("Harbour"),
                                       QStringLiteral("P26014"), QStringLiteral("Facade"));
    // A LOCAL: serial is not shown as a number; the label falls back to the project's name, as it
    // does for the empty serial below.
    const TimeEntry waiting =
        session(march(3, 9), {}, {}, QStringLiteral("LOCAL:1234"), QStringLiteral("Kiosk"));
    const TimeEntry unnumbered =
        session(march(3, 9), march(3, 9, 40), {}, {}, QStringLiteral("Sketches"));
    const TimeEntry meeting = internal(march(3, 13), march(3, 14), QStringLiteral("Team meeting"));
    // Only the running session is measured against this moment, giving 9:00 to 10:00 = 1h. The
    // numbered session ends after it, at 10:30, and still reads 1h 30m, because a finished session
    // uses its own end.
    const Instant now = march(3, 10);

    struct Case {
        const char* name;
        TimeEntry entry;
        QString label;
        QString detail;
        QString tooltip;
    };
    // For internal time the block's detail is the description, since the label is just the word
    // "internal"; its duration appears in the tooltip alone.
    const Case cases[] = {
        {"numbered", numbered, "P26014", "1h 30m",
         "Facade · " + at(9, 0) + "–" + at(10, 30) + " · 1h 30m"},
        {"waiting for a number, running", waiting, "Kiosk", "1h",
         "Kiosk · " + at(9, 0) + "–running · 1h"},
        {"without a number", unnumbered, "Sketches", "40m",
         "Sketches · " + at(9, 0) + "–" + at(9, 40) + " · 40m"},
        {"internal time", meeting, "internal", "Team meeting",
         "Team meeting · " + at(13, 0) + "–" + at(14, 0) + " · 1h"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blockLabel(c.entry), c.label) << c.name;
        EXPECT_EQ(blockDetail(c.entry, now), c.detail) << c.name;
        EXPECT_EQ(blockTooltip(c.entry, now, locale, Calendar::current()), c.tooltip) << c.name;
    }
}

// --- The month ---

TEST(CalendarMonth, GridStartsOnMondayWithBlanksBeforeTheFirstDay) {
    // The ISO calendar starts its week on Monday whatever the system's settings are, which keeps
    // the number of blanks fixed.
    const Calendar iso = Calendar::iso8601();
    struct Case {
        const char* name;
        QList<AppModel::CalendarDay> days;
        int blanks;
    };
    // The blanks are the weekdays from Monday up to the first day: two before a Wednesday, six
    // before a Sunday, which is the most there can be. An empty month must give 0 without looking
    // at a first day.
    const Case cases[] = {
        {"no days", {}, 0},
        {"June 2026 starts on a Monday", daysOf(1, 30, 6), 0},
        {"April 2026 starts on a Wednesday", daysOf(1, 30, 4), 2},
        {"March 2026 starts on a Sunday", daysOf(1, 31, 3), 6},
        {"February 2026 starts on a Sunday", daysOf(1, 28, 2), 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leadingBlanks(c.days, iso), c.blanks) << c.name;

    // The names have to begin on Monday just as the blanks do, or days would stand under the wrong
    // weekday.
    EXPECT_EQ(weekdayNames(QLocale()),
              QStringList({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
}

TEST(CalendarMonth, BarsCompareEachDayWithTheBusiestDayOfAtLeastAnHour) {
    // Builds a month with one day for each total given, in seconds; the zero totals from daysOf
    // are overwritten in order.
    const auto month = [](std::initializer_list<double> totals) {
        QList<AppModel::CalendarDay> days = daysOf(1, int(totals.size()));
        int i = 0;
        for (double total : totals)
            days[i++].total = total;
        return days;
    };
    // The floor of an hour holds for an empty month too, so the value that bar() divides by is not
    // zero. It also keeps a month whose best day is 30 minutes from showing that day as a full
    // bar.
    EXPECT_EQ(busiest({}), 3600);
    EXPECT_EQ(busiest(month({0, 1800, 600})), 3600);
    EXPECT_EQ(busiest(month({14400, 28800, 0})), 28800);

    struct Case {
        const char* name;
        double total, busiest;
        Bar bar;
    };
    // Opacity is 0.35 + 0.45 * fraction, so half gives 0.575 and a full bar 0.8. One minute of
    // eight hours would be about 0.2 wide out of 100 and is raised to 4, while its fraction and
    // opacity keep the true share.
    const Case cases[] = {
        {"half an hour in a quiet month", 1800, 3600, {0.5, 50, 0.575}},
        {"four of eight hours", 14400, 28800, {0.5, 50, 0.575}},
        {"the busiest day", 28800, 28800, {1, 100, 0.8}},
        {"a minute in a busy month", 60, 28800, {60 / 28800.0, 4, 0.35 + 0.45 * 60 / 28800.0}},
    };
    for (const Case& c : cases) {
        // The qualified name is needed: the variable bar is already in scope in its own
        // initialiser and would hide the function.
        const Bar bar = CalendarLayout::bar(c.total, c.busiest, 100);
        EXPECT_DOUBLE_EQ(bar.fraction, c.bar.fraction) << c.name;
        EXPECT_DOUBLE_EQ(bar.width, c.bar.width) << c.name;
        EXPECT_DOUBLE_EQ(bar.opacity, c.bar.opacity) << c.name;
    }
}

TEST(CalendarMonth, TheLongestSessionColoursTheBarAndTheFirstOfEqualsWins) {
    const TimeEntry harbour = session(march(3, 9), march(3, 10), QStringLiteral("Harbour"));
    const TimeEntry library = session(march(3, 11), march(3, 12), QStringLiteral("Library"));
    const TimeEntry meeting = internal(march(3, 13), march(3, 15), QStringLiteral("Planning"));
    const TimeEntry running = session(march(3, 16), {}, QStringLiteral("Station"));

    EXPECT_EQ(longest({}, march(4)), nullptr);
    // The list is a temporary that lives until the end of the statement, so the returned pointer
    // is read at once and not kept.
    EXPECT_EQ(longest({harbour, library}, march(4))->id, harbour.id);
    EXPECT_EQ(longest({library, harbour}, march(4))->id, library.id);
    EXPECT_EQ(longest({harbour, meeting}, march(4))->id, meeting.id);
    // An open session is measured at the moment given.
    EXPECT_EQ(longest({meeting, running}, march(3, 17))->id, meeting.id);
    // By 19:00 the running session has reached three hours and passes the two-hour meeting; at
    // 17:00 it had only one.
    EXPECT_EQ(longest({meeting, running}, march(3, 19))->id, running.id);

    EXPECT_EQ(sessionColour(meeting), Palette::internalWork());
    const ProjectColour colour = ProjectColour::of(harbour);
    EXPECT_EQ(sessionColour(harbour), QColor::fromHsvF(float(colour.hue), float(colour.saturation),
                                                       float(colour.brightness)));
}

// --- The legend ---

TEST(CalendarLegendClients, GroupsByClientLargestFirst) {
    // Harbour adds up to 2 h from two sessions that are not adjacent, and Internal to 30 + 60
    // minutes, so groups must be summed over the whole list before sorting. Every session here is
    // finished, so the moment passed to legendClients does not affect the totals.
    const QList<TimeEntry> entries{
        session(march(3, 9), march(3, 10), QStringLiteral("Harbour")),
        internal(march(3, 10), march(3, 10, 30), QStringLiteral("Planning")),
        session(march(3, 11), march(3, 14), QStringLiteral("Library")),
        internal(march(3, 14), march(3, 15), QStringLiteral("Team meeting")),
        session(march(3, 15), march(3, 15, 45), QStringLiteral("harbour")),
        session(march(3, 16), march(3, 16, 30), {}, QStringLiteral("P26099"),
                QStringLiteral("Sketches")),
        session(march(3, 17), march(3, 18), QStringLiteral("Harbour")),
    };
    const QList<LegendClient> clients = legendClients(entries, march(4));
    QStringList names;
    QList<double> totals;
    for (const LegendClient& client : clients) {
        names.append(client.name);
        totals.append(client.total);
    }
    // Internal time from several descriptions is one element; letter case keeps clients
    // apart; a session without a client goes under its project's name.
    EXPECT_EQ(names, QStringList({"Library", "Harbour", "Internal", "harbour", "Sketches"}));
    EXPECT_EQ(totals, QList<double>({10800, 7200, 5400, 2700, 1800}));
    EXPECT_EQ(clients[2].colour, Palette::internalWork());
    // Harbour and harbour are listed separately but still share a colour, so letter case matters
    // for the grouping and not for the colour.
    EXPECT_EQ(clients[1].colour, clients[3].colour);
    // Exactly five clients fill the legend, which leaves nothing to sum up.
    EXPECT_FALSE(legendRest(clients));
}

TEST(CalendarLegendClients, ListsFiveAndSumsTheRest) {
    const auto clientsNamed = [](QStringList names) {
        QList<TimeEntry> entries;
        int hour = 1;
        // Each a little shorter than the one before, so the order is the given one.
        for (const QString& name : names) {
            // The nth client gets 60 - n minutes: A 59, E 55, F 54, G 53, H 52. Adding to the
            // Instant counts in seconds.
            entries.append(session(march(3, hour), march(3, hour) + 3600 - hour * 60, name));
            ++hour;
        }
        return legendClients(entries, march(4));
    };
    EXPECT_TRUE(legendClients({}, march(4)).isEmpty());
    EXPECT_FALSE(legendRest(clientsNamed({"A", "B", "C", "D", "E"})));

    const auto six = legendRest(clientsNamed({"A", "B", "C", "D", "E", "F"}));
    ASSERT_TRUE(six);
    EXPECT_EQ(six->text, QStringLiteral("+1 more · 54m"));
    EXPECT_EQ(six->tooltip, QStringLiteral("F: 54m"));

    // The rest is F, G and H: 54 + 53 + 52 = 159 minutes, or 2h 39m. The tooltip gives one client
    // a line, still largest first.
    const auto eight = legendRest(clientsNamed({"A", "B", "C", "D", "E", "F", "G", "H"}));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->text, QStringLiteral("+3 more · 2h 39m"));
    EXPECT_EQ(eight->tooltip, QStringLiteral("F: 54m\nG: 53m\nH: 52m"));
}

TEST(CalendarLegendClients, TheRestReadsWholeAndLongNamesGiveWay) {
    QList<TimeEntry> entries;
    // Seven clients give five listed entries and a rest of two, which makes the six painted items
    // expected below.
    for (int hour = 1; hour <= 7; ++hour)
        entries.append(
            session(march(3, hour), march(3, hour) + 3600 - hour * 60,
                    QStringLiteral("Client %1 with a very long registered name").arg(hour)));
    for (const int width : {620, 900}) {
        SCOPED_TRACE(width);
        CalendarLegend legend;
        // Sized while hidden: the entries show it.
        legend.resize(width, legend.sizeHint().height());
        legend.setEntries(entries, march(4));
        // grab() renders the widget without showing it on screen. The rectangles are read
        // afterwards because they come from painting.
        legend.grab();
        const QList<PaintedItem> items = legend.paintedItems();
        ASSERT_EQ(items.size(), 6);
        const QRect rest = items.last().rect;
        ASSERT_TRUE(legend.rest());
        // The full text width in the font size assumed for the legend, rounded up. The check below
        // allows one unit less for rounding. The rest must not be shortened; the five names give
        // up the space instead, yet each must keep some width.
        const int whole =
            int(std::ceil(QFontMetricsF(uiFont(11)).horizontalAdvance(legend.rest()->text)));
        EXPECT_GE(rest.width(), whole - 1) << rest.width();
        EXPECT_LE(rest.right(), width);
        for (qsizetype i = 0; i < 5; ++i)
            EXPECT_GT(items[i].rect.width(), 0) << i;
    }
}

TEST(CalendarLegendClients, AClientTakesTheColourOfItsLastSessionAndRunningTimeCounts) {
    // A client literally named "Internal" shares internal time's element.
    const TimeEntry named = session(march(3, 9), march(3, 10), QStringLiteral("Internal"));
    const TimeEntry meeting = internal(march(3, 10), march(3, 11), QStringLiteral("Planning"));
    const TimeEntry running = session(march(3, 12), {}, QStringLiteral("Harbour"));

    const QList<LegendClient> byMeeting = legendClients({named, meeting}, march(4));
    ASSERT_EQ(byMeeting.size(), 1);
    EXPECT_EQ(byMeeting[0].colour, Palette::internalWork());
    // The same two sessions in reverse order. The named one starts earlier but now stands last in
    // the list and sets the colour, so "last" means list order and not start time.
    const QList<LegendClient> byNamed = legendClients({meeting, named}, march(4));
    EXPECT_EQ(byNamed[0].colour, sessionColour(named));

    // Ten minutes after the start the total is 600 seconds; the next line moves only the moment,
    // and the total must grow with it.
    EXPECT_EQ(legendClients({running}, march(3, 12, 10))[0].total, 600);
    EXPECT_EQ(legendClients({running}, march(3, 12, 20))[0].total, 1200);
}

} // namespace
} // namespace vok::testing
