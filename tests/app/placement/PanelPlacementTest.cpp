// Where the panel opens on a real desktop: under a click on the tray item in Xfce's top bar,
// below the bar and inside the free area the window manager leaves beside it. Without an X
// display the test skips.

#include "Fixtures.h"
#include "app/PanelWindow.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/TrackerPopover.h"
#include "model/ModelHarness.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <string>

namespace vok {
namespace {

using testing::addProjects;
using testing::run;

std::string described(const QRect& r) {
    return QStringLiteral("%1,%2 %3×%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

class PanelOnADesktop : public testing::ModelTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "no X display: run through on-desktop";
        run(model->bootstrap());
    }
};

// Clicks across the bar, from its left end to the tray at its right: the panel sits below
// the bar, never over it, and wholly inside the free area.
TEST_F(PanelOnADesktop, ThePanelOpensBelowTheTopBarInsideTheFreeArea) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(room.top(), 0) << "the panel along the top takes no room: " << described(room);
    addProjects(*model, {testing::kFacade});
    run(model->start(testing::kFacade));
    PanelWindow window(assemblePanel(*model));
    for (const int x : {8, room.center().x(), room.right() - 40, room.right() - 2}) {
        for (const int y : {0, room.top() / 2, room.top() - 1}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            window.showAt(QPoint(x, y));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            // Where the X server has it, not only where Qt asked it to go.
            const QRect placed(window.windowHandle()->mapToGlobal(QPoint(0, 0)), window.size());
            // Right below the bar: a few pixels below the click at most.
            EXPECT_EQ(placed.top(), std::max(room.top(), y + 4))
                << described(placed) << " in " << described(room);
            EXPECT_TRUE(room.contains(placed)) << described(placed) << " in " << described(room);
            window.hide();
        }
    }
}

} // namespace
} // namespace vok
