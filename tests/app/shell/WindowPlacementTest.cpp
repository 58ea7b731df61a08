// Where every top-level window of the program opens, on laptop screens down to 1280×600 under
// a top bar (offscreen, one stand-in free area for every screen): each window in the middle of
// the free area and whole, and the panel with the same height however it was opened.

#include "AdministrationRegistry.h"
#include "Settle.h"
#include "app/PanelWindow.h"
#include "app/VokApp.h"
#include "app/model/LetRunOn.h"
#include "app/views/panel/TrackerPopover.h"
#include "model/ModelHarness.h"
#include "placement/AppWindows.h"
#include "views/components/ScreenRooms.h"

#include <QCursor>
#include <QTemporaryDir>
#include <QWidget>

namespace vok {
namespace {

using testing::AvailableRoomScope;
using testing::rectText;

struct ScreenSize {
    const char* name;
    QRect room;
};
const ScreenSize kScreenSizes[] = {{"1280×800", QRect(0, 28, 1280, 772)},
                                   {"1366×768", QRect(0, 28, 1366, 740)},
                                   {"1280×600", QRect(0, 28, 1280, 572)}};

// A pixel either way for halves.
bool centredOn(const QRect& frame, QPoint centre) {
    const QPoint off = frame.center() - centre;
    return qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1;
}

class WindowPlacementTest : public ::testing::Test {
protected:
    std::shared_ptr<testing::VirtualTime> time =
        std::make_shared<testing::VirtualTime>(testing::kWednesdayMorning);
    QTemporaryDir folder;
};

TEST_F(WindowPlacementTest, EveryWindowOpensInTheMiddleOfTheScreenAndWhole) {
    ASSERT_TRUE(folder.isValid());
    const testing::OpenedFiles files{QDir(folder.path())};
    for (const ScreenSize& screen : kScreenSizes) {
        SCOPED_TRACE(screen.name);
        const QRect room = screen.room;
        const AvailableRoomScope scope(room);
        // The pointer low on the right, away from where any window belongs.
        QCursor::setPos(room.right() - 200, room.bottom() - 60);
        testing::Computer computer{time};
        AdministrationRegistry::completeSetup(*computer.defaults);
        VokApp app(computer.defaults, computer.desktop(), computer.dataFolder);
        testing::run(app.startUp());
        for (const testing::WindowOpening& opening : testing::kAppWindows) {
            SCOPED_TRACE(opening.name);
            QWidget* window = opening.open(app, files);
            ASSERT_NE(window, nullptr);
            const QRect frame = window->frameGeometry();
            EXPECT_TRUE(room.contains(frame)) << rectText(frame) << " in " << rectText(room);
            EXPECT_TRUE(centredOn(frame, room.center()))
                << rectText(frame) << " in " << rectText(room);
        }
    }
}

// The panel from the tray hangs from the top bar; opened by a launch, with the pointer low on
// the screen, it opens where it has the same whole height, never cut to the room under the
// pointer.
TEST_F(WindowPlacementTest, APanelOpenedByALaunchHasItsWholeHeight) {
    for (const ScreenSize& screen : kScreenSizes) {
        SCOPED_TRACE(screen.name);
        const QRect room = screen.room;
        const AvailableRoomScope scope(room);
        testing::Computer computer{time};
        AdministrationRegistry::completeSetup(*computer.defaults);
        VokApp app(computer.defaults, computer.desktop(), computer.dataFolder);
        testing::run(app.startUp());
        QList<Project> projects;
        for (int i = 0; i < 12; ++i)
            projects.append({.serial = QStringLiteral("2024-%1").arg(100 + i),
                             .name = QStringLiteral("Project %1").arg(i)});
        testing::addProjects(app.model(), projects);
        PanelWindow& panel = app.panelWindow();

        app.showPanel(QPoint(room.right() - 60, room.top() - 12));
        ASSERT_TRUE(testing::settle([&] { return panel.isVisible(); }));
        const QRect fromTheTray = panel.frameGeometry();
        EXPECT_TRUE(room.contains(fromTheTray)) << rectText(fromTheTray);
        EXPECT_EQ(fromTheTray.top(), room.top()) << rectText(fromTheTray);
        panel.hide();

        for (const int below : {60, room.height() / 2 + 40}) {
            SCOPED_TRACE(below);
            const QPoint pointer(room.left() + room.width() / 3, room.top() + below);
            QCursor::setPos(pointer);
            app.openFiles({});
            ASSERT_TRUE(testing::settle([&] { return panel.isVisible(); }));
            const QRect launched = panel.frameGeometry();
            EXPECT_TRUE(room.contains(launched)) << rectText(launched);
            EXPECT_EQ(launched.height(), fromTheTray.height()) << rectText(launched);
            EXPECT_LE(launched.left(), pointer.x());
            EXPECT_GE(launched.right(), pointer.x());
            panel.hide();
        }
    }
}

} // namespace
} // namespace vok
