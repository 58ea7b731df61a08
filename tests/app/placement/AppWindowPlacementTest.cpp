// Where the program's own windows open under a real window manager (xfwm4 beside Xfce's panel
// along the top), on the screen the launcher gives (on-desktop, VOK_SCREEN_SIZE): the welcome,
// the main window and the file window for each kind of file after another open whole in the
// middle of the free area. Without an X display the tests skip.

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

using testing::frameOf;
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
        const QRect frame = frameOf(*window);
        picture(QStringLiteral("window-%1-%2")
                    .arg(screenName(),
                         QString::fromLatin1(opening.name).toLower().replace(u' ', u'-')));
        EXPECT_TRUE(room().contains(frame)) << text(frame) << " in " << text(room());
        EXPECT_TRUE(near(frame.center(), room().center())) << text(frame) << " in " << text(room());
    }
}

} // namespace
} // namespace vok
