// Where the program's own windows open under a real window manager (xfwm4 beside Xfce's panel
// along the top), on the screen the launcher gives (on-desktop, VOK_SCREEN_SIZE): the welcome,
// the main window and the file window for each kind of file after another open whole in the
// middle of the free area; the panel opened by a launch has the height it has under the tray.
// Without an X display the tests skip.

#include "AdministrationRegistry.h"
#include "AppWindows.h"
#include "Fixtures.h"
#include "OnDesktop.h"
#include "Settle.h"
#include "app/PanelWindow.h"
#include "app/VokApp.h"
#include "app/model/LetRunOn.h"
#include "model/ModelHarness.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <string>

namespace vok {
namespace {

using testing::frameWhenPlaced;
using testing::near;
using testing::picture;
using testing::settledOnDesktop;
using testing::text;

class AppWindowsOnADesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "no X display: run through on-desktop";
        ASSERT_TRUE(folder.isValid());
        AdministrationRegistry::completeSetup(*computer.defaults);
        app = std::make_unique<VokApp>(computer.defaults, computer.desktop(), computer.dataFolder);
        testing::run(app->startUp());
    }
    void TearDown() override { app.reset(); }

    static QRect room() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static QString screenName() {
        const QSize size = QGuiApplication::primaryScreen()->size();
        return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    }

    std::shared_ptr<testing::VirtualTime> time =
        std::make_shared<testing::VirtualTime>(testing::kWednesdayMorning);
    testing::Computer computer{time};
    QTemporaryDir folder;
    std::unique_ptr<VokApp> app;
};

TEST_F(AppWindowsOnADesktop, EveryWindowOpensWholeInTheMiddleOfTheScreen) {
    ASSERT_GT(room().top(), 0) << "the panel along the top takes no room: " << text(room());
    const testing::OpenedFiles files{QDir(folder.path())};
    // The pointer low on the right, away from where any window belongs.
    QCursor::setPos(room().right() - 200, room().bottom() - 60);
    for (const testing::WindowOpening& opening : testing::kAppWindows) {
        SCOPED_TRACE(opening.name);
        QWidget* window = opening.open(*app, files);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(settledOnDesktop(*window));
        const QRect frame = frameWhenPlaced(*window, [](const QRect& drawn) {
            return room().contains(drawn) && near(drawn.center(), room().center());
        });
        picture(QStringLiteral("window-%1-%2")
                    .arg(screenName(),
                         QString::fromLatin1(opening.name).toLower().replace(u' ', u'-')));
        EXPECT_TRUE(room().contains(frame)) << text(frame) << " in " << text(room());
        EXPECT_TRUE(near(frame.center(), room().center())) << text(frame) << " in " << text(room());
    }
}

// Opened by a launch with the pointer anywhere, the panel is as tall as under the tray item.
TEST_F(AppWindowsOnADesktop, APanelOpenedByALaunchHasItsWholeHeight) {
    QList<Project> projects;
    for (int i = 0; i < 12; ++i)
        projects.append({.serial = QStringLiteral("2024-%1").arg(100 + i),
                         .name = QStringLiteral("Project %1").arg(i)});
    testing::addProjects(app->model(), projects);
    PanelWindow& panel = app->panelWindow();
    // Where the panel is, as the X server has it, once it stopped moving.
    const auto placed = [&panel] {
        QRect last;
        int still = 0;
        // Still after the wait either way: the caller checks where it stopped.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                const QRect now(panel.windowHandle()->mapToGlobal(QPoint(0, 0)), panel.size());
                still = now == last ? still + 1 : 0;
                last = now;
                return still >= 10;
            },
            5000));
        return last;
    };

    app->showPanel(QPoint(room().right() - 60, room().top() / 2));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QRect underTheTray = placed();
    picture(QStringLiteral("panel-%1-from-the-tray").arg(screenName()));
    panel.hide();

    for (const int below : {60, room().height() / 2 + 40}) {
        SCOPED_TRACE(below);
        const QPoint pointer(room().left() + room().width() / 3, room().top() + below);
        QCursor::setPos(pointer);
        app->openFiles({});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        const QRect launched = placed();
        picture(QStringLiteral("panel-%1-launched-%2").arg(screenName()).arg(below));
        EXPECT_TRUE(room().contains(launched)) << text(launched) << " in " << text(room());
        EXPECT_EQ(launched.height(), underTheTray.height()) << text(launched);
        EXPECT_LE(launched.left(), pointer.x()) << text(launched);
        EXPECT_GE(launched.right(), pointer.x()) << text(launched);
        panel.hide();
    }
}

} // namespace
} // namespace vok
