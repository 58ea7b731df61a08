/*
 * Checks the wording of the History screen apart from any widget: titles, subtitles, button help,
 * counts, session lines and sync badges. Nothing here builds a model or a view. Each test hands
 * plain values such as an instant, a scope, an upload state or a time entry to HistoryTexts and
 * compares the returned strings, symbols and flags with literals, mostly from a table of cases.
 * The current moment, calendar, zone and locale are passed in as arguments where a text depends on
 * them, so the fixed constants and onDate() below make the results the same on any machine.
 */
#include "model/ModelHarness.h"

#include "app/views/history/HistoryTexts.h"
#include "support/DateText.h"

#include <gmock/gmock.h>

namespace vok::testing {
namespace {

namespace Texts = HistoryTexts;

// The locale is fixed because the expected strings spell out English weekday and month names and
// the AM/PM clock.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
// Instants are both built and formatted in this zone. If the two sides used different zones, a
// midnight could land on the neighbouring day and 9:00 would print as another hour.
const QTimeZone kZone("Europe/Amsterdam");

Calendar calendar() {
    return Calendar::gregorian(kZone);
}

// The year is fixed at 2026, and leaving out the time gives midnight, which is how a day is named
// in these tests. So onDate(3, 4) is the start of Wednesday 4 March and onDate(3, 4, 10) is ten in
// the morning of that day.
Instant onDate(int month, int day, int hour = 0, int minute = 0) {
    return calendar().instant(QDate(2026, month, day), QTime(hour, minute));
}

// The days are midnights while now is 10:00, so the title has to come from comparing calendar
// days, not elapsed hours: 3 March 0:00 lies 34 hours back and is still "Yesterday".
TEST(HistoryTexts, DayTitleNamesTodayYesterdayOrTheWeekday) {
    const Instant now = onDate(3, 4, 10); // a Wednesday
    const struct {
        Instant day;
        const char* title;
    } cases[] = {
        {onDate(3, 4), "Today"},      {onDate(3, 3), "Yesterday"}, {onDate(3, 2), "Monday"},
        {onDate(2, 25), "Wednesday"}, // a week ago: the weekday, never "Today"
        {onDate(1, 1), "Thursday"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts::dayTitle(c.day, now, calendar(), kEnglish), QLatin1String(c.title))
            << c.title;
}

// Durations drop a part that is zero, except that an empty total still reads "0m": 7500 seconds
// give "2h 5m" and 10800 give "3h".
TEST(HistoryTexts, SubtitlesCarryTheTotalAndTheHandInCaption) {
    EXPECT_EQ(Texts::daySubtitle(onDate(3, 4), 0, calendar(), kEnglish),
              QStringLiteral("March 4, 2026 · 0m"));
    EXPECT_EQ(Texts::daySubtitle(onDate(3, 4), 2 * 3600 + 300, calendar(), kEnglish),
              QStringLiteral("March 4, 2026 · 2h 5m"));
    // The flag decides whether the caption is shown at all. With false the text passed in is
    // dropped together with its separator.
    EXPECT_EQ(Texts::periodSubtitle(3 * 3600, false, QStringLiteral("ignored")),
              QStringLiteral("3h"));
    EXPECT_EQ(Texts::periodSubtitle(3 * 3600, true, QStringLiteral("Nothing tracked")),
              QStringLiteral("3h · Nothing tracked"));
    // An emptied period whose sheet is not read yet: nothing is said about it.
    EXPECT_EQ(Texts::periodSubtitle(0, true, UploadState::unread().caption(false)),
              QStringLiteral("0m"));
}

// Week and month share the word "period" for stepping, and differ just in the name of the present
// one.
TEST(HistoryTexts, NavigationTextsFollowTheScope) {
    const struct {
        HistoryScope scope;
        const char* present;
        const char* previousHelp;
        const char* nextHelp;
        const char* nextLabel;
    } cases[] = {
        {HistoryScope::day, "Today", "Previous day (Ctrl+←)", "Next day (Ctrl+→)", "Next day"},
        {HistoryScope::week, "This week", "Previous period (Ctrl+←)", "Next period (Ctrl+→)",
         "Next period"},
        {HistoryScope::month, "This month", "Previous period (Ctrl+←)", "Next period (Ctrl+→)",
         "Next period"},
    };
    for (const auto& c : cases) {
        // The expected texts are read as UTF-8 because of the arrows in them; QLatin1String would
        // turn each byte of an arrow into a character of its own.
        EXPECT_EQ(Texts::presentTitle(c.scope), QString::fromUtf8(c.present));
        EXPECT_EQ(Texts::stepHelp(c.scope, false), QString::fromUtf8(c.previousHelp));
        EXPECT_EQ(Texts::stepHelp(c.scope, true), QString::fromUtf8(c.nextHelp));
        EXPECT_EQ(Texts::stepLabel(c.scope, true), QString::fromUtf8(c.nextLabel));
    }
}

TEST(HistoryTexts, PresentAndNextFollowWhatIsShown) {
    // Weeks and months are cut by the ISO calendar, whose weeks start on Monday, while days are
    // compared with calendar(). With now on Wednesday 4 March, this week runs from 2 to 8 March
    // and last week from 23 February to 1 March.
    const Calendar periods = Calendar::iso8601(kZone);
    const Instant now = onDate(3, 4, 10);
    const TimesheetPeriod thisWeek(TimesheetPeriod::Kind::week, now, periods);
    const TimesheetPeriod lastWeek = thisWeek.offset(-1, periods);
    const TimesheetPeriod thisMonth(TimesheetPeriod::Kind::month, now, periods);
    const TimesheetPeriod lastMonth = thisMonth.offset(-1, periods);
    const struct {
        const char* what;
        HistoryScope scope;
        Instant day;
        // The day after the one shown, or nothing when there is no later day to step to. It counts
        // in the day scope alone: the last row has a next day and still cannot step, because its
        // period is the current one.
        std::optional<Instant> nextDay;
        TimesheetPeriod period;
        bool showsNow;
        bool canStep;
    } cases[] = {
        {"today", HistoryScope::day, onDate(3, 4), std::nullopt, thisWeek, true, false},
        {"yesterday", HistoryScope::day, onDate(3, 3), onDate(3, 4), thisWeek, false, true},
        {"this week", HistoryScope::week, onDate(3, 4), std::nullopt, thisWeek, true, false},
        {"last week", HistoryScope::week, onDate(2, 25), onDate(2, 26), lastWeek, false, true},
        {"this month", HistoryScope::month, onDate(3, 4), std::nullopt, thisMonth, true, false},
        {"last month", HistoryScope::month, onDate(2, 1), onDate(2, 2), lastMonth, false, true},
        // The day shown moved out of the period: the period decides in a week or month.
        {"this week, an old day", HistoryScope::week, onDate(1, 5), onDate(1, 6), thisWeek, true,
         false},
    };
    for (const auto& c : cases) {
        // In each row the two answers are opposites: what shows the present has nothing after it,
        // and what lies in the past can step forward.
        EXPECT_EQ(Texts::isShowingNow(c.scope, c.day, c.period, now, calendar(), periods),
                  c.showsNow)
            << c.what;
        EXPECT_EQ(Texts::canStepForward(c.scope, c.nextDay, c.period, now, periods), c.canStep)
            << c.what;
    }
    // Next stays enabled into the current week from the last second of the one before.
    EXPECT_TRUE(
        Texts::canStepForward(HistoryScope::week, std::nullopt, lastWeek, thisWeek.start, periods));
    // One second before this week starts, now still falls in lastWeek. That week is then the
    // present one, so there is nothing to step to.
    EXPECT_FALSE(Texts::canStepForward(HistoryScope::week, std::nullopt, lastWeek,
                                       thisWeek.start - 1, periods));
}

// The argument tells whether anything was ever tracked. Without history the note explains how to
// start; with it the note reassures that the other days are still there.
TEST(HistoryTexts, EmptyNoteTellsNeverTrackedFromNothingHere) {
    EXPECT_EQ(Texts::emptyTexts(false).title, QStringLiteral("Nothing tracked yet"));
    EXPECT_EQ(Texts::emptyTexts(false).detail,
              QStringLiteral("Click the clock in the top bar, pick a project, and press Start."));
    EXPECT_EQ(Texts::emptyTexts(true).title, QStringLiteral("Nothing tracked here"));
    EXPECT_EQ(Texts::emptyTexts(true).detail,
              QStringLiteral("Nothing on this day. The rest of your history is still there."));
}

TEST(HistoryTexts, HandInHelpSaysWhereTheFileGoes) {
    const QString file = QStringLiteral("/share/Ann/2026/weeks/2026-W10.csv");
    const UploadState never = UploadState::neverUploaded(3);
    const UploadState upToDate = UploadState::upToDate(onDate(3, 4, 9));
    const UploadState changed = UploadState::changedSince(onDate(3, 4, 9), 1);
    // Begins with the full stop that closes the sentence before it, which is why the help texts
    // themselves end without one.
    const QString running = QStringLiteral(". The running timer is left out. Stop it first to "
                                           "include it");
    const struct {
        // Without a file the setup hint replaces everything else, even for a running entry under
        // automatic hand-in, as the first row has it. With a file, the running note is added after
        // whatever the state says. An up-to-date sheet is named by its last path part, the other
        // texts give the whole path.
        std::optional<QString> file;
        UploadState state;
        bool automatic;
        bool runningEntry;
        QString help;
    } cases[] = {
        {std::nullopt, never, true, true,
         QStringLiteral("Set up the studio folder under Studio in the sidebar")},
        {file, upToDate, true, false,
         QStringLiteral("Already uploaded. Sending again simply rewrites 2026-W10.csv")},
        {file, upToDate, false, true,
         QStringLiteral("Already uploaded. Sending again simply rewrites 2026-W10.csv") + running},
        {file, never, true, false,
         QStringLiteral("Goes up by itself within ten minutes. This sends it now, and writes ") +
             file},
        {file, changed, false, false, QStringLiteral("Writes ") + file},
        {file, never, false, true, QStringLiteral("Writes ") + file + running},
        {file, UploadState::unreadable(), true, false,
         QStringLiteral("Its sheet was changed outside Vok and can't be read. Move ") + file +
             QStringLiteral(" aside to hand in again")},
        {file, UploadState::unreadable(), false, true,
         QStringLiteral("Its sheet was changed outside Vok and can't be read. Move ") + file +
             QStringLiteral(" aside to hand in again") + running},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts::uploadHelp(c.file, c.state, c.automatic, c.runningEntry), c.help);
}

// Being up to date does not disable the button, since a sheet may be sent again; an upload in
// progress does. The symbol follows the state alone, so it keeps its checkmark while uploading.
TEST(HistoryTexts, HandInButtonStaysEnabledExceptWhenItCannotSend) {
    const struct {
        UploadState state;
        bool uploading;
        bool enabled;
        const char* symbol;
    } cases[] = {
        {UploadState::neverUploaded(2), false, true, "arrow.up.arrow.down"},
        {UploadState::changedSince(1, 2), false, true, "arrow.up.arrow.down"},
        {UploadState::upToDate(1), false, true, "checkmark.circle"},
        {UploadState::upToDate(1), true, false, "checkmark.circle"},
        {UploadState::noSharedFolder(), false, false, "arrow.up.arrow.down"},
        {UploadState::nothingTracked(), false, false, "arrow.up.arrow.down"},
        // A press waits for the look at the sheet.
        {UploadState::unread(), false, true, "arrow.up.arrow.down"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Texts::handInEnabled(c.state, c.uploading), c.enabled) << c.symbol;
        EXPECT_EQ(Texts::handInSymbol(c.state), QLatin1String(c.symbol));
    }
}

// A finished hour on 4 March. Only the serial and the internal flag vary, so a difference in the
// count can come from nothing else.
TimeEntry entryOn(const QString& serial, bool internal = false) {
    TimeEntry entry = sessionAt(onDate(3, 4, 9), onDate(3, 4, 10));
    entry.projectSerial = serial;
    entry.isInternal = internal;
    return entry;
}

TEST(HistoryTexts, CountsSessionsAndDistinctProjectNumbers) {
    EXPECT_EQ(Texts::countPhrase(0), QStringLiteral("0 sessions"));
    EXPECT_EQ(Texts::countPhrase(1), QStringLiteral("1 session"));
    EXPECT_EQ(Texts::countPhrase(2), QStringLiteral("2 sessions"));
    // Sessions with the same serial count as one project. Internal entries, whose serial is empty,
    // count together as one more, so two of them beside P1 give 2 and not 3.
    EXPECT_EQ(Texts::projectCount({entryOn("P1"), entryOn("P1")}), QStringLiteral("1 project"));
    EXPECT_EQ(Texts::projectCount({entryOn("P1"), entryOn("P2"), entryOn("P3")}),
              QStringLiteral("3 projects"));
    // Internal time carries no number: two descriptions and a project make two.
    EXPECT_EQ(Texts::projectCount({entryOn({}, true), entryOn({}, true), entryOn("P1")}),
              QStringLiteral("2 projects"));
}

TEST(HistoryTexts, SessionLineTimesAndPauses) {
    // The locale's short time puts a narrow no-break space before AM.
    TimeEntry finished = sessionAt(onDate(3, 4, 9), onDate(3, 4, 10, 30));
    EXPECT_EQ(Texts::timeRange(finished, kZone, kEnglish),
              QStringLiteral("9:00\u202FAM – 10:30\u202FAM"));
    // An entry without an end reads "running", and setting pausedAt on that same entry turns the
    // word into "paused".
    TimeEntry running = sessionAt(onDate(3, 4, 9), std::nullopt);
    EXPECT_EQ(Texts::timeRange(running, kZone, kEnglish), QStringLiteral("9:00\u202FAM – running"));
    TimeEntry paused = running;
    paused.pausedAt = onDate(3, 4, 9, 30);
    EXPECT_EQ(Texts::timeRange(paused, kZone, kEnglish), QStringLiteral("9:00\u202FAM – paused"));

    // A total of a minute or less is left out: 60 seconds give no text, 61 give "1m". In the third
    // row the 600 seconds of earlier pauses and the 1200 from 9:30 to 9:50 add up to 30 minutes.
    const struct {
        double pausedSeconds;
        std::optional<Instant> pausedAt;
        std::optional<Instant> endedAt;
        Instant now;
        const char* text;
    } cases[] = {
        {60, std::nullopt, onDate(3, 4, 10), onDate(3, 4, 11), ""},
        {61, std::nullopt, onDate(3, 4, 10), onDate(3, 4, 11), "· 1m paused"},
        // A pause in progress counts up to now, on top of the earlier ones.
        {600, onDate(3, 4, 9, 30), std::nullopt, onDate(3, 4, 9, 50), "· 30m paused"},
        // A finished session's open pause ends with the session, not now.
        {0, onDate(3, 4, 9, 50), onDate(3, 4, 10), onDate(3, 4, 12), "· 10m paused"},
    };
    for (const auto& c : cases) {
        TimeEntry entry = sessionAt(onDate(3, 4, 9), c.endedAt);
        entry.pausedSeconds = c.pausedSeconds;
        entry.pausedAt = c.pausedAt;
        EXPECT_EQ(Texts::pausedText(entry, c.now), QString::fromUtf8(c.text)) << c.text;
    }
}

// The states overlap, so their order matters: an open entry shows paused or running even if it has
// an upload time, then an upload time wins, and only then is a missing number looked at. Internal
// time needs no number, so the same empty serial that blocks a project leaves it merely waiting.
TEST(HistoryTexts, SyncBadgeTellsOpenFirstThenHandedInThenWhetherItCanGo) {
    using Tint = Texts::SyncLook::Tint;
    const Instant uploaded = onDate(3, 4, 12);
    // Built with the shared date helper, so this checks the prefix, the instant and the zone, not
    // the date format itself.
    const QString uploadedTip =
        QStringLiteral("Uploaded ") + mediumDateShortTime(uploaded, kEnglish, kZone);
    const QString noNumber =
        QStringLiteral("This project has no number yet, so it cannot be uploaded");
    const struct {
        const char* what;
        std::function<void(TimeEntry&)> arrange;
        const char* symbol;
        Tint tint;
        QString tooltip;
    } cases[] = {
        {"paused, even when handed in",
         [&](TimeEntry& e) {
             e.endedAt.reset();
             e.pausedAt = onDate(3, 4, 9, 30);
             e.uploadedAt = uploaded;
         },
         "pause.circle.fill", Tint::waiting, QStringLiteral("Paused")},
        {"running, even when handed in",
         [&](TimeEntry& e) {
             e.endedAt.reset();
             e.uploadedAt = uploaded;
         },
         "record.circle", Tint::wrong, QStringLiteral("Still running")},
        {"handed-in internal time",
         [&](TimeEntry& e) {
             e.isInternal = true;
             e.projectSerial.clear();
             e.uploadedAt = uploaded;
         },
         "checkmark.circle.fill", Tint::done, uploadedTip},
        {"internal time waiting",
         [](TimeEntry& e) {
             e.isInternal = true;
             e.projectSerial.clear();
         },
         "circle.dotted", Tint::secondary, QStringLiteral("Not uploaded yet")},
        {"numbered project waiting", [](TimeEntry&) {}, "circle.dotted", Tint::secondary,
         QStringLiteral("Not uploaded yet")},
        {"project waiting for its number",
         [](TimeEntry& e) { e.projectSerial = QStringLiteral("LOCAL:1234"); }, "number.circle",
         Tint::waiting, noNumber},
        {"project without any number", [](TimeEntry& e) { e.projectSerial.clear(); },
         "number.circle", Tint::waiting, noNumber},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh, finished entry that already carries a project number; the
        // case that changes nothing relies on that.
        TimeEntry entry = sessionAt(onDate(3, 4, 9), onDate(3, 4, 10));
        c.arrange(entry);
        const Texts::SyncLook look = Texts::syncLook(entry, kZone, kEnglish);
        EXPECT_EQ(look.symbol, QLatin1String(c.symbol)) << c.what;
        EXPECT_EQ(look.tint, c.tint) << c.what;
        EXPECT_EQ(look.tooltip, c.tooltip) << c.what;
    }
}

} // namespace
} // namespace vok::testing
