#include "PanelHarness.h"

#include "../components/AccessibleTree.h"

namespace vok {
namespace {

using namespace vok::testing;

// Each face of the panel: a screen reader meets no picture or painted text that says nothing.
TEST_F(PanelTest, NoFaceHasAPartThatSaysNothing) {
    search->setAccessibleName(QStringLiteral("Search"));
    addProjects(*model, {kFacade, kLibrary});
    saveSession(*model, kLibrary, kWednesdayMorning - 3 * 3600, 2 * 3600);
    model->tracker()->reload();
    panel->show();
    const std::pair<const char*, std::function<void()>> faces[] = {
        {"idle, two hours today", [] {}},
        {"armed", [this] { model->arm(kFacade); }},
        {"running", [this] { run(model->start(kFacade)); }},
        {"paused", [this] { model->pauseSession(); }},
        {"asking to discard", [this] { state().setConfirmingCancel(true); }},
    };
    for (const auto& [face, arrange] : faces) {
        arrange();
        wait(5);
        EXPECT_EQ(unnamedParts(panel.get()), "") << face;
    }
}

// The clock reads its time whenever asked, but is announced only when it starts, pauses or
// resumes and once a minute: never every second.
TEST_F(PanelTest, TheClockIsAnnouncedOnChangesOfStateAndWholeMinutes) {
    addProjects(*model, {kFacade});
    panel->show();
    Announcements heard;
    auto* clock = part("elapsedTime");
    auto* question = part("discardQuestion");
    run(model->start(kFacade));
    wait(1);
    EXPECT_EQ(heard.take(clock), 1) << "start";
    EXPECT_EQ(spoken(clock), QStringLiteral("0:01"));

    for (int second = 2; second < 60; ++second)
        wait(1);
    EXPECT_EQ(heard.take(clock), 0) << "seconds";
    EXPECT_EQ(spoken(clock), QStringLiteral("0:59"));
    wait(1);
    EXPECT_EQ(heard.take(clock), 1) << "a whole minute";
    wait(30);
    EXPECT_EQ(heard.take(clock), 0);

    model->pauseSession();
    VirtualTime::drain();
    EXPECT_EQ(heard.take(clock), 1) << "pause";
    EXPECT_EQ(spoken(clock), QStringLiteral("1:30, paused"));
    wait(120);
    EXPECT_EQ(heard.take(clock), 0) << "paused";
    model->resumeSession();
    VirtualTime::drain();
    EXPECT_EQ(heard.take(clock), 1) << "resume";
    EXPECT_EQ(heard.take(question), 0) << "the discard question holds the clock too";
}

// Texts that change without a clock are announced at every change.
TEST_F(PanelTest, TheDaysTotalIsAnnouncedWhenItChanges) {
    addProjects(*model, {kFacade});
    panel->show();
    VirtualTime::drain();
    auto* total = part("todayTotal");
    EXPECT_EQ(spoken(total), QStringLiteral("0m"));
    Announcements heard;
    run(model->start(kFacade));
    wait(25 * 60);
    run(model->stop());
    VirtualTime::drain();
    EXPECT_EQ(spoken(total), QStringLiteral("25m"));
    EXPECT_EQ(heard.take(total), 1);
}

} // namespace
} // namespace vok
