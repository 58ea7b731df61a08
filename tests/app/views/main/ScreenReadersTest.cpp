#include "app/views/main/MainWindow.h"
#include "app/views/main/Welcome.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/TrackerPopover.h"

#include "../components/AccessibleTree.h"
#include "../components/TabChain.h"
#include "Fixtures.h"
#include "model/ModelHarness.h"

#include "AdministrationRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;

class ScreenReadersTest : public ModelTest {
protected:
    void SetUp() override { run(model->bootstrap()); }
};

// Every screen with something on it, and a session running so the sidebar shows its clock:
// a screen reader meets no picture or painted text that says nothing.
TEST_F(ScreenReadersTest, NoScreenHasAPartThatSaysNothing) {
    addProjects(*model, {kFacade});
    saveSession(*model, kFacade, kWednesdayMorning - 86400, 3600);
    const TimeEntry gone = saveSession(*model, kFacade, kWednesdayMorning - 7200, 1800);
    model->store()->deleteEntry(gone.id);
    run(model->saveTaskList(true, {QStringLiteral("Design")}));
    run(model->start(kFacade));
    time->advance(600);
    model->tracker()->reload();

    MainWindow window(*model);
    window.resize(1200, 800);
    window.show();
    for (const MainWindowSection section : allMainWindowSections) {
        model->setWindowSection(section);
        VirtualTime::drain();
        EXPECT_EQ(unnamedParts(&window), "") << int(section);
    }
}

// Everything the keyboard reaches has a name a reader says, or a label that names it: every
// section of the main window, the panel in each of its faces, and each step of the welcome.
// Walked with Tab, each stop is such a control and draws its focus.
TEST_F(ScreenReadersTest, EveryControlTheKeyboardReachesHasAName) {
    addProjects(*model, {kFacade, kLibrary});
    saveSession(*model, kFacade, kWednesdayMorning - 86400, 3600);
    const TimeEntry gone = saveSession(*model, kFacade, kWednesdayMorning - 7200, 1800);
    model->store()->deleteEntry(gone.id);
    run(model->saveTaskList(true, {QStringLiteral("Design")}));

    std::unique_ptr<TrackerPopover> panel(assemblePanel(*model));
    panel->show();
    panel->shown();
    const std::pair<const char*, std::function<void()>> faces[] = {
        {"idle", [] {}},
        {"armed", [this] { model->arm(kFacade); }},
        {"running", [this] { run(model->start(kFacade)); }},
        {"paused", [this] { model->pauseSession(); }},
        {"asking to discard", [&] { panel->state().setConfirmingCancel(true); }},
        {"a message", [this] { run(model->toggle()); }},
    };
    for (const auto& [face, arrange] : faces) {
        arrange();
        VirtualTime::drain();
        EXPECT_EQ(unnamedControls(panel.get()), "") << face;
        EXPECT_EQ(TabChain::silentStops(*panel, &VirtualTime::drain).join(u'\n').toStdString(), "")
            << face;
    }
    panel->state().setConfirmingCancel(false);
    time->advance(600);
    model->tracker()->reload();

    MainWindow window(*model);
    window.resize(1200, 800);
    window.show();
    for (const MainWindowSection section : allMainWindowSections) {
        model->setWindowSection(section);
        VirtualTime::drain();
        EXPECT_EQ(unnamedControls(&window), "") << int(section);
        EXPECT_EQ(TabChain::silentStops(window, &VirtualTime::drain).join(u'\n').toStdString(), "")
            << int(section);
        if (section != MainWindowSection::search)
            continue;
        // Search again with its results, where Tab goes on past the range to them.
        model->setSearchQuery(kFacade.name);
        time->advance(AppModel::searchPauseSeconds);
        ASSERT_TRUE(settle([&] { return !model->isSearching(); }));
        ASSERT_FALSE(model->searchResults().isEmpty());
        VirtualTime::drain();
        EXPECT_EQ(TabChain::silentStops(window, &VirtualTime::drain).join(u'\n').toStdString(), "")
            << "search results";
    }

    Welcome welcome(*model);
    welcome.show();
    for (int step = 0; step < 4; ++step) {
        welcome.setStep(step);
        VirtualTime::drain();
        EXPECT_EQ(unnamedControls(&welcome), "") << "welcome, step " << step;
        EXPECT_EQ(TabChain::silentStops(welcome, &VirtualTime::drain).join(u'\n').toStdString(), "")
            << "welcome, step " << step;
    }
}

