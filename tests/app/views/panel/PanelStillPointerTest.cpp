// A click on the panel and a pointer that stays where it clicked: whatever the click makes
// appear or grow takes its room around the pointer, so the part under it is still the one
// clicked, and a second click on the same spot takes the first one back.

#include "Fixtures.h"
#include "model/ModelHarness.h"

#include "app/views/components/Motion.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/TrackerPopover.h"
#include "store/SQLiteDatabase.h"
#include "update/UpdateChecker.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vok {
namespace {

using testing::addProjects;
using testing::run;
using testing::VirtualTime;

// What the pointer is on: a button, a field, a list's row, or the nearest named part.
struct Under {
    // Null when the pointer is on nothing that counts. The row stays -1 for anything but a list,
    // and for a list's empty space.
    const QObject* object = nullptr;
    int row = -1;
    bool operator==(const Under&) const = default;
};

// The tests compare these texts rather than the pointers, so a failure reads as, say, "projectRows
// row 1" against "projectRows row 2". Parts without a name are told apart only by class.
std::string describe(const Under& under) {
    if (!under.object)
        return "nothing";
    std::string text = under.object->objectName().toStdString();
    if (text.empty())
        text = under.object->metaObject()->className();
    if (under.row >= 0)
        text += " row " + std::to_string(under.row);
    return text;
}

// Public: the table's arrangements reach the fixture through a reference.
class PanelStillPointer : public testing::ModelTest {
public:
    PanelStillPointer() {
        run(model->bootstrap());
        // The number is padded to two digits, which gives the serials P10001 to P10008.
        for (int i = 1; i <= 8; ++i)
            projects.append(
                Project{.serial = QStringLiteral("P100%1").arg(i, 2, 10, QLatin1Char('0')),
                        .name = QStringLiteral("Project %1").arg(i),
                        .clientName = QStringLiteral("Client %1").arg(i),
                        .updatedAt = testing::kWednesdayMorning,
                        .createdAt = testing::kWednesdayMorning});
        addProjects(*model, projects);
    }
    ~PanelStillPointer() override {
        // The panel was assembled on the model, so it has to go first.
        panel.reset();
        model.reset();
    }

