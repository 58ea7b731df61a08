/*
 * Tests the rules applied to a session draft while it is edited: moving it to another day,
 * changing its from and to times, deciding whether it can be saved, and wording the texts about
 * it. The functions are called directly, without a widget or a model. Those that change a draft
 * return the changed one, so the tests can compare it with the input. Expected instants come from
 * localTime() and are read back through the Amsterdam calendar, so the two have to agree on the
 * time zone.
 */
#include "app/views/history/EditorDraft.h"

#include "model/ModelHarness.h"

#include <gmock/gmock.h>

namespace vok {
namespace {

using testing::localTime;
using testing::sessionAt;

const QLocale kDutch(QLocale::Dutch, QLocale::Netherlands);

Calendar amsterdam() {
    return Calendar::gregorian(QTimeZone("Europe/Amsterdam"));
}

// Turns an instant into wall-clock text, so that a failure prints a readable time. ISODate leaves
// out fractions, so two instants within the same second compare equal.
std::string draftAt(std::optional<Instant> t) {
    if (!t)
        return "none";
    return amsterdam().dateTime(*t).toString(Qt::ISODate).toStdString();
}

TEST(EditorDraftTest, AnotherDayKeepsTheStartTimeOfDayAndTheLength) {
    struct Case {
        const char* what;
        TimeEntry draft;
        QDate day;
        Instant start;
        std::optional<Instant> end;
    };
    // The start keeps its time of day and the end follows at the old length. In the gap case 02:30
    // to 03:30 becomes 03:00 plus one hour, so it ends at 04:00 and not at the old 03:30. A
    // session without an end stays open, and an invalid date leaves the times as they were.
    const Case cases[] = {
        {"a finished session",
         sessionAt(localTime(2026, 3, 4, 9, 30, 15), localTime(2026, 3, 4, 11)), QDate(2026, 3, 10),
         localTime(2026, 3, 10, 9, 30, 15), localTime(2026, 3, 10, 11)},
        // 02:30 does not exist on 29 March in Amsterdam: the next time that does is 03:00.
        {"into a daylight-saving gap",
         sessionAt(localTime(2026, 3, 4, 2, 30), localTime(2026, 3, 4, 3, 30)), QDate(2026, 3, 29),
         localTime(2026, 3, 29, 3), localTime(2026, 3, 29, 4)},
        {"a running session", sessionAt(localTime(2026, 3, 4, 9), std::nullopt), QDate(2026, 3, 2),
         localTime(2026, 3, 2, 9), std::nullopt},
        {"a day that is no date", sessionAt(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10)),
         QDate(), localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TimeEntry moved = EditorDraft::withDay(c.draft, c.day, amsterdam());
        EXPECT_EQ(draftAt(moved.startedAt), draftAt(c.start));
        EXPECT_EQ(draftAt(moved.endedAt), draftAt(c.end));
        EXPECT_EQ(moved.pausedSeconds, c.draft.pausedSeconds);
    }
}

TEST(EditorDraftTest, TheToTimeLandsOnTheStartsDayExceptMidnightAfterALaterStart) {
    struct Case {
        const char* what;
        Instant start;
        QTime to;
        Instant end;
        bool endsBeforeStart;
    };
    // The new time is put on the start's day with its seconds dropped, so 01:00 after a 22:00
    // start falls before that start. Only 00:00 may go to the next day, and only if the start is
    // later than midnight: 22:00 on the 4th gives 00:00 on the 5th, while a start at 00:00 on the
    // 4th gives that same instant. An end equal to the start counts as before it.
    const Case cases[] = {
        {"later that day", localTime(2026, 3, 4, 9), QTime(17, 30), localTime(2026, 3, 4, 17, 30),
         false},
        {"seconds are cleared", localTime(2026, 3, 4, 9), QTime(17, 30, 40),
         localTime(2026, 3, 4, 17, 30), false},
        {"past midnight stays on the start's day", localTime(2026, 3, 4, 22), QTime(1, 0),
         localTime(2026, 3, 4, 1), true},
        {"equal to the start", localTime(2026, 3, 4, 9), QTime(9, 0), localTime(2026, 3, 4, 9),
         true},
        // The midnight split ends every part at the next midnight.
        {"midnight ends the day", localTime(2026, 3, 4, 22), QTime(0, 0), localTime(2026, 3, 5),
         false},
        {"midnight a moment after a late start", localTime(2026, 3, 4, 23, 59, 30), QTime(0, 0),
         localTime(2026, 3, 5), false},
        {"midnight before the night the clocks go forward", localTime(2026, 3, 28, 20), QTime(0, 0),
         localTime(2026, 3, 29), false},
        {"midnight on a session that starts at midnight", localTime(2026, 3, 4), QTime(0, 0),
         localTime(2026, 3, 4), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TimeEntry draft = sessionAt(c.start, c.start + 600);
        const TimeEntry changed = EditorDraft::withEndTime(draft, c.to, amsterdam());
        EXPECT_EQ(draftAt(changed.endedAt), draftAt(c.end));
        EXPECT_EQ(changed.startedAt, c.start);
        EXPECT_EQ(EditorDraft::endsBeforeStart(changed), c.endsBeforeStart);
    }
}

TEST(EditorDraftTest, TheFromTimeMovesOnlyTheStartWithinItsDay) {
    // The start goes from 09:12:43 to 08:45:00, so the odd seconds go too. The end stays at 10:00,
    // which lets the length grow from 47m 17s to 1h 15m; withDay(), by contrast, keeps the length.
    const TimeEntry draft = sessionAt(localTime(2026, 3, 4, 9, 12, 43), localTime(2026, 3, 4, 10));
    const TimeEntry changed = EditorDraft::withStartTime(draft, QTime(8, 45), amsterdam());
    EXPECT_EQ(draftAt(changed.startedAt), draftAt(localTime(2026, 3, 4, 8, 45)));
    EXPECT_EQ(changed.endedAt, draft.endedAt);
}

TEST(EditorDraftTest, SaveIsRefusedForAnEndNotAfterTheStartOrForOverlaps) {
    struct Case {
        const char* what;
        std::optional<Instant> end;
        qsizetype conflicts;
        std::optional<QString> problem;
        QString duration;
    };
    const Instant start = localTime(2026, 3, 4, 9);
    // A wrong order of start and end is reported before overlaps, so the case with both gets the
    // end-time text. A single overlap is worded without a number, three are counted. The refused
    // drafts show a middle dot instead of a length.
    const Case cases[] = {
        {"a valid session", start + 5400, 0, std::nullopt, QStringLiteral("1h 30m")},
        {"a running session", std::nullopt, 0, std::nullopt, QStringLiteral("1h")},
        {"an end equal to the start", start, 0, QStringLiteral("The end time is before the start."),
         QStringLiteral("\u00B7")},
        {"an end before the start, with overlaps", start - 60, 2,
         QStringLiteral("The end time is before the start."), QStringLiteral("\u00B7")},
        {"one overlap", start + 5400, 1, QStringLiteral("Those hours are already tracked."),
         QStringLiteral("\u00B7")},
        {"three overlaps", start + 5400, 3,
         QStringLiteral("Those hours are already tracked on 3 other sessions."),
         QStringLiteral("\u00B7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TimeEntry draft = sessionAt(start, c.end);
        const bool valid = EditorDraft::isValid(draft, c.conflicts);
        // isValid() and problem() have to agree: a refused draft has a reason and an accepted one
        // has none.
        EXPECT_EQ(valid, !c.problem.has_value());
        EXPECT_EQ(EditorDraft::problem(draft, c.conflicts), c.problem);
        // The last argument serves as the current time, one hour after the start, so the running
        // session reads 1h. The finished one goes by its own end: 5400 seconds, or 1h 30m.
        EXPECT_EQ(EditorDraft::durationText(draft, valid, start + 3600), c.duration);
    }
}

TEST(EditorDraftTest, TheTaskPickerOffersTheListAndKeepsTheSessionsOwnTask) {
    const TaskList on(true, {QStringLiteral("Drawing"), QStringLiteral("Site visit")}, 1);
    const TaskList off;
    struct Case {
        const char* what;
        const TaskList& list;
        QString task;
        QStringList choices;
        bool shown;
    };
    // With the list on, "General" comes ahead of the two listed tasks, and the session's own value
    // is added where it is missing: an unlisted task at the end, no task as an empty string in
    // front. With the list off only the session's own value is offered, and the picker is hidden
    // if that is empty.
    const Case cases[] = {
        {"a listed task",
         on,
         QStringLiteral("Drawing"),
         {QStringLiteral("General"), QStringLiteral("Drawing"), QStringLiteral("Site visit")},
         true},
        {"a task no longer listed",
         on,
         QStringLiteral("Survey"),
         {QStringLiteral("General"), QStringLiteral("Drawing"), QStringLiteral("Site visit"),
          QStringLiteral("Survey")},
         true},
        {"no task",
         on,
         QString(),
         {QString(), QStringLiteral("General"), QStringLiteral("Drawing"),
          QStringLiteral("Site visit")},
         true},
        {"the list off, a task set",
         off,
         QStringLiteral("Survey"),
         {QStringLiteral("Survey")},
         true},
        {"the list off, no task", off, QString(), {QString()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EditorDraft::taskChoices(c.list, c.task), c.choices);
        EXPECT_EQ(EditorDraft::showsTask(c.list, c.task), c.shown);
    }
    EXPECT_EQ(EditorDraft::taskTitle(QString()), QStringLiteral("No task"));
    EXPECT_EQ(EditorDraft::taskTitle(QStringLiteral("Survey")), QStringLiteral("Survey"));
}

TEST(EditorDraftTest, AnOverlappingSessionIsNamedByItsSpanAndProject) {
    const QTimeZone zone("Europe/Amsterdam");
    TimeEntry finished = sessionAt(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10, 30));
    finished.clientName = QStringLiteral("Acme");
    // Has neither an end nor a client, so its range closes with an ellipsis and its description is
    // the project name alone, without the middle dot.
    TimeEntry open = sessionAt(localTime(2026, 3, 4, 13, 5), std::nullopt, QStringLiteral("Roof"));
    EXPECT_EQ(EditorDraft::rangeText(finished, kDutch, zone), QStringLiteral("09:00\u201310:30"));
    EXPECT_EQ(EditorDraft::rangeText(open, kDutch, zone), QStringLiteral("13:05\u2013\u2026"));
    EXPECT_EQ(EditorDraft::describe(finished), QStringLiteral("Facade \u00B7 Acme"));
    EXPECT_EQ(EditorDraft::describe(open), QStringLiteral("Roof"));
}

TEST(EditorDraftTest, TheHandInNoticeNamesBothAdministrationsOfAMove) {
    const Administration here{.id = QStringLiteral("default"), .name = QStringLiteral("Personal")};
    const Administration studio{.id = QStringLiteral("s1"), .name = QStringLiteral("Studio")};
    // Without a destination the session stays where it is and is only sent again; with one, the
    // notice names both the administration it leaves and the one it goes to.
    EXPECT_EQ(EditorDraft::uploadNotice(here, std::nullopt),
              QStringLiteral("Already uploaded. Saving marks it unsent, so the correction goes "
                             "with the next upload of that period."));
    EXPECT_EQ(EditorDraft::uploadNotice(here, studio),
              QStringLiteral("Already handed in by Personal. It comes out of that timesheet at "
                             "the next upload, and goes to Studio instead."));
}

TEST(EditorDraftTest, SavingTrimsOnlyTheNotesEnds) {
    TimeEntry draft = sessionAt(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10));
    draft.note = QStringLiteral(" \n\tDrawings\nfor the site \n ");
    draft.task = QStringLiteral(" Survey ");
    const TimeEntry saved = EditorDraft::forSaving(draft);
    EXPECT_EQ(saved.note, QStringLiteral("Drawings\nfor the site"));
    EXPECT_EQ(saved.task, draft.task);

    // A note of nothing but whitespace is trimmed away entirely. QString compares null and empty
    // as equal, so either result passes.
    draft.note = QStringLiteral(" \n \n");
    EXPECT_EQ(EditorDraft::forSaving(draft).note, QString());
}

} // namespace
} // namespace vok
