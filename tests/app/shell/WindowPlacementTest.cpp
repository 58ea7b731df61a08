// Where every top-level window of the program opens, on laptop screens down to 1280×600 under
// a top bar (offscreen, one stand-in free area for every screen): each window in the middle of
// the free area and whole.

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

} // namespace
} // namespace vok