    void open() {
        panel.reset(assemblePanel(*model));
        panel->show();
        // Showing the widget and telling the panel it was shown are separate calls, and both are
        // made here. The wait that follows matters because the clicks are sent to the native
        // window. If it fails, the assertion leaves only this function, and the caller goes on.
        panel->shown();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        settle();
    }
    void settle() const {
        VirtualTime::drain();
        // The tests also settle after dropping the panel; then only the virtual time is drained.
        // Otherwise layouts are settled before each pass of events, so that positions read
        // afterwards are final.
        for (int pass = 0; pass < 10 && panel; ++pass) {
            settleLayouts(panel.get());
            QCoreApplication::processEvents();
        }
    }
    QWidget* part(const char* name) const {
        return panel->findChild<QWidget*>(QLatin1String(name));
    }
    QPoint middleOf(const char* name) const {
        // The name must belong to a part that exists, as the result is used unchecked.
        QWidget* widget = part(name);
        return widget->mapTo(panel.get(), widget->rect().center());
    }
    // The middle of a row of the project list.
    QPoint rowMiddle(int row) const {
        auto* view = panel->findChild<QAbstractItemView*>(QStringLiteral("projectRows"));
        // visualRect() answers in the viewport's coordinates, so the viewport, not the view, does
        // the mapping. Rows count from zero: row 5 is the sixth.
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        return view->viewport()->mapTo(panel.get(), rect.center());
    }
    Under under(QPoint at) const {
        // Starts at the deepest child under the point and climbs until something counts. A label
        // without a name inside a button thus answers as the button. The panel itself is never an
        // answer.
        for (QWidget* widget = panel->childAt(at); widget && widget != panel.get();
             widget = widget->parentWidget()) {
            // Lists are tried first so that the answer carries the row. Below the last row
            // indexAt() gives an invalid index, whose row is -1.
            if (auto* view = qobject_cast<QAbstractItemView*>(widget))
                return {view, view->indexAt(view->viewport()->mapFrom(panel.get(), at)).row()};
            // Qt's own parts (a scroll area's viewport) count as what holds them.
            if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                (!widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_")))
                return {widget, -1};
        }
        return {};
    }
    // The pointer comes to `at`, then clicks there.
    void clickAt(QPoint at) const {
        // Both events go to the window, not to a chosen widget, so whatever lies at the point
        // receives them, as with a real mouse.
        QTest::mouseMove(panel->windowHandle(), at);
        QTest::mouseClick(panel->windowHandle(), Qt::LeftButton, {}, at);
        settle();
    }

    QList<Project> projects;
    std::unique_ptr<TrackerPopover> panel;
};

// Each case opens a new panel, arranges it, notes what lies at one spot, clicks there and looks at
// the same spot again. The spot is worked out once and never follows a part that moves, since that
// is how a resting pointer behaves.
TEST_F(PanelStillPointer, WhatAClickMakesAppearLeavesTheClickedPartUnderThePointer) {
    const struct Case {
        const char* what;
        std::function<void(PanelStillPointer&)> arrange;
        // Where the click lands, in the panel.
        std::function<QPoint(PanelStillPointer&)> spot;
        // Whether the first click's change shows.
        std::function<bool(PanelStillPointer&)> changed;
        // A second click on the same spot takes it back.
        bool undone;
    } cases[] = {
        {"a message from the add form",
         [](PanelStillPointer& t) {
             // The form has to be open and laid out before its fields are filled, and all three
             // are filled before the insert is made to fail.
             t.panel->state().setAddingProject(true);
             t.settle();
             t.panel->findChild<QLineEdit*>(QStringLiteral("numberField"))
                 ->setText(QStringLiteral("P20001"));
             t.panel->findChild<QLineEdit*>(QStringLiteral("clientField"))
                 ->setText(QStringLiteral("Harbour"));
             t.panel->findChild<QLineEdit*>(QStringLiteral("nameField"))
                 ->setText(QStringLiteral("Quay"));
             t.settle();
             // The books refuse the new project.
             SQLiteDatabase(t.model->store()->filePath())
                 .execute(QStringLiteral(
                     "CREATE TRIGGER refuse_projects BEFORE INSERT ON projects BEGIN "
                     "SELECT RAISE(ABORT, 'database or disk is full'); END;"));
             // The message must not be there yet, or the click would make nothing appear.
             ASSERT_FALSE(t.part("statusLine")->isVisible());
         },
         [](PanelStillPointer& t) { return t.middleOf("addButton"); },
         [](PanelStillPointer& t) { return t.model->status().has_value(); }, false},
        {"arming a row with nothing running", [](PanelStillPointer&) {},
         [](PanelStillPointer& t) { return t.rowMiddle(1); },
         [](PanelStillPointer& t) { return t.model->armedProject().has_value(); }, true},
        {"arming a row on a screen just tall enough for the idle panel",
         [](PanelStillPointer& t) {
             // Settled first, because the limit is taken from the height. An idle panel of 400
             // gets a limit of 420, so what arming adds can make it grow by no more than 20
             // pixels.
             t.settle();
             t.panel->setHeightLimit(t.panel->height() + 20);
         },
         [](PanelStillPointer& t) { return t.rowMiddle(5); },
         [](PanelStillPointer& t) { return t.model->armedProject().has_value(); }, true},
        {"arming a row while a session runs",
         [](PanelStillPointer& t) { run(t.model->start(t.projects.first())); },
         [](PanelStillPointer& t) { return t.rowMiddle(2); },
         [](PanelStillPointer& t) { return t.part("switchButton")->isVisible(); }, true},
        {"arming the last row while a paused session waits",
         [](PanelStillPointer& t) {
             // The start is run to its end before the pause, which needs a session to act on.
             run(t.model->start(t.projects.first()));
             t.model->pauseSession();
         },
         [](PanelStillPointer& t) { return t.rowMiddle(5); },
         [](PanelStillPointer& t) { return t.part("switchButton")->isVisible(); }, true},
        {"the add form", [](PanelStillPointer&) {},
         [](PanelStillPointer& t) { return t.middleOf("addProjectButton"); },
         [](PanelStillPointer& t) { return t.panel->state().isAddingProject(); }, true},
        {"the connection explanation", [](PanelStillPointer&) {},
         [](PanelStillPointer& t) { return t.middleOf("connectionBadge"); },
         [](PanelStillPointer& t) { return t.panel->state().showsConnectionInfo(); }, true},
        {"the release notes",
         [](PanelStillPointer& t) {
             // Offering an update gives the panel the notes button that this case clicks. The loop
             // settles again after the arrangement, so the button has its place before the spot is
             // read.
             t.model->setAvailableUpdate(UpdateChecker::Available{
                 .manifest = {.version = QStringLiteral("9.9"),
                              .notes = QStringLiteral("Faster start.\nA clearer panel.")},
                 .package = QUrl(QStringLiteral("https://example.org/Vok-9.9.tar.xz"))});
         },
         [](PanelStillPointer& t) { return t.middleOf("updateNotesButton"); },
         [](PanelStillPointer& t) { return t.panel->state().showsUpdateNotes(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        c.arrange(*this);
        settle();
        // Read only after settling, as the arrangement may have moved the parts.
        const QPoint spot = c.spot(*this);
        const Under clicked = under(spot);
        // Without this, a spot on nothing would compare equal to nothing afterwards and the case
        // would pass without testing a part.
        ASSERT_NE(clicked.object, nullptr);
        clickAt(spot);
        // If the click had no effect, the part would trivially still be there, so the change
        // itself is required first.
        ASSERT_TRUE(c.changed(*this));
        // For the first arming case, the spot reads "projectRows row 1" before the click and must
        // read the same after it, though a project is now armed. Had the list slid down by a row,
        // it would read "projectRows row 0".
        EXPECT_EQ(describe(under(spot)), describe(clicked)) << "after the first click";
        // Adding a project that was refused is not a toggle, so that case stops after one click.
        if (c.undone) {
            clickAt(spot);
            EXPECT_FALSE(c.changed(*this)) << "the second click on the same spot";
            EXPECT_EQ(describe(under(spot)), describe(clicked)) << "after the second click";
        }
        // The panel's state goes with the panel, but the model is shared by all the cases. The
        // session, the armed project and the offered update are therefore cleared by hand, so that
        // the next case opens on an idle panel.
        panel.reset();
        if (model->tracker()->current())
            run(model->stop());
        model->setArmedProject(std::nullopt);
        model->setAvailableUpdate(std::nullopt);
        settle();
    }
}

// A start, a switch or a click on the list while a session runs changes the header's face
// under a resting pointer: the running clock stays wholly in view, the first thing the panel
// tells. Where the part under the pointer and the clock can't both stay, the clock wins.
TEST_F(PanelStillPointer, TheRunningClockStaysInViewUnderARestingPointer) {
    // The key goes to whatever has the focus, so a step that clicks a row has to come before this
    // one. The assertion makes sure that a session runs afterwards.
    const auto returnKey = [](PanelStillPointer& t) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        t.settle();
        ASSERT_TRUE(t.model->tracker()->current());
    };
    // Returns a step rather than clicking at once. The row is captured by value, because the step
    // runs long after this call has returned.
    const auto clickRow = [](int row) {
        return [row](PanelStillPointer& t) { t.clickAt(t.rowMiddle(row)); };
    };
    const auto doubleClickRow = [](int row) {
        return [row](PanelStillPointer& t) {
            // Taken once, before any press, so the whole double click lands on one spot even if
            // its first half moves the list.
            const QPoint at = t.rowMiddle(row);
            QTest::mouseMove(t.panel->windowHandle(), at);
            QTest::mouseDClick(t.panel->windowHandle(), Qt::LeftButton, {}, at);
            t.settle();
        };
    };
    const auto clickSwitch = [](PanelStillPointer& t) {
        ASSERT_TRUE(t.part("switchButton")->isVisible());
        // Kept from before the click, since arming may change with the switch. The running session
        // must then belong to this project.
        const QString armed = t.model->armedProject()->serial;
        t.clickAt(t.middleOf("switchButton"));
        ASSERT_EQ(t.model->tracker()->current()->projectSerial, armed);
    };
    using Step = std::function<void(PanelStillPointer&)>;
    const struct Case {
        const char* what;
        // The panel's room on the screen over the idle panel's height; 0 for no limit.
        int roomOverIdle;
        // Run in order on one panel, each from where the last one left it. In the switch case,
        // clicking row 2 and pressing Return starts a session, clicking row 4 arms another
        // project, and the button moves the session to it.
        std::vector<Step> steps;
    } cases[] = {
        {"Return on a clicked row", 0, {clickRow(1), returnKey}},
        {"Return on a clicked last row", 0, {clickRow(5), returnKey}},
        {"Return on a clicked row on a screen just tall enough for the idle panel",
         20,
         {clickRow(5), returnKey}},
        {"a double click on another row once started",
         0,
         {clickRow(1), returnKey, doubleClickRow(3)}},
        {"Return on another clicked row once started",
         0,
         {clickRow(1), returnKey, clickRow(3), returnKey}},
        {"the switch button once started", 0, {clickRow(2), returnKey, clickRow(4), clickSwitch}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        // The Return steps need a focused widget, and there is one only in an active window.
        panel->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
        // The height is still that of the idle panel here, before the first step, so the limit
        // leaves just the room the case names.
        if (c.roomOverIdle > 0)
            panel->setHeightLimit(panel->height() + c.roomOverIdle);
        settle();
        for (std::size_t step = 0; step < c.steps.size(); ++step) {
            SCOPED_TRACE("after step " + std::to_string(step + 1));
            c.steps[step](*this);
            // A failed assertion inside a step leaves only that step's function. This check
            // carries the failure on, so that later steps don't run on a state that was never
            // reached.
            if (HasFatalFailure())
                return;
            // There is no running clock to look for yet. In the first case the click on the row is
            // skipped here, and the Return after it is checked.
            if (!model->tracker()->current())
                continue;
            QWidget* clock = part("elapsedTime");
            auto* scroll = panel->findChild<QScrollArea*>(QStringLiteral("panelScroll"));
            // The part of the scrolled content that can be seen, in the panel's coordinates. The
            // clock is mapped to the same coordinates below, so scrolling is already accounted
            // for.
            const QRect shown(scroll->viewport()->mapTo(panel.get(), QPoint()),
                              scroll->viewport()->size());
            const QRect clockRect(clock->mapTo(panel.get(), QPoint()), clock->size());
            // A hidden clock still has a rectangle, and that could lie inside the viewport and
            // pass the next check.
            ASSERT_TRUE(clock->isVisibleTo(panel.get()));
            EXPECT_TRUE(shown.contains(clockRect))
                << "the clock at y " << clockRect.top() << " to " << clockRect.bottom()
                << ", the panel showing y " << shown.top() << " to " << shown.bottom();
        }
        // The same clearing as in the click test, except for the update, which no step here
        // offers.
        panel.reset();
        if (model->tracker()->current())
            run(model->stop());
        model->setArmedProject(std::nullopt);
        settle();
    }
}

// The details card unfolds under a pointer resting on the readout: the readout stays put.
TEST_F(PanelStillPointer, TheDetailsCardLeavesTheReadoutUnderThePointer) {
    model->setPendingNote(QStringLiteral("North side\nwindows and doors"));
    // Started before the panel opens, so the readout is there from its first layout and the spot
    // can be read at once.
    run(model->start(projects.first()));
    open();
    const QPoint spot = middleOf("elapsedTime");
    const Under before = under(spot);
    QTest::mouseMove(panel->windowHandle(), spot);
    // The card is opened through the state rather than by waiting for the pointer to rest, so only
    // the layout is under test, not the timing.
    panel->state().setShowsDetails(true);
    settle();
    EXPECT_EQ(describe(under(spot)), describe(before));
}

// Once the pointer left, the panel takes its own shape: everything shows from the top.
TEST_F(PanelStillPointer, ThePanelTakesItsOwnShapeOnceThePointerLeft) {
    open();
    // Taken before the click, as the measure for the height at the end.
    const int idleHeight = panel->height();
    const QPoint spot = rowMiddle(1);
    clickAt(spot);
    ASSERT_TRUE(model->armedProject());
    // Sent by hand, as moving the pointer within the panel would never produce a leave.
    // Synchronous delivery means that the panel has handled it before settle() runs.
    QWindowSystemInterface::handleLeaveEvent<QWindowSystemInterface::SynchronousDelivery>(
        panel->windowHandle());
    settle();
    // With the pointer gone, the room for the armed project shows as a taller panel, scrolled to
    // its top, rather than as content shifted to keep the clicked row in place.
    EXPECT_GT(panel->height(), idleHeight);
    EXPECT_EQ(
        panel->findChild<QScrollArea*>(QStringLiteral("panelScroll"))->verticalScrollBar()->value(),
        0);
}

} // namespace
} // namespace vok
