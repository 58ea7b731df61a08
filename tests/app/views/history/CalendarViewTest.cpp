// The History calendar on a real model: choosing days, deleting and editing sessions from the
// week's blocks, the details popover, and a running session growing as the clock moves.
#include "Fixtures.h"
#include "model/ModelHarness.h"

#include "../components/AccessibleTree.h"

#include "app/views/history/CalendarLayout.h"
#include "app/views/history/CalendarLegend.h"
#include "app/views/history/HistoryCalendar.h"
#include "app/views/history/MonthGrid.h"
#include "app/views/history/WeekColumns.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <gmock/gmock.h>

namespace vok::testing {
namespace {

// With the defaults this is local midnight, the form in which the model and the columns report a
// day, so marchDay(10) can be compared directly with historyDay().
Instant marchDay(int day, int hour = 0, int minute = 0) {
    return localTime(2026, 3, day, hour, minute);
}

// Each test starts from a bootstrapped model with two saved sessions and a calendar widget built
// on it. A test calls show() to choose the scope before it reads any geometry; click() and
// choose() then act on the calendar and wait until the model has stopped reading history, so the
// checks that follow see the settled result.
class CalendarViewTest : public ModelTest {
public:
    CalendarViewTest() {
        run(model->bootstrap());
        addProjects(*model, {kFacade, kLibrary});
        // Tuesday of the week shown, two overlapping sessions.
        facade = saveSession(*model, kFacade, marchDay(3, 9), 5400);
        // Runs from 10:00 to 11:00 while facade runs from 9:00 to 10:30, so the two share half an
        // hour. Together they make 5400 + 3600 = 9000 seconds, the 2h 30m that later tests expect
        // on this day.
        library = saveSession(*model, kLibrary, marchDay(3, 10), 3600);
        model->setHistoryLayout(HistoryLayout::calendar);
        calendar->resize(965, 700);
    }
    // The calendar refers to the model, so it has to go first. The order is spelled out because
    // this body also resets the model, which would otherwise happen before the calendar member is
    // destroyed.
    ~CalendarViewTest() override {
        calendar.reset();
        model.reset();
    }

    void show(HistoryScope scope) {
        run(model->showScope(scope));
        calendar->show();
        VirtualTime::drain();
    }
    // History is read on a worker; a loaded machine may take longer than a drain.
    void settleHistory() {
        ASSERT_TRUE(settle([this] { return !model->isReadingHistory(); }));
        VirtualTime::drain();
    }
    void click(QWidget* widget, QPointF at) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.toPoint());
        settleHistory();
    }
    // Chooses an item of a block's context menu.
    void choose(const TimeEntry& entry, const char* action) {
        // The menu is not opened on screen: the action is looked up by its object name and
        // triggered directly, so no menu event loop has to run. The menu is deleted only after
        // trigger() has returned, because the action lives inside it.
        QMenu* menu = calendar->week()->makeBlockMenu(entry, calendar.get());
        auto* item = menu->findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(item, nullptr) << action;
        item->trigger();
        delete menu;
        settleHistory();
    }
    QStringList periodIds() const {
        QStringList ids;
        for (const TimeEntry& entry : model->periodEntries())
            ids.append(entry.id);
        return ids;
    }

    // The initializer runs after ModelTest has been constructed and before this class's
    // constructor body, so the calendar already exists while the bootstrap and the saves change
    // the model.
    std::unique_ptr<HistoryCalendar> calendar = std::make_unique<HistoryCalendar>(*model);
    TimeEntry facade;
    TimeEntry library;
};

