// The panel on screens of every height: the list gives up rows first, then the part above the
// footer scrolls, so Quit, History and Settings stay on the screen at any height.

#include "Fixtures.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/TrackerPopover.h"
#include "model/ModelHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace vok {
namespace {

using testing::addProjects;
using testing::run;
using testing::VirtualTime;

// Gives each test a model with a running session and a panel slot that starts empty. The tests
// assemble the panel themselves, so they can build a new one for each arrangement. As a member of
// this class the panel is destroyed before the members of the base class.
class PanelRoom : public testing::ModelTest {
protected:
    void SetUp() override {
        run(model->bootstrap());
        QList<Project> projects;
        for (int i = 0; i < 12; ++i)
            projects.append({.serial = QStringLiteral("2024-%1").arg(100 + i),
                             .name = QStringLiteral("Project %1").arg(i)});
        addProjects(*model, projects);
        model->setProjectFilter(QStringLiteral("Project"));
        // Set before the start so that the session begins with a note already pending. It has two
        // lines.
        model->setPendingNote(QStringLiteral("North side\nwindows and doors"));
        run(model->start(projects.first()));
    }

    static void settle() {
        VirtualTime::drain();
        // More than one pass, because handling one event can post others, such as a layout request
        // after a resize.
        for (int pass = 0; pass < 10; ++pass)
            QCoreApplication::processEvents();
    }
    QRect inPanel(const QWidget& widget) const {
        // The result isn't clipped: a part scrolled out of sight still gets a rectangle, perhaps
        // with a negative y, which is what inView() compares.
        return {widget.mapTo(panel.get(), QPoint(0, 0)), widget.size()};
    }
    // Wholly in view: inside the panel, and inside the scrolled part's window when in it.
    bool inView(const QWidget& widget) const {
        const QRect rect = inPanel(widget);
        if (!panel->rect().contains(rect))
            return false;
        // Being inside the panel's rectangle isn't enough for a scrolled part, since it could lie
        // there and still be cut off by the viewport's edge. Parts outside the scroll area, such
        // as the footer, need only the first test.
        auto* scroll = panel->findChild<QScrollArea*>(QStringLiteral("panelScroll"));
        if (scroll && scroll->widget()->isAncestorOf(&widget))
            return inPanel(*scroll->viewport()).contains(rect);
        return true;
    }
    QWidget* part(const char* name) const {
        return panel->findChild<QWidget*>(QLatin1String(name));
    }

    std::unique_ptr<TrackerPopover> panel;
};

TEST_F(PanelRoom, TheFooterStaysInViewAtEveryHeight) {
    const struct Case {
        const char* what;
        std::function<void(TrackerPopover&)> arrange;
    } cases[] = {
        {"the connection explanation open",
         [](TrackerPopover& panel) { panel.state().setShowsConnectionInfo(true); }},
        {"the details card and the discard question open",
         [](TrackerPopover& panel) {
             panel.state().setShowsDetails(true);
             panel.state().setConfirmingCancel(true);
             panel.state().setShowsConnectionInfo(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel.reset(assemblePanel(*model));
        c.arrange(*panel);
        panel->show();
        settle();
        // Measured with the arrangement open and before any limit is set, as the checks below
        // compare against it.
        const int natural = panel->height();
        // With a natural height of 500 the limits run 140, 151 and so on up to 558. The 60 extra
        // pixels make sure that several limits leave the panel all its room.
        for (int limit = 140; limit <= natural + 60; limit += 11) {
            SCOPED_TRACE(limit);
            panel->setHeightLimit(limit);
            settle();
            EXPECT_LE(panel->height(), limit);
            for (const char* name : {"historyButton", "settingsButton", "quitButton"}) {
                QAbstractButton* button = nullptr;
                // The name alone may match a button elsewhere on the panel, so only one inside the
                // footer counts.
                for (auto* candidate : panel->findChildren<QAbstractButton*>(QLatin1String(name)))
                    if (part("footer")->isAncestorOf(candidate))
                        button = candidate;
                ASSERT_NE(button, nullptr) << name;
                EXPECT_TRUE(button->isVisibleTo(panel.get())) << name;
                EXPECT_TRUE(inView(*button)) << name;
            }
            // Where it all fits, nothing scrolls and nothing is given up.
            if (limit >= natural) {
                EXPECT_EQ(panel->height(), natural);
                EXPECT_EQ(panel->state().listRows(), PanelState::mostListRows);
            }
        }
        // Zero lifts the limit. The panel must come back to its natural height, so being squeezed
        // leaves nothing behind.
        panel->setHeightLimit(0);
        settle();
        EXPECT_EQ(panel->height(), natural);
    }
}

// On the shortest panel the keyboard still reaches every control, each scrolled into view.
TEST_F(PanelRoom, EachTabStopComesIntoViewOnAShortScreen) {
    panel.reset(assemblePanel(*model));
    panel->state().setShowsConnectionInfo(true);
    panel->show();
    // Keyboard focus needs an active window; without it focusWidget() could stay null and the walk
    // would have nothing to follow.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    panel->setHeightLimit(200);
    settle();
    ASSERT_LE(panel->height(), 200);
    QList<QWidget*> visited;
    // The walk normally ends at the first control met twice, when the tab order has come round.
    // The bound of 40 ends it in any case.
    for (int stop = 0; stop < 40; ++stop) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel.get(),
                        Qt::Key_Tab);
        settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (visited.contains(focus))
            break;
        visited.append(focus);
        EXPECT_TRUE(inView(*focus))
            << focus->objectName().toStdString() << " " << focus->metaObject()->className();
    }
    // Focus stuck on one control would also end the loop without a failure, with a single entry,
    // so a minimum is asked for.
    EXPECT_GT(visited.size(), 5);
}

} // namespace
} // namespace vok
