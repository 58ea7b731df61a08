#include "app/VokApp.h"
#include "app/MenuBarLabel.h"
#include "app/PanelWindow.h"
#include "app/desktop/TrayItem.h"
#include "app/views/main/MainWindow.h"
#include "app/views/main/Welcome.h"
#include "app/views/panel/PanelState.h"

#include "AdministrationRegistry.h"
#include "app/model/LetRunOn.h"
#include "app/views/panel/TrackerPopover.h"
#include "model/ModelHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gmock/gmock.h>

#include <functional>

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
    letRunOn(noteEnd(std::move(task), done));
    return done;
}

// A tray that keeps what it is given; the test says whether a host shows it and draws labels.
class FakeTray : public TrayItem {
public:
    explicit FakeTray(bool host = true, QObject* parent = nullptr)
        : TrayItem(parent)
        , m_host(host) {}
    bool hasHost() const override { return m_host; }
    using TrayItem::offerSuccessor;
    using TrayItem::setDrawsLabel;

protected:
    void iconChanged() override {}
    void labelChanged() override {}
    void toolTipChanged() override {}

private:
    bool m_host;
};

QImage at22(const QIcon& icon) {
    return icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class VokAppTest : public ::testing::Test {
protected:
    std::unique_ptr<VokApp> makeApp() {
        return std::make_unique<VokApp>(computer.defaults, computer.desktop(), computer.dataFolder);
    }
    bool welcomeShown(VokApp& app) {
        QWidget* welcome = app.window(VokApp::WindowId::welcome);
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
        EXPECT_EQ(app->window(VokApp::WindowId::welcome), nullptr);
    }
    Computer fresh{time};
    auto app = std::make_unique<VokApp>(fresh.defaults, fresh.desktop(), fresh.dataFolder);
    auto done = launch(app->startUp());
    app->openFiles({fresh.root.filePath(QStringLiteral("missing.vok"))});
    // The start-up reaches its pause only after the books are read on a worker.
    EXPECT_TRUE(testing::settle([&] {
        time->advance(1);
        return *done;
    }));
    EXPECT_EQ(app->window(VokApp::WindowId::welcome), nullptr);
    ASSERT_NE(app->window(VokApp::WindowId::file), nullptr);
    EXPECT_TRUE(testing::settle([&] { return app->window(VokApp::WindowId::file)->isVisible(); }));
}

TEST_F(VokAppTest, SettingsOpensTheMainWindowOnGeneral) {
    AdministrationRegistry::completeSetup(*computer.defaults);
    auto app = makeApp();
    testing::run(app->startUp());
    app->model().setWindowSection(MainWindowSection::history);
    app->openSettings();
    EXPECT_EQ(app->model().windowSection(), MainWindowSection::general);
    QWidget* main = app->window(VokApp::WindowId::main);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(testing::settle([&] { return main->isVisible(); }));
    EXPECT_EQ(
        main->size(),
        VokApp::mainWindowPlacement(main->screen()->availableGeometry(), QSize(900, 600)).size());
    // The minimum gives way where the screen is smaller.
    EXPECT_EQ(main->minimumSize(), QSize(900, 600).boundedTo(main->size()));
}

TEST_F(VokAppTest, TheMainWindowStartsWithinTheScreensFreeArea) {
    const QSize minimum(900, 600);
    const struct {
        const char* what;
        QRect available;
        QRect expected;
    } cases[] = {
        {"a large screen: the usual size, centred", {0, 0, 1920, 1080}, {360, 140, 1200, 800}},
        {"1280x800 under a top bar", {0, 28, 1280, 772}, {40, 52, 1200, 724}},
        {"1366x768 under a top bar", {0, 28, 1366, 740}, {83, 52, 1200, 692}},
        {"1280x600 under a top bar: the minimum gives way",
         {0, 28, 1280, 572},
         {40, 52, 1200, 524}},
        {"shorter than the minimum: as large as fits, below the bar",
         {0, 28, 1024, 572},
         {8, 52, 1008, 524}},
        {"a second screen to the right", {1920, 0, 1280, 1024}, {1960, 112, 1200, 800}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VokApp::mainWindowPlacement(c.available, minimum), c.expected) << c.what;
}

TEST_F(VokAppTest, TheMainWindowComesBackWhereItWasLeft) {
    AdministrationRegistry::completeSetup(*computer.defaults);
    const QRect left(40, 60, 960, 640);
    {
        auto app = makeApp();
        testing::run(app->startUp());
        app->openWindow(VokApp::WindowId::main);
        QWidget* main = app->window(VokApp::WindowId::main);
        ASSERT_TRUE(testing::settle([&] { return main->isVisible(); }));
        main->setGeometry(left);
        main->close();
    }
    EXPECT_TRUE(computer.defaults->data(QStringLiteral("ui.mainWindowGeometry")).has_value());
    auto app = makeApp();
    testing::run(app->startUp());
    app->openWindow(VokApp::WindowId::main);
    QWidget* main = app->window(VokApp::WindowId::main);
    ASSERT_TRUE(testing::settle([&] { return main->isVisible(); }));
    // The test screen is narrower than the window's minimum, so the toolkit moves a restored
    // window onto it: the size tells.
    EXPECT_EQ(main->size(), left.size());

    // Quitting with the window open keeps it too.
    main->setGeometry(QRect(80, 90, 1000, 650));
    app.reset();
    auto again = makeApp();
    testing::run(again->startUp());
    again->openWindow(VokApp::WindowId::main);
    EXPECT_EQ(again->window(VokApp::WindowId::main)->size(), QSize(1000, 650));
}

TEST_F(VokAppTest, TheTimeIsDrawnInTheTrayIconOnlyWhereTheHostDrawsNoLabel) {
    AdministrationRegistry::completeSetup(*computer.defaults);
    auto app = makeApp();
    testing::run(app->startUp());
    auto* tray = new FakeTray(true, app.get());
    app->setTray(tray);
    testing::addProjects(
        app->model(), {{.serial = QStringLiteral("2024-031"), .name = QStringLiteral("Website")}});
    testing::run(app->model().start(app->model().tracker()->projects().first()));
    time->advance(3 * 60 + 30);
    app->model().tracker()->reload();

    TrayIcon::Look running{.state = TrayIcon::State::running};
    TrayIcon::Look timed = running;
    timed.time = QStringLiteral("0:03");
    EXPECT_EQ(tray->label(), QStringLiteral("3:30"));
    EXPECT_EQ(at22(tray->icon()), at22(TrayIcon::icon(timed)));
    tray->setDrawsLabel(true);
    EXPECT_EQ(at22(tray->icon()), at22(TrayIcon::icon(running)));
    tray->setDrawsLabel(false);
    time->advance(60);
    app->model().tracker()->reload();
    timed.time = QStringLiteral("0:04");
    EXPECT_EQ(at22(tray->icon()), at22(TrayIcon::icon(timed)));
    app->model().tracker()->stop();
}

// A stand-in for a tray host not yet there gives way to the item made when one came up, at
// whichever moment it came: before the app was built or after, once or again.
TEST_F(VokAppTest, TheTrayItemMadeWhenAHostCameUpTakesTheStandInsPlace) {
    AdministrationRegistry::completeSetup(*computer.defaults);
    // As the program's items are: children of the application, the successors too.
    QObject application;
    QPointer<FakeTray> early = new FakeTray(false, &application);
    auto* earlySuccessor = new FakeTray(true);
    early->offerSuccessor(earlySuccessor);
    VokApp app(computer.defaults, computer.desktop(), computer.dataFolder, early);
    testing::run(app.startUp());
    EXPECT_EQ(app.tray(), earlySuccessor);
    EXPECT_TRUE(early.isNull());
    // Nothing is shown as if there were no tray: the panel stays closed.
    EXPECT_FALSE(app.panelWindow().isVisible());

    for (int round = 0; round < 2; ++round) {
        QPointer<FakeTray> standIn = new FakeTray(false, &application);
        app.setTray(standIn);
        ASSERT_EQ(app.tray(), standIn.data());
        auto* successor = new FakeTray(true);
        standIn->offerSuccessor(successor);
        ASSERT_TRUE(testing::settle([&] { return app.tray() == successor; })) << round;
        EXPECT_TRUE(standIn.isNull());
        // It shows what the stand-in showed.
        EXPECT_FALSE(successor->icon().isNull());
        EXPECT_EQ(successor->toolTipTitle(), QStringLiteral("Vok"));
        // And the shell follows its clicks.
        Q_EMIT successor->activated(QPoint(400, 10));
        EXPECT_TRUE(app.panelWindow().isVisible());
        app.panelWindow().hide();
    }
}

// The tray item closes the panel as it opens it. A click on it while the panel shows reaches
// the panel first, as a press outside it that closes it, and the host's word of the same
// click comes after: that word leaves it closed, and only that one. The host's word tells
// where the click was, the pointer's place or the item's, so a press elsewhere that closed
// the panel is never taken for it.
TEST_F(VokAppTest, AClickOnTheTrayItemWhileThePanelShowsClosesIt) {
    AdministrationRegistry::completeSetup(*computer.defaults);
    auto app = makeApp();
    testing::run(app->startUp());
    auto* tray = new FakeTray(true, app.get());
    app->setTray(tray);
    PanelWindow& panel = app->panelWindow();
    const QPoint item(400, 10);
    const auto click = [&] { Q_EMIT tray->activated(item); };
    const auto pressOn = [&](QPoint global) {
        ASSERT_TRUE(panel.isVisible());
        ASSERT_FALSE(panel.geometry().contains(global));
        QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.mapFromGlobal(global));
    };

    const struct {
        const char* what;
        std::function<void()> close;
        bool opensOnTheNextClick;
    } ways[] = {
        {"a press on the item, then the host's word of it", [&] { pressOn(item); }, false},
        // The pointer moved a little before the button came up, or the host tells the item's
        // corner rather than the pointer's place.
        {"a press on the item's edge, then the host's word of it",
         [&] { pressOn(item + QPoint(-12, -6)); }, false},
        {"a press elsewhere, then at once a click on the item", [&] { pressOn(QPoint(5, 700)); },
         true},
        {"a press on the bar a little way off, then at once a click on the item",
         [&] { pressOn(item + QPoint(120, 0)); }, true},
        {"the host's word of a click that never reached the panel", click, true},
        {"Escape", [&] { QTest::keyClick(&app->panel(), Qt::Key_Escape); }, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        click();
        ASSERT_TRUE(panel.isVisible());
        way.close();
        EXPECT_FALSE(panel.isVisible());
        click();
        EXPECT_EQ(panel.isVisible(), way.opensOnTheNextClick);
        if (!way.opensOnTheNextClick) {
            click();
            EXPECT_TRUE(panel.isVisible()) << "the click after opens it again";
        }
        panel.hide();
    }

    // A press elsewhere closes it too; the host says nothing of it, and a click on the item
    // a while later opens the panel.
    click();
    pressOn(QPoint(5, 700));
    EXPECT_FALSE(panel.isVisible());
    time->advance(PanelWindow::sameClickMs / 1000.0 + 0.1);
    click();
    EXPECT_TRUE(panel.isVisible());
    panel.hide();
}

// A tooltip over the open panel would hide it and go stale: the item offers none meanwhile,
// nor a title that a host would draw in its place.
TEST_F(VokAppTest, TheTrayOffersNoTooltipWhileThePanelIsOpen) {
    AdministrationRegistry::completeSetup(*computer.defaults);
    auto app = makeApp();
    testing::run(app->startUp());
    auto* tray = new FakeTray(true, app.get());
    app->setTray(tray);
    testing::addProjects(
        app->model(), {{.serial = QStringLiteral("2024-031"), .name = QStringLiteral("Website")}});
    testing::run(app->model().start(app->model().tracker()->projects().first()));
    time->advance(3 * 60 + 30);
    app->model().tracker()->reload();
    EXPECT_EQ(tray->toolTipTitle(), QStringLiteral("3:30"));
    EXPECT_EQ(tray->title(), QStringLiteral("Vok"));

    app->showPanel(QPoint(400, 10));
    EXPECT_EQ(tray->toolTipTitle(), QString());
    EXPECT_EQ(tray->toolTipText(), QString());
    EXPECT_EQ(tray->title(), QString());
    app->model().pauseSession();
    time->advance(60);
    app->model().tracker()->reload();
    EXPECT_EQ(tray->toolTipTitle(), QString());
    EXPECT_EQ(tray->toolTipText(), QString());
    EXPECT_EQ(tray->title(), QString());

    app->panelWindow().hide();
    EXPECT_EQ(tray->title(), QStringLiteral("Vok"));
    EXPECT_EQ(tray->toolTipTitle(), tray->label());
    EXPECT_TRUE(tray->toolTipText().contains(QStringLiteral("aused")))
        << tray->toolTipText().toStdString();
    app->model().tracker()->stop();
}

TEST_F(VokAppTest, WithoutATrayTheWelcomeSaysHowToReachVok) {
    for (const bool host : {true, false}) {
        Computer fresh{time};
        FakeTray tray(host);
        VokApp app(fresh.defaults, fresh.desktop(), fresh.dataFolder, &tray);
        // Read once beforehand, so the start-up's pause starts on virtual time at once.
        testing::run(app.model().refreshHistory());
        auto done = launch(app.startUp());
        QCoreApplication::processEvents();
        time->advance(1);
        ASSERT_TRUE(testing::settle([&] { return *done; }));
        auto* welcome = qobject_cast<Welcome*>(app.window(VokApp::WindowId::welcome));
        ASSERT_NE(welcome, nullptr);
        const QString lede = welcome->findChild<QLabel*>(QStringLiteral("stepLede"))->text();
        EXPECT_EQ(lede.contains(QStringLiteral("applications menu")), !host) << lede.toStdString();
        // Every step says the same: no step speaks of a tray that is not there.
        QStringList texts;
        for (const QLabel* label : welcome->findChildren<QLabel*>())
            texts << label->text();
        const QString all = texts.join(u'\n');
        EXPECT_EQ(all.contains(QStringLiteral("in the tray")), host) << all.toStdString();
        EXPECT_EQ(all.contains(QStringLiteral("Vok in the applications menu")), !host);
    }
}

// Without a tray a start shows the panel, as a second start does; the login item's does not.
TEST_F(VokAppTest, WithoutATrayAStartOpensThePanelUnlessAtLogin) {
    const struct {
        bool host;
        bool atLogin;
        bool panel;
    } cases[] = {
        {false, false, true},
        {false, true, false},
        {true, false, false},
    };
    for (const auto& c : cases) {
        Computer fresh{time};
        AdministrationRegistry::completeSetup(*fresh.defaults);
        FakeTray tray(c.host);
        VokApp app(fresh.defaults, fresh.desktop(), fresh.dataFolder, &tray);
        app.setStartedAtLogin(c.atLogin);
        testing::run(app.startUp());
        EXPECT_EQ(app.panelWindow().isVisible(), c.panel) << c.host << c.atLogin;
        app.panelWindow().hide();
    }
}

TEST_F(VokAppTest, EveryWindowCarriesTheApplicationIcon) {
    AdministrationRegistry::completeSetup(*computer.defaults);
    auto app = makeApp();
    testing::run(app->startUp());
    app->openWindow(VokApp::WindowId::main);
    app->openWindow(VokApp::WindowId::file);
    app->openWindow(VokApp::WindowId::welcome);
    for (const auto id :
         {VokApp::WindowId::main, VokApp::WindowId::file, VokApp::WindowId::welcome}) {
        QWidget* window = app->window(id);
        ASSERT_NE(window, nullptr) << static_cast<int>(id);
        EXPECT_FALSE(window->windowIcon().isNull()) << static_cast<int>(id);
    }
    EXPECT_FALSE(app->panelWindow().windowIcon().isNull());
}

TEST_F(VokAppTest, TypingRightAfterThePanelOpensSearches) {
    AdministrationRegistry::completeSetup(*computer.defaults);
    auto app = makeApp();
    testing::run(app->startUp());
    testing::addProjects(
        app->model(), {{.serial = QStringLiteral("2024-031"), .name = QStringLiteral("Website")}});
    for (int round = 0; round < 2; ++round) {
        app->showPanel(QPoint(400, 10));
        ASSERT_TRUE(testing::settle([&] { return QApplication::focusWidget() != nullptr; }));
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(qobject_cast<QLineEdit*>(focus) != nullptr);
        QTest::keyClicks(focus, QStringLiteral("web"));
        EXPECT_EQ(app->model().projectFilter(), QStringLiteral("web"));
        app->model().setProjectFilter(QString());
        app->panelWindow().hide();
    }
}

TEST_F(VokAppTest, OnAShortScreenThePanelShowsFewerRowsAndKeepsItsFooter) {
    AdministrationRegistry::completeSetup(*computer.defaults);
    auto app = makeApp();
    testing::run(app->startUp());
    QList<Project> projects;
    for (int i = 0; i < 12; ++i)
        projects.append({.serial = QStringLiteral("2024-%1").arg(100 + i),
                         .name = QStringLiteral("Project %1").arg(i)});
    testing::addProjects(app->model(), projects);
    app->model().setProjectFilter(QStringLiteral("Project"));
    TrackerPopover& panel = app->panel();
    PanelState& state = panel.state();
    app->showPanel(QPoint(400, 10));

    panel.setHeightLimit(0);
    const int tall = panel.height();
    EXPECT_EQ(state.listRows(), PanelState::mostListRows);
    for (const int limit : {tall + 100, tall - 10, tall - 100, 420, 200}) {
        panel.setHeightLimit(limit);
        QWidget* footer = panel.findChild<QWidget*>(QStringLiteral("footer"));
        EXPECT_LE(panel.height(), std::max(limit, tall - (PanelState::mostListRows - 1) * 48))
            << limit;
        EXPECT_LE(footer->geometry().bottom(), panel.height()) << limit;
        if (limit >= tall) {
            EXPECT_EQ(state.listRows(), PanelState::mostListRows);
        } else {
            EXPECT_LT(state.listRows(), PanelState::mostListRows) << limit;
        }
        // The rows given up are only as many as needed.
        if (state.listRows() < PanelState::mostListRows && limit > 200) {
            EXPECT_GT(panel.height() + 48, limit) << limit;
        }
    }
    panel.setHeightLimit(0);
    EXPECT_EQ(panel.height(), tall);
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
        auto* main = qobject_cast<MainWindow*>(app->window(VokApp::WindowId::main));
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(testing::settle([&] { return main->isVisible(); }));
        EXPECT_EQ(main->screen()->objectName(), QLatin1String(screen));
    }
}

// The panel stays up only over what it was opened over: whichever way leads to the main
// window, open or not yet, closes it, so the keys and the first click go to the main window.
TEST_F(VokAppTest, EveryWayToTheMainWindowClosesThePanel) {
    AdministrationRegistry::completeSetup(*computer.defaults);
    auto app = makeApp();
    testing::run(app->startUp());
    auto* tray = new FakeTray(true, app.get());
    app->setTray(tray);
    const auto footerButton = [&](const char* name) {
        // The footer's, not the connection explanation's link of the same name.
        for (auto* candidate : app->panel().findChildren<QAbstractButton*>(QLatin1String(name)))
            if (!candidate->accessibleName().isEmpty())
                return candidate;
        return static_cast<QAbstractButton*>(nullptr);
    };
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Ctrl+, in the panel",
         [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Comma, Qt::ControlModifier); }},
        {"the footer's settings", [&] { footerButton("settingsButton")->click(); }},
        {"the footer's History", [&] { footerButton("historyButton")->click(); }},
        {"the tray's settings", [&] { Q_EMIT tray->settingsRequested(); }},
    };
    for (const bool mainOpen : {false, true}) {
        for (const auto& [way, take] : ways) {
            SCOPED_TRACE(std::string(way) + (mainOpen ? ", the main window open" : ""));
            if (QWidget* main = app->window(VokApp::WindowId::main))
                main->setVisible(mainOpen);
            else if (mainOpen)
                app->openWindow(VokApp::WindowId::main);
            app->showPanel(QPoint(400, 10));
            app->panelWindow().activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&app->panelWindow()));
            ASSERT_TRUE(testing::settle(
                [&] { return app->panelWindow().isAncestorOf(QApplication::focusWidget()); }));
            take();
            QWidget* main = app->window(VokApp::WindowId::main);
            ASSERT_NE(main, nullptr);
            EXPECT_TRUE(testing::settle([&] { return main->isVisible(); }));
            EXPECT_FALSE(app->panelWindow().isVisible());
            app->panelWindow().hide();
        }
    }
}

} // namespace
} // namespace vok