TEST_F(CalendarViewTest, AWeekShowsAllSevenDaysAndTheLegendNamesItsClients) {
    show(HistoryScope::week);
    ASSERT_TRUE(calendar->showsWeek());
    const QList<CalendarColumn>& days = calendar->week()->days();
    ASSERT_EQ(days.size(), 7);
    // The week starts on Monday 2 March, so index 1 is Tuesday the 3rd, the only day with
    // sessions.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(days[i].day, marchDay(2 + i)) << i;
        EXPECT_EQ(days[i].entries.size(), i == 1 ? 2 : 0) << i;
    }
    QStringList names;
    for (const auto& client : calendar->legend()->clients())
        names.append(client.name);
    EXPECT_EQ(names, QStringList({"Harbour Lofts", "City Library"}));
    // The overlapping session sits one lane to the right.
    const auto first = calendar->week()->blockRect(facade.id);
    const auto second = calendar->week()->blockRect(library.id);
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(second->left() - first->left(), 6);
}

TEST_F(CalendarViewTest, AMonthGetsEveryDayWithItsTotalAndTheLegendBelow) {
    show(HistoryScope::month);
    ASSERT_FALSE(calendar->showsWeek());
    const QList<AppModel::CalendarDay>& days = calendar->month()->days();
    ASSERT_EQ(days.size(), 31);
    EXPECT_EQ(calendar->month()->leadingBlanks(), 6); // 1 March 2026 is a Sunday
    // Index i stands for day i + 1, so the sessions of the 3rd are found at index 2. A day without
    // time has a total of 0 and a null bar session.
    for (int i = 0; i < 31; ++i) {
        EXPECT_EQ(days[i].day, marchDay(1 + i)) << i;
        EXPECT_EQ(days[i].total, i == 2 ? 9000 : 0) << i;
        EXPECT_EQ(calendar->month()->barSession(i) != nullptr, i == 2) << i;
    }
    EXPECT_EQ(calendar->month()->barSession(2)->id, facade.id);
    EXPECT_TRUE(calendar->legend()->isVisibleTo(calendar.get()));
}

TEST_F(CalendarViewTest, ChoosingADayKeepsTheCalendarAndTheDayScopeShowsIt) {
    struct Case {
        HistoryScope scope;
        // A function and not a stored point, because the rectangles must be read after show() has
        // switched to the scope of the case.
        std::function<std::pair<QWidget*, QPointF>(HistoryCalendar&)> target;
        Instant day;
    };
    // Header 0 is Monday the 2nd and cell 9 is the 10th, counted without the blanks before the
    // 1st. The order matters: the check after the loop expects the 10th to be the day chosen last.
    const Case cases[] = {
        {HistoryScope::week,
         [](HistoryCalendar& c) {
             return std::pair{c.week()->canvas(), c.week()->headerRect(0).center()};
         },
         marchDay(2)},
        {HistoryScope::month,
         [](HistoryCalendar& c) {
             return std::pair<QWidget*, QPointF>{c.month(), c.month()->cellRect(9).center()};
         },
         marchDay(10)},
    };
    for (const Case& c : cases) {
        show(c.scope);
        const TimesheetPeriod period = model->period();
        const auto [widget, at] = c.target(*calendar);
        click(widget, at);
        EXPECT_EQ(model->historyDay(), c.day);
        EXPECT_EQ(model->historyScope(), c.scope);
        EXPECT_EQ(model->period(), period);
        EXPECT_EQ(calendar->showsWeek(), c.scope == HistoryScope::week);
    }
    run(model->showScope(HistoryScope::day));
    EXPECT_EQ(model->historyDay(), marchDay(10));
}

TEST_F(CalendarViewTest, DeletingABlockDeletesAtOnceAndOffersUndo) {
    show(HistoryScope::week);
    choose(library, "deleteSessionAction");
    ASSERT_TRUE(settle([&] { return model->status().has_value(); }));

    EXPECT_EQ(periodIds(), QStringList{facade.id});
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->undoableDeletions, QStringList{library.id});
    EXPECT_FALSE(calendar->week()->blockRect(library.id));
    // Deleting must not ask first, so no visible message box may be among the application's
    // windows.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(window) && window->isVisible());

    run(model->undoDeletion());
    VirtualTime::drain();
    EXPECT_TRUE(calendar->week()->blockRect(library.id));
}

