#include "app/VokApp.h"
#include "app/views/main/MainWindow.h"

#include "AdministrationRegistry.h"
#include "app/views/ViewJobs.h"
#include "app/views/panel/TrackerPopover.h"
#include "model/ModelHarness.h"

#include <QAbstractButton>
#include <QFile>
#include <QWidget>
#include <gmock/gmock.h>

namespace vok {
namespace {

using testing::Computer;
using testing::VirtualTime;

QCoro::Task<> noteEnd(QCoro::Task<> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}

// Starts the job and says when it ended.
std::shared_ptr<bool> launch(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    startJob(noteEnd(std::move(task), done));
    return done;
}

class VokAppTest : public ::testing::Test {
protected:
    std::unique_ptr<VokApp> makeApp() {
        return std::make_unique<VokApp>(computer.defaults, computer.desktop(), computer.dataFolder);
    }
    bool welcomeShown(VokApp& app) {
        QWidget* welcome = app.window(QStringLiteral("welcome"));
        return welcome && welcome->isVisible();
    }

    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(testing::kWednesdayMorning);
    Computer computer{time};
};

TEST_F(VokAppTest, WelcomeOpensOnlyWhenSetupIsStillUndoneAfterTheStartUpPause) {
    auto app = makeApp();
    // The tracked days are read on a worker the first time only: read once beforehand, the
    // start-up's read is done at once and its pause starts on virtual time at the start.
    testing::run(app->model().refreshHistory());
    auto done = launch(app->startUp());
    QCoreApplication::processEvents();
    time->advance(0.7);
    EXPECT_FALSE(welcomeShown(*app));
    time->advance(0.2);
    EXPECT_TRUE(testing::settle([&] { return *done; }));
    EXPECT_TRUE(welcomeShown(*app));
}

TEST_F(VokAppTest, NoWelcomeOnceSetupIsDoneOrAFileWasOpened) {
    {
        AdministrationRegistry::completeSetup(*computer.defaults);
        auto app = makeApp();
        testing::run(app->startUp());
        EXPECT_EQ(app->window(QStringLiteral("welcome")), nullptr);
    }
    Computer fresh{time};
    auto app = std::make_unique<VokApp>(fresh.defaults, fresh.desktop(), fresh.dataFolder);
    auto done = launch(app->startUp());
    app->openFiles({fresh.root.filePath(QStringLiteral("missing.vok"))});
    time->advance(1);
    testing::settle([&] { return *done; });
    EXPECT_EQ(app->window(QStringLiteral("welcome")), nullptr);
    ASSERT_NE(app->window(QStringLiteral("file")), nullptr);
    EXPECT_TRUE(testing::settle([&] { return app->window(QStringLiteral("file"))->isVisible(); }));
}

TEST_F(VokAppTest, SettingsOpensTheMainWindowOnGeneral) {
    AdministrationRegistry::completeSetup(*computer.defaults);
    auto app = makeApp();
    testing::run(app->startUp());
    app->model().setWindowSection(MainWindowSection::history);
    app->openSettings();
    EXPECT_EQ(app->model().windowSection(), MainWindowSection::general);
    QWidget* main = app->window(QStringLiteral("main"));
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(testing::settle([&] { return main->isVisible(); }));
    EXPECT_EQ(main->size(), QSize(1200, 800));
    EXPECT_EQ(main->minimumSize(), QSize(900, 600));
}

TEST_F(VokAppTest, ThePanelsButtonsOpenTheMainWindowOnTheirScreens) {
    AdministrationRegistry::completeSetup(*computer.defaults);
    auto app = makeApp();
    testing::run(app->startUp());
    const std::pair<const char*, const char*> cases[] = {{"settingsButton", "generalScreen"},
                                                         {"historyButton", "historyScreen"}};
    for (const auto& [button, screen] : cases) {
        // The footer's buttons, not the connection explanation's link of the same name.
        QAbstractButton* control = nullptr;
        for (auto* candidate : app->panel().findChildren<QAbstractButton*>(QLatin1String(button)))
            if (!candidate->accessibleName().isEmpty())
                control = candidate;
        ASSERT_NE(control, nullptr) << button;
        control->click();
        auto* main = qobject_cast<MainWindow*>(app->window(QStringLiteral("main")));
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(testing::settle([&] { return main->isVisible(); }));
        EXPECT_EQ(main->screen()->objectName(), QLatin1String(screen));
    }
}

} // namespace
} // namespace vok
