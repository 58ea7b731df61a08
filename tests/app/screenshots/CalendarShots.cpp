/*
 * Fills a model with made-up sessions and pictures the history calendar drawn from it: a working
 * week, the same week with a session past midnight, a month, and the details of one block. Each
 * Registration pairs a name with a function that fills the shot's model, builds a HistoryCalendar
 * on it and hands the widget to `take`. The week shots share fillWeek, while the month saves its
 * own sessions. Sessions go in before the calendar is built, and one saved after the scope was
 * chosen needs a refresh first. Dates and lengths are fixed, so the pictures show the same hours
 * on each run.
 */
#include "Shots.h"

#include "app/views/history/HistoryCalendar.h"
#include "app/views/history/WeekColumns.h"
#include "sync/TimesheetPeriod.h"

namespace vok::shots {
namespace {

const QSize kCalendarPane(965, 760);

Project calendarProject(const QString& serial, const QString& name, const QString& client) {
    return {.serial = serial,
            .name = name,
            .clientName = client,
            .updatedAt = testing::kWednesdayMorning,
            .createdAt = testing::kWednesdayMorning};
}

const QList<Project>& studioProjects() {
    // Built once, at the first call. The shots pick projects by position, and the month takes
    // remainders of 7, so a shorter list would be read past its end and a new order changes who
    // worked when.
    static const QList<Project> projects = {
        calendarProject(QStringLiteral("2026-014"), QStringLiteral("Facade renovation"),
                        QStringLiteral("Acme Housing")),
        calendarProject(QStringLiteral("AB-7"), QStringLiteral("School extension"),
                        QStringLiteral("Gemeente Brink")),
        calendarProject(QStringLiteral("2025-118"), QStringLiteral("Harbour offices"),
                        QStringLiteral("Port Authority")),
        calendarProject(QStringLiteral("LOCAL:6C1D"), QStringLiteral("Kitchen study"),
                        QStringLiteral("Acme Bouw")),
        calendarProject(QStringLiteral("2026-003"), QStringLiteral("Library interior"),
                        QStringLiteral("City Library")),
        calendarProject(QStringLiteral("2026-009"), QStringLiteral("Garden pavilion"),
                        QStringLiteral("Van Dijk")),
        calendarProject(QStringLiteral("2026-021"), QStringLiteral("Station kiosk"),
                        QStringLiteral("Rail Estates")),
    };
    return projects;
}

Instant calendarAt(int calendarMonth, int day, int hour, int minute = 0) {
    return testing::localTime(2026, calendarMonth, day, hour, minute);
}

// Saves a finished session without a project straight to the model's store; `seconds` is its
// length, so 2700 from 17:15 ends at 18:00.
void internalSession(AppModel& model, Instant start, double seconds, const QString& what) {
    TimeEntry entry = TimeEntry::makeInternal(what, QStringLiteral("Here"), start);
    entry.endedAt = start + seconds;
    model.store()->save(entry);
}

// The week of Wednesday 4 March 2026, with overlapping sessions on Tuesday and one running
// since 11:00 this morning.
void fillWeek(Shot& shot) {
    AppModel& model = shot.model();
    const QList<Project>& p = studioProjects();
    testing::addProjects(model, p);
    testing::saveSession(model, p[0], calendarAt(3, 2, 8, 30), 3.5 * 3600);
    testing::saveSession(model, p[4], calendarAt(3, 2, 13, 0), 4 * 3600);
    internalSession(model, calendarAt(3, 2, 17, 15), 2700, QStringLiteral("Admin"));
    // Tuesday's first three sessions run 9:00–10:30, 10:00–11:30 and 10:15–11:00, so all three
    // overlap from 10:15 to 10:30.
    testing::saveSession(model, p[0], calendarAt(3, 3, 9, 0), 1.5 * 3600);
    testing::saveSession(model, p[1], calendarAt(3, 3, 10, 0), 1.5 * 3600);
    internalSession(model, calendarAt(3, 3, 10, 15), 2700, QStringLiteral("Team meeting"));
    // Five minutes only, 13:30 to 13:35: a very short block between long ones.
    testing::saveSession(model, p[3], calendarAt(3, 3, 13, 30), 300);
    testing::saveSession(model, p[2], calendarAt(3, 3, 14, 0), 4.25 * 3600);
    testing::saveSession(model, p[5], calendarAt(3, 4, 7, 45), 2.25 * 3600);
    // Started at 11:00 local, drawn at 12:05.
    testing::run(model.start(p[6]));
    // The clock moves after the start, not before, or the running session would begin at 12:05
    // with no length to draw.
    shot.time().advance(65 * 60);
    model.tracker()->reload();
    model.setHistoryLayout(HistoryLayout::calendar);
    testing::run(model.showScope(HistoryScope::week));
}

const Registration week("calendar-week", [](Shot& shot) {
    fillWeek(shot);
    HistoryCalendar calendar(shot.model());
    shot.take(calendar, {}, kCalendarPane);
});

// The same week with a late session on Monday that runs on past midnight: drawn to the end of
// Monday, the grid down to midnight.
const Registration weekPastMidnight("calendar-week-past-midnight", [](Shot& shot) {
    fillWeek(shot);
    // 21:00 plus four and a half hours ends at 1:30 on Tuesday.
    testing::saveSession(shot.model(), studioProjects()[2], calendarAt(3, 2, 21, 0), 4.5 * 3600);
    // fillWeek has already shown the week, so the session added since is fetched before the
    // calendar is built.
    testing::run(shot.model().refreshHistory());
    HistoryCalendar calendar(shot.model());
    shot.take(calendar, {}, kCalendarPane);
});

// February 2026, every weekday tracked, more clients than the legend lists.
const Registration calendarMonth("calendar-month", [](Shot& shot) {
    AppModel& model = shot.model();
    const QList<Project>& p = studioProjects();
    testing::addProjects(model, p);
    for (int day = 1; day <= 28; ++day) {
        const QDate date(2026, 2, day);
        if (date.dayOfWeek() > 5)
            continue;
        // The two projects differ on every weekday: the remainders match only on the 7th, 14th,
        // 21st and 28th, all Saturdays here. On the 10th they are 3 and 2, worked 8:30–12:30 and
        // 13:00–15:00, with Admin from 17:00.
        const int a = day % 7;
        const int b = (day * 3) % 7;
        testing::saveSession(model, p[a], calendarAt(2, day, 8, 30), (2 + day % 4) * 3600);
        testing::saveSession(model, p[b], calendarAt(2, day, 13, 0), (1 + day % 3) * 3600);
        if (day % 5 == 0)
            internalSession(model, calendarAt(2, day, 17, 0), 3600, QStringLiteral("Admin"));
    }
    model.setHistoryLayout(HistoryLayout::calendar);
    testing::run(model.showScope(HistoryScope::month));
    // The shot's clock stands in March, so February is asked for by an instant inside it.
    testing::run(model.showPeriod(TimesheetPeriod(
        TimesheetPeriod::Kind::month, calendarAt(2, 10, 12), TimesheetPeriod::calendar())));
    HistoryCalendar calendar(model);
    shot.take(calendar, {}, kCalendarPane);
});

// The details of a block, beside it.
const Registration calendarDetails("calendar-details", [](Shot& shot) {
    fillWeek(shot);
    HistoryCalendar calendar(shot.model());
    // Lets the calendar be shown and laid out without a window appearing; the popover is opened on
    // a calendar that already has its size.
    calendar.setAttribute(Qt::WA_DontShowOnScreen);
    calendar.resize(kCalendarPane);
    calendar.show();
    QCoreApplication::processEvents();
    const QList<TimeEntry>& entries = shot.model().periodEntries();
    // Found by its name, which fillWeek gives to one session only, so the order of the entries
    // doesn't matter. Renaming it there leaves this shot without pictures.
    const auto tuesday = std::find_if(entries.begin(), entries.end(), [](const TimeEntry& e) {
        return e.isInternal && e.projectName == QStringLiteral("Team meeting");
    });
    if (tuesday == entries.end())
        return;
    calendar.week()->showDetails(*tuesday);
    QCoreApplication::processEvents();
    // The week first: taking the popover closes it.
    shot.take(calendar, QStringLiteral("week"), kCalendarPane);
    if (QWidget* popover = calendar.week()->detailsPopover())
        shot.take(*popover);
});

} // namespace
} // namespace vok::shots