TEST_F(CalendarViewTest, EditingABlockAsksTheScreenForTheEditor) {
    show(HistoryScope::week);
    QStringList edited;
    QObject::connect(calendar.get(), &HistoryCalendar::editRequested,
                     [&](const TimeEntry& entry) { edited.append(entry.id); });
    choose(facade, "editSessionAction");
    EXPECT_EQ(edited, QStringList{facade.id});
    EXPECT_EQ(periodIds().size(), 2);
}

TEST_F(CalendarViewTest, ClickingABlockShowsItsDetailsUntilThePopoverCloses) {
    show(HistoryScope::week);
    WeekColumns* week = calendar->week();
    const auto block = week->blockRect(library.id);
    ASSERT_TRUE(block);
    click(week->canvas(), block->center());

    EXPECT_EQ(week->inspecting(), library.id);
    ASSERT_NE(week->detailsPopover(), nullptr);
    EXPECT_TRUE(week->detailsPopover()->isVisible());
    EXPECT_NE(week->detailsPopover()->findChild<QWidget*>(QStringLiteral("sessionDetails")),
              nullptr);

    // "Show details" on another block moves the details there.
    choose(facade, "showDetailsAction");
    EXPECT_EQ(week->inspecting(), facade.id);

    // Closing the popover directly, and not through the calendar, must also clear the inspected
    // id; the drain lets the close be handled first.
    week->detailsPopover()->close();
    VirtualTime::drain();
    EXPECT_EQ(week->inspecting(), std::nullopt);
}

TEST_F(CalendarViewTest, DetailsNameTheActiveProjectElseOneMadeFromTheSession) {
    // The name differs from the listed one to show which wins: for an active project it is the
    // listed "Facade", not the name kept on the session.
    TimeEntry renamed = facade;
    renamed.projectName = QStringLiteral("Old facade name");
    TimeEntry archived = library;
    TimeEntry meeting = TimeEntry::makeInternal(QStringLiteral("Team meeting"),
                                                QStringLiteral("Here"), marchDay(3));
    // Has to come before the loop: from here on kLibrary is no longer active, so projectFor() must
    // make its project from the session.
    run(model->setProjectActive(kLibrary, false));

    struct Case {
        const char* name;
        TimeEntry entry;
        QString serial;
        QString projectName;
        QString client;
    };
    const Case cases[] = {
        {"active project", renamed, "P26014", "Facade", "Harbour Lofts"},
        {"archived project", archived, "P26021", "Reading room", "City Library"},
        {"internal time", meeting, "", "Team meeting", ""},
    };
    for (const Case& c : cases) {
        const Project project = HistoryCalendar::projectFor(*model, c.entry);
        EXPECT_EQ(project.serial, c.serial) << c.name;
        EXPECT_EQ(project.name, c.projectName) << c.name;
        EXPECT_EQ(project.clientName, c.client) << c.name;
        EXPECT_TRUE(project.isActive) << c.name;
    }
    // Archived: made from the session, so the session's own spelling shows.
    archived.projectName = QStringLiteral("Reading room (old)");
    EXPECT_EQ(HistoryCalendar::projectFor(*model, archived).name, archived.projectName);
}

TEST_F(CalendarViewTest, ARunningSessionGrowsWithTheClock) {
    run(model->start(kFacade));
    show(HistoryScope::week);
    const QString id = model->tracker()->current()->id;
    // Falls back to -1 when the client is missing, which cannot pass the later check: -1 both
    // before and after would compare -1 with 3599.
    const auto legendTotal = [&] {
        for (const auto& client : calendar->legend()->clients()) {
            if (client.name == kFacade.clientName)
                return client.total;
        }
        return -1.0;
    };
    const double before = legendTotal();
    ASSERT_TRUE(calendar->week()->blockRect(id));

    // Moves the virtual clock on by an hour. The widgets are checked only after the tracker has
    // reloaded and the queued work is drained.
    time->advance(3600);
    model->tracker()->reload();
    VirtualTime::drain();

    EXPECT_DOUBLE_EQ(legendTotal(), before + 3600);
    const auto block = calendar->week()->blockRect(id);
    ASSERT_TRUE(block);
    // The session began at the clock's time and one hour has passed since, so its block must be
    // one hour tall. The tolerance leaves room for rounding.
    EXPECT_NEAR(block->height(), calendar->week()->hourFit().hourHeight, 0.01);
}

