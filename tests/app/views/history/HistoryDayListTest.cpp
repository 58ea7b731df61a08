/*
 * Exercises the history's day list inside a HistoryView: what a screen reader gets, how rows
 * answer the pointer and the Menu key, how days fold, and how cards follow project names. Sessions
 * are written to the store first; open() then sets the scope, builds the view and settles it,
 * after which rows and rectangles can be read. Indexes and rectangles describe the list as last
 * rebuilt and laid out, so changes to the data need settleView() or a rebuild before the next
 * look. Tests of animations switch motion on and step the running animation by hand instead of
 * waiting for real time.
 */
#include "Fixtures.h"
#include "model/ModelHarness.h"
#include "support/Calendar.h"

#include "app/views/components/Motion.h"
#include "app/views/history/DayHeader.h"
#include "app/views/history/HistoryDayList.h"
#include "app/views/history/HistoryView.h"
#include "app/views/history/RowMenu.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QVariantAnimation>
#include <gmock/gmock.h>

namespace vok::testing {
namespace {

using ::testing::ElementsAreArray;

// In 2026, March 2 is a Monday and March 4 a Wednesday, so the two days used throughout fall in
// one week.
Instant inMarch(int day, int hour, int minute = 0) {
    return localTime(2026, 3, day, hour, minute);
}

// Turns motion on for one test and back off after it.
struct MotionOn {
    // Declared once the list is open and the resting positions are measured, so the setup itself
    // does not animate.
    MotionOn() { Motion::setAllowed(true); }
    ~MotionOn() { Motion::setAllowed(false); }
};

class HistoryDayListTest : public ModelTest {
public:
    HistoryDayListTest() {
        run(model->bootstrap());
        addProjects(*model, {kFacade, kKiosk});
    }
    // The view is built on a reference to the model, so it has to go first.
    ~HistoryDayListTest() override {
        view.reset();
        model.reset();
    }

    // Layout and sessions should be set before this call. The fixed size keeps rectangles and the
    // scroll range the same from run to run.
    void open(HistoryScope scope) {
        run(model->showScope(scope));
        view = std::make_unique<HistoryView>(*model);
        view->resize(965, 760);
        view->show();
        settleView();
    }
    // The order matters: the history has to be read before the view can refresh, the rows are then
    // built from it, and the layout comes last because itemRect() depends on it.
    void settleView() const {
        ASSERT_TRUE(settle([this] { return !model->isReadingHistory(); }));
        VirtualTime::drain();
        view->refresh();
        list()->rebuild();
        list()->doItemsLayout();
    }
    HistoryDayList* list() const { return view->dayList(); }
    HistoryDayListModel* rows() const { return list()->listModel(); }
    // Cards are numbered across the days from the top, so the second day's first card follows the
    // last one of the first day.
    QModelIndex card(int i) const { return rows()->indexOfCard(i); }
    QModelIndex focusMondayOfAWeekWithTwoDays();

    // The list's accessible children as a screen reader gets them: "name | description".
    std::vector<std::string> spoken() const {
        // Column headers are left out, and a list without an accessible interface gives an empty
        // result instead of a crash. The separator is added just for rows that have a description.
        std::vector<std::string> result;
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(list());
        for (int i = 0; tree && i < tree->childCount(); ++i) {
            QAccessibleInterface* child = tree->child(i);
            if (!child || child->role() == QAccessible::ColumnHeader)
                continue;
            QString line = child->text(QAccessible::Name);
            const QString description = child->text(QAccessible::Description);
            if (!description.isEmpty())
                line += QStringLiteral(" | ") + description;
            result.push_back(line.toStdString());
        }
        return result;
    }