// The panel's form for a new project, in both kinds: each field and Add has its name.
TEST_F(ScreenReadersTest, TheAddFormsControlsHaveNamesInBothKinds) {
    std::unique_ptr<TrackerPopover> panel(assemblePanel(*model));
    panel->show();
    panel->shown();
    panel->state().setAddingProject(true);
    VirtualTime::drain();
    EXPECT_EQ(unnamedControls(panel.get()), "") << "a project";
    auto* internal = panel->findChild<QAbstractButton*>(QStringLiteral("internalSwitch"));
    ASSERT_NE(internal, nullptr);
    internal->setChecked(true);
    VirtualTime::drain();
    EXPECT_EQ(unnamedControls(panel.get()), "") << "internal time";
}

TEST_F(ScreenReadersTest, TheWelcomeReadsItsTextsAndNotItsPictures) {
    Welcome welcome(*model);
    welcome.show();
    for (int step = 0; step < 4; ++step) {
        welcome.setStep(step);
        VirtualTime::drain();
        EXPECT_EQ(unnamedParts(&welcome), "") << step;
    }
    welcome.setStep(1);
    EXPECT_EQ(spoken(welcome.findChild<QWidget*>(QStringLiteral("nameField"))),
              QStringLiteral("Your name"));
}

// The welcome opens on Continue: Space and Return walk through it, never skip it unseen, and
// Skip and Continue each draw their focus.
TEST_F(ScreenReadersTest, TheWelcomeStartsOnContinueAndShowsWhereTheFocusIs) {
    Welcome welcome(*model);
    welcome.show();
    welcome.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&welcome));
    VirtualTime::drain();
    auto* next = welcome.findChild<QWidget*>(QStringLiteral("continueButton"));
    auto* skip = welcome.findChild<QWidget*>(QStringLiteral("skipButton"));
    ASSERT_EQ(QApplication::focusWidget(), next);
    for (QWidget* button : {next, skip}) {
        button->setFocus(Qt::TabFocusReason);
        const QImage focused = button->grab().toImage();
        welcome.findChild<QWidget*>(QStringLiteral("backButton"))->setFocus();
        next->clearFocus();
        skip->clearFocus();
        EXPECT_NE(button->grab().toImage(), focused) << button->objectName().toStdString();
    }
    next->setFocus(Qt::TabFocusReason);
    QTest::keyClick(next, Qt::Key_Space);
    VirtualTime::drain();
    EXPECT_FALSE(AdministrationRegistry::hasCompletedSetup(*model->defaults()));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("nameField"));
}

// The sidebar's clock as the panel's: read when asked, announced on start, pause, resume, stop
// and whole minutes.
TEST_F(ScreenReadersTest, TheSidebarClockIsAnnouncedOnChangesOfStateAndWholeMinutes) {
    addProjects(*model, {kFacade});
    MainWindow window(*model);
    window.show();
    auto* line = window.findChild<QWidget*>(QStringLiteral("trackerLine"));
    Announcements heard;
    const auto tick = [this](double seconds) {
        time->advance(seconds);
        model->tracker()->reload();
        VirtualTime::drain();
    };
    const struct {
        const char* step;
        std::function<void()> act;
        QString spoken;
        int announced;
    } steps[] = {
        {"start", [&] { run(model->start(kFacade)); }, "0:00", 1},
        {"seconds",
         [&] {
             for (int second = 0; second < 59; ++second)
                 tick(1);
         },
         "0:59", 0},
        {"a whole minute", [&] { tick(1); }, "1:00", 1},
        {"pause",
         [&] {
             model->pauseSession();
             VirtualTime::drain();
         },
         "1:00, paused", 1},
        {"paused", [&] { tick(300); }, "1:00, paused", 0},
        {"resume",
         [&] {
             model->resumeSession();
             VirtualTime::drain();
         },
         "1:00", 1},
        {"stop",
         [&] {
             run(model->stop());
             VirtualTime::drain();
         },
         "1m today", 1},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(spoken(line), step.spoken) << step.step;
        EXPECT_EQ(heard.take(line), step.announced) << step.step;
    }
}

} // namespace
} // namespace vok