TEST_F(CalendarViewTest, AHiddenCalendarCatchesUpWhenShownAgain) {
    show(HistoryScope::week);
    calendar->hide();
    const TimeEntry friday = saveSession(*model, kLibrary, marchDay(6, 14), 1800);
    run(model->refreshHistory());
    // Calls the widget directly, since the fixture's show() would also run showScope() and could
    // bring the week up to date by itself.
    calendar->show();
    VirtualTime::drain();
    EXPECT_TRUE(calendar->week()->blockRect(friday.id));
}

// A screen reader hears every header, block, day and legend entry the calendars paint.
TEST_F(CalendarViewTest, ScreenReadersListTheWeeksBlocksAndTheMonthsDays) {
    const auto tooltip = [&](const TimeEntry& entry) {
        return CalendarLayout::blockTooltip(entry, Clock::now(), QLocale(), Calendar::current());
    };
    show(HistoryScope::week);
    // The order is day by day: a header, then that day's blocks, then the next header. Library is
    // therefore child 3, a number the press test relies on.
    EXPECT_EQ(accessibleChildren(calendar->week()->canvas()),
              QStringList({"Mon 2", "Tue 3, 2h 30m", tooltip(facade), tooltip(library), "Wed 4",
                           "Thu 5", "Fri 6", "Sat 7", "Sun 8"}));
    EXPECT_EQ(accessibleChildren(calendar->legend()),
              QStringList({"Harbour Lofts, 1h 30m", "City Library, 1h"}));

    show(HistoryScope::month);
    const QStringList days = accessibleChildren(calendar->month());
    const QStringList totals = accessibleChildren(calendar->month(), QAccessible::Description);
    ASSERT_EQ(days.size(), 31);
    EXPECT_EQ(days.mid(0, 3), QStringList({"Sunday, March 1, 2026", "Monday, March 2, 2026",
                                           "Tuesday, March 3, 2026"}));
    EXPECT_EQ(days.last(), "Tuesday, March 31, 2026");
    EXPECT_EQ(totals.mid(0, 3), QStringList({"", "", "2h 30m"}));
}

TEST_F(CalendarViewTest, ScreenReadersPressBlocksAndDaysAsAClickWould) {
    struct Case {
        const char* name;
        HistoryScope scope;
        std::function<QWidget*(HistoryCalendar&)> widget;
        int child;
        std::optional<QString> inspecting;
        Instant day;
    };
    // In the week, child 0 is Monday's header and child 3 is library's block; in the month, child
    // 9 is the 10th. The first case expects the 4th, the day set before each press, because
    // pressing a block chooses no day.
    const Case cases[] = {
        {"a block shows its details", HistoryScope::week,
         [](HistoryCalendar& c) { return c.week()->canvas(); }, 3, library.id, marchDay(4)},
        {"a header chooses its day", HistoryScope::week,
         [](HistoryCalendar& c) { return c.week()->canvas(); }, 0, std::nullopt, marchDay(2)},
        {"a cell chooses its day", HistoryScope::month,
         [](HistoryCalendar& c) { return c.month(); }, 9, std::nullopt, marchDay(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No press in the table chooses the 4th, so a day left over from an earlier case cannot
        // pass for a new result.
        model->setHistoryDay(marchDay(4));
        show(c.scope);
        ASSERT_TRUE(pressAccessibleChild(c.widget(*calendar), c.child));
        settleHistory();
        EXPECT_EQ(calendar->week()->inspecting(), c.inspecting);
        EXPECT_EQ(model->historyDay(), c.day);
        // Clears the details opened by the first case, as the next ones expect nothing to be
        // inspected.
        calendar->week()->closeDetails();
    }
}

} // namespace
} // namespace vok::testing