    // Null until open() is called, so list(), rows() and card() may be used only after it.
    std::unique_ptr<HistoryView> view;
};

TEST_F(HistoryDayListTest, EachDayCardAndSessionIsAnAccessibleChildWithItsName) {
    TimeEntry drawing = saveSession(*model, kFacade, inMarch(4, 7), 3600);
    drawing.task = QStringLiteral("Design");
    // The line break is there on purpose: the row is expected to read the note out as one line,
    // "North side windows".
    drawing.note = QStringLiteral("North side\nwindows");
    model->store()->save(drawing);
    saveSession(*model, kFacade, inMarch(4, 9), 1800);
    saveSession(*model, kKiosk, inMarch(2, 9), 1800);
    TimeEntry admin = sessionAt(inMarch(2, 13), inMarch(2, 13, 20));
    admin.isInternal = true;
    admin.projectSerial.clear();
    admin.projectName = QStringLiteral("Admin");
    model->store()->save(admin);
    model->setHistoryLayout(HistoryLayout::list);
    open(HistoryScope::week);
    list()->toggleCard(card(0));

    // The cases build on one another: Monday stays folded when the last one folds the card again.
    // Days and sessions come latest first, so 9:00 is read before 7:00, and 3600 + 1800 seconds
    // make the 1h 30m of the card.
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> children;
    } cases[] = {
        {"a week, the first card unfolded",
         [] {},
         {"Wednesday, March 4 | Hide this day",
          "Project number P26014, Harbour Lofts, Facade, 2 sessions, 1h 30m",
          "9:00\u202FAM – 9:30\u202FAM, 30m, Not uploaded yet",
          "7:00\u202FAM – 8:00\u202FAM, Task, Design, North side windows, 1h, Not uploaded yet",
          "Monday, March 2 | Hide this day", "Project number P26030, Kiosk, 1 session, 30m",
          "Internal work, no project, Admin, 1 session, 20m"}},
        {"Monday folded",
         [this] { list()->toggleDay(rows()->indexOfDay(1)); },
         {"Wednesday, March 4 | Hide this day",
          "Project number P26014, Harbour Lofts, Facade, 2 sessions, 1h 30m",
          "9:00\u202FAM – 9:30\u202FAM, 30m, Not uploaded yet",
          "7:00\u202FAM – 8:00\u202FAM, Task, Design, North side windows, 1h, Not uploaded yet",
          "Monday, March 2 | Show this day"}},
        {"the card folded again",
         [this] { list()->toggleCard(card(0)); },
         {"Wednesday, March 4 | Hide this day",
          "Project number P26014, Harbour Lofts, Facade, 2 sessions, 1h 30m",
          "Monday, March 2 | Show this day"}},
    };
    for (const auto& c : cases) {
        c.change();
        settleView();
        EXPECT_THAT(spoken(), ElementsAreArray(c.children)) << c.what;
    }
}

// A week in the list with sessions on Monday and Wednesday, Monday's row current and focused.
QModelIndex HistoryDayListTest::focusMondayOfAWeekWithTwoDays() {
    saveSession(*model, kFacade, inMarch(4, 7), 3600);
    saveSession(*model, kKiosk, inMarch(2, 9), 1800);
    model->setHistoryLayout(HistoryLayout::list);
    open(HistoryScope::week);
    // Days run from the latest, so Wednesday is 0 and Monday is 1.
    const QModelIndex monday = rows()->indexOfDay(1);
    list()->setFocus();
    list()->setCurrentIndex(monday);
    return monday;
}

// The day's "open on its own" button has a keyboard road: the Menu key on the day's row.
TEST_F(HistoryDayListTest, TheMenuKeyOnADayOpensThatDayOnItsOwn) {
    focusMondayOfAWeekWithTwoDays();
    // The event carries an empty position, so the menu has to follow the current row and not a
    // point in the list.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), list()->mapToGlobal(QPoint()));
    QApplication::sendEvent(list(), &menuKey);
    // The menu has to be open without blocking, as the test goes on to trigger its action from
    // here.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), DayHeader::openDayHelp());
    menu->actions().front()->trigger();
    menu->close();
    ASSERT_TRUE(settle([this] { return !model->isReadingHistory(); }));
    // As the day's button does.
    EXPECT_EQ(model->historyDay(), Calendar::current().startOfDay(inMarch(2, 9)));
}

// A screen reader offers each day's "open on its own" as an action of the day's row; cards
// and sessions have none, and the rows say where they are drawn and which one has the focus.
TEST_F(HistoryDayListTest, AScreenReaderOpensADayOnItsOwnThroughItsAction) {
    const QModelIndex monday = focusMondayOfAWeekWithTwoDays();
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(list());
    ASSERT_NE(tree, nullptr);
    QList<QStringList> actions;
    QAccessibleInterface* mondayRow = nullptr;
    for (int i = 0; i < tree->childCount(); ++i) {
        QAccessibleInterface* row = tree->child(i);
        if (row->role() == QAccessible::ColumnHeader)
            continue;
        // A row without an action interface counts as one with no actions. The rows alternate day,
        // card, day, card, which gives the pattern expected below.
        actions.append(row->actionInterface() ? row->actionInterface()->actionNames()
                                              : QStringList());
        if (row->state().focused)
            mondayRow = row;
    }
    const QStringList open{DayHeader::openDayHelp()};
    EXPECT_EQ(actions, QList<QStringList>({open, {}, open, {}}));
    ASSERT_NE(mondayRow, nullptr);
    EXPECT_EQ(mondayRow->text(QAccessible::Name), QStringLiteral("Monday, March 2"));
    // Accessible rectangles are in screen coordinates while itemRect() is relative to the
    // viewport, hence the mapping of the corner.
    EXPECT_EQ(mondayRow->rect(),
              QRect(list()->viewport()->mapToGlobal(list()->itemRect(monday).topLeft()),
                    list()->itemRect(monday).size()));

    mondayRow->actionInterface()->doAction(DayHeader::openDayHelp());
    ASSERT_TRUE(settle([this] { return !model->isReadingHistory(); }));
    EXPECT_EQ(model->historyDay(), Calendar::current().startOfDay(inMarch(2, 9)));
}

TEST_F(HistoryDayListTest, ACardAndItsSessionTrackThePointerApart) {
    saveSession(*model, kFacade, inMarch(4, 7), 3600);
    saveSession(*model, kFacade, inMarch(4, 9), 1800);
    open(HistoryScope::day);
    list()->toggleCard(card(0));
    // Sessions are listed latest first, so row 1 is the one at 7:00 and row 0 the one at 9:00.
    const QModelIndex session = rows()->index(1, 0, card(0));
    ASSERT_TRUE(session.isValid());

    // Pointing at a session also hovers the card around it, but not the session next to it. Motion
    // is off here, so the opacities are final at once.
    list()->pointAt(list()->itemRect(session).center());
    EXPECT_DOUBLE_EQ(list()->menuOpacity(card(0)), 1.0);
    EXPECT_DOUBLE_EQ(list()->menuOpacity(session), 1.0);
    EXPECT_DOUBLE_EQ(list()->menuOpacity(rows()->index(0, 0, card(0))), RowMenu::hiddenOpacity);

    // Between the session rows and the card's edge only the card is hovered.
    list()->pointAt(list()->itemRect(card(0)).bottomLeft() + QPoint(4, -4));
    EXPECT_DOUBLE_EQ(list()->menuOpacity(card(0)), 1.0);
    EXPECT_DOUBLE_EQ(list()->menuOpacity(session), RowMenu::hiddenOpacity);

    list()->pointAt({-1, -1});
    EXPECT_DOUBLE_EQ(list()->menuOpacity(card(0)), RowMenu::hiddenOpacity);
}

TEST_F(HistoryDayListTest, TheActionsButtonEasesInAndTheLaterChangeWins) {
    saveSession(*model, kFacade, inMarch(4, 7), 3600);
    open(HistoryScope::day);
    MotionOn on;
    const QPoint inside = list()->itemRect(card(0)).center();
    // Looks up the animation that is running at the moment of the call. The QPointer guards
    // against its being deleted once it ends or is replaced.
    const auto running = [this] {
        QVariantAnimation* found = nullptr;
        for (QVariantAnimation* animation : list()->hover().findChildren<QVariantAnimation*>())
            if (animation->state() == QAbstractAnimation::Running)
                found = animation;
        return QPointer<QVariantAnimation>(found);
    };

    list()->pointAt(inside);
    QPointer<QVariantAnimation> in = running();
    ASSERT_FALSE(in.isNull());
    EXPECT_EQ(in->duration(), 120);
    EXPECT_EQ(in->easingCurve().type(), QEasingCurve::OutCubic);
    // Half of the 120 ms. OutCubic has then covered 1 - 0.5³ = 0.875 of the way, so the opacity is
    // past 0.5 but not yet 1.
    in->setCurrentTime(60);
    const double midway = list()->menuOpacity(card(0));
    EXPECT_GT(midway, 0.5);
    EXPECT_LT(midway, 1.0);

    // The pointer leaves before the button is all there: it fades from where it is, never to 0.
    list()->pointAt({-1, -1});
    QPointer<QVariantAnimation> out = running();
    ASSERT_FALSE(out.isNull());
    ASSERT_NE(out, in);
    // A replaced animation may be deleted or merely stopped. If it still ran, both would drive the
    // same opacity.
    EXPECT_TRUE(in.isNull() || in->state() != QAbstractAnimation::Running);
    out->setCurrentTime(30);
    EXPECT_LT(list()->menuOpacity(card(0)), midway);
    out->setCurrentTime(120);
    EXPECT_DOUBLE_EQ(list()->menuOpacity(card(0)), RowMenu::hiddenOpacity);
    // The hover entry is kept during the fade and must be gone when the fade ends.
    EXPECT_FALSE(list()->hover().isHovering(rows()->keyOf(card(0))));
}

TEST_F(HistoryDayListTest, ADayFoldsShutAndOpenInStepsAndALaterToggleWins) {
    saveSession(*model, kFacade, inMarch(4, 7), 3600);
    saveSession(*model, kFacade, inMarch(4, 9), 1800);
    saveSession(*model, kKiosk, inMarch(4, 11), 1800);
    saveSession(*model, kKiosk, inMarch(2, 9), 1800);
    model->setHistoryLayout(HistoryLayout::list);
    open(HistoryScope::week);
    list()->toggleCard(card(0));
    const QModelIndex wednesday = rows()->indexOfDay(0);
    const Instant day = rows()->dayAt(wednesday).day;
    // Lays out first, so the value matches the current step of the fold. Monday's top shows how
    // much height Wednesday takes up.
    const auto mondayTop = [this] {
        list()->doItemsLayout();
        return list()->itemRect(rows()->indexOfDay(1)).top();
    };
    const int openTop = mondayTop();
    const QRect cardAtRest = list()->itemRect(card(0));
    MotionOn on;

    list()->toggleDay(wednesday);
    QPointer<QVariantAnimation> shutting = runningAnimation(list(), "dayFold");
    ASSERT_NE(shutting, nullptr);
    EXPECT_EQ(shutting->duration(), 150);
    EXPECT_EQ(shutting->easingCurve().type(), QEasingCurve::OutCubic);
    // The header says at once where the day goes; its rows follow.
    EXPECT_TRUE(list()->collapsedDays().contains(day));
    EXPECT_EQ(rows()->dayAt(wednesday).look.isFolded, true);
    // 30 of 150 ms is a fifth of the time. OutCubic has then covered 1 - 0.8³ = 0.488 of the way,
    // so the day is a little over half open.
    shutting->setCurrentTime(30);
    const double midway = list()->dayOpening(day);
    EXPECT_GT(midway, 0.0);
    EXPECT_LT(midway, 1.0);
    const int partTop = mondayTop();
    EXPECT_LT(partTop, openTop);
    // The rows that still show keep their size and place: the fold cuts, it does not squeeze.
    EXPECT_EQ(list()->itemRect(card(0)), cardAtRest);
    EXPECT_EQ(list()->itemRect(wednesday).height(), DayHeader::headerHeight);

    // Opened again before it closed: it opens from where it is.
    list()->toggleDay(wednesday);
    QPointer<QVariantAnimation> opening = runningAnimation(list(), "dayFold");
    ASSERT_NE(opening, nullptr);
    EXPECT_TRUE(shutting.isNull() || shutting->state() != QAbstractAnimation::Running);
    // Starting from the value reached, and not from 0, is what keeps the rows from jumping when
    // the toggle is reversed.
    EXPECT_DOUBLE_EQ(opening->startValue().toDouble(), midway);
    EXPECT_FALSE(list()->collapsedDays().contains(day));
    opening->setCurrentTime(opening->duration());
    EXPECT_EQ(runningAnimation(list(), "dayFold"), nullptr);
    EXPECT_TRUE(list()->isExpanded(wednesday));
    EXPECT_EQ(mondayTop(), openTop);

    // Shut to the end: the rows leave the tree; opened to the end, they are all back.
    list()->toggleDay(wednesday);
    runningAnimation(list(), "dayFold")->setCurrentTime(150);
    // Rows are taken out of the tree at the end of the fold and not at its start, since they still
    // have to be drawn while it runs.
    EXPECT_FALSE(list()->isExpanded(wednesday));
    const int shutTop = mondayTop();
    EXPECT_LT(shutTop, partTop);
    list()->toggleDay(wednesday);
    EXPECT_TRUE(list()->isExpanded(wednesday)) << "the rows are there, folded, from the start";
    // The rows are back in the tree, but the opening starts at zero height, so Monday has not
    // moved yet.
    EXPECT_EQ(mondayTop(), shutTop);
    runningAnimation(list(), "dayFold")->setCurrentTime(150);
    EXPECT_EQ(mondayTop(), openTop);
    EXPECT_EQ(list()->itemRect(card(0)), cardAtRest);
}

TEST_F(HistoryDayListTest, APinnedHeaderStaysWholeWhileItsDayFolds) {
    // Fourteen sessions a day. Wednesday's fall into two cards by odd and even hours and Monday's
    // into one, so unfolding cards 0 to 2 makes the list tall enough to scroll.
    for (int hour = 6; hour < 20; ++hour) {
        saveSession(*model, hour % 2 ? kFacade : kKiosk, inMarch(4, hour), 1800);
        saveSession(*model, kKiosk, inMarch(2, hour), 1800);
    }
    model->setHistoryLayout(HistoryLayout::list);
    open(HistoryScope::week);
    list()->toggleCard(card(0));
    list()->toggleCard(card(1));
    list()->toggleCard(card(2));
    const QModelIndex wednesday = rows()->indexOfDay(0);
    // Scrolled into Wednesday's rows, so its header is held at the top of the viewport instead of
    // moving away with them.
    list()->verticalScrollBar()->setValue(120);
    ASSERT_EQ(list()->itemRect(wednesday).top(), 0) << "the header is pinned";
    MotionOn on;

    list()->toggleDay(wednesday);
    QPointer<QVariantAnimation> run = runningAnimation(list(), "dayFold");
    ASSERT_NE(run, nullptr);
    for (const int ms : {20, 60, 100}) {
        run->setCurrentTime(ms);
        // Steps of the animation are followed by a layout of their own, so the rectangles read
        // next belong to this step.
        list()->doItemsLayout();
        const QRect header = list()->itemRect(wednesday);
        EXPECT_EQ(header.height(), DayHeader::headerHeight) << ms;
        EXPECT_LE(header.top(), 4) << "pinned, or in place once the list is back at its top";
        // The next day's header comes up under it, never over it.
        EXPECT_GE(list()->itemRect(rows()->indexOfDay(1)).top(), header.bottom()) << ms;
    }
    run->setCurrentTime(150);
    EXPECT_FALSE(list()->isExpanded(wednesday));
}

// The cards name projects as the open books list them, also books switched to while shown.
TEST_F(HistoryDayListTest, CardsFollowTheProjectsOfBooksSwitchedTo) {
    // Opened before the other books exist, because the switch has to reach a list that is already
    // on show.
    open(HistoryScope::day);
    const Administration other{.id = QStringLiteral("other"), .name = QStringLiteral("Other")};
    model->addAdministration(other);
    run(model->switchTo(other));
    addProjects(*model, {kFacade});
    saveSession(*model, kFacade, inMarch(4, 7), 3600);
    run(model->refreshHistory());
    settleView();
    ASSERT_EQ(rows()->contents().cards.size(), 1);

    // The serial goes in as both the first and the last argument, so the project keeps it and just
    // the name changes.
    model->store()->updateProject(kFacade.serial, QStringLiteral("Facade north"),
                                  kFacade.clientName, kFacade.serial);
    model->tracker()->reload();
    VirtualTime::drain();
    // The session was saved under the old name and the history is not read again. The new name can
    // therefore come only from the list of projects, which the tracker has just reloaded.
    list()->rebuild();
    EXPECT_THAT(spoken(), ElementsAreArray({"Project number P26014, Harbour Lofts, Facade north, "
                                            "1 session, 1h"}));
}

} // namespace
} // namespace vok::testing
