#include "Fixtures.h"
#include "ModelHarness.h"

#include "AdministrationRegistry.h"

#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;

namespace {

class StatusTest : public ModelTest {
protected:
};

TEST_F(StatusTest, AMessageGoesAfterFourSecondsAndOneWithUndoAfterTwelve) {
    model->setStatus(StatusMessage::success(QStringLiteral("Saved.")));
    time->advance(3.9);
    EXPECT_TRUE(model->status());
    time->advance(0.2);
    EXPECT_EQ(model->status(), std::nullopt);

    StatusMessage deleted = StatusMessage::info(QStringLiteral("Deleted 1 session."));
    deleted.undoableDeletions = {QStringLiteral("9F1C2D3E-0000-4000-8000-000000000001")};
    model->setStatus(deleted);
    time->advance(11.9);
    EXPECT_EQ(model->status(), deleted);
    time->advance(0.2);
    EXPECT_EQ(model->status(), std::nullopt);
}

TEST_F(StatusTest, ANewerMessageGetsItsOwnFullTime) {
    model->setStatus(StatusMessage::info(QStringLiteral("First.")));
    time->advance(3);
    const StatusMessage second = StatusMessage::info(QStringLiteral("First."));
    model->setStatus(second);
    time->advance(3.5); // past the first message's time-out
    EXPECT_EQ(model->status(), second);
    time->advance(0.6);
    EXPECT_EQ(model->status(), std::nullopt);
}

TEST_F(StatusTest, WritingNoneHidesAtOnceAndTheNextMessageStillStaysItsTime) {
    model->setStatus(StatusMessage::info(QStringLiteral("First.")));
    model->setStatus(std::nullopt);
    EXPECT_EQ(model->status(), std::nullopt);
    time->advance(1);
    const StatusMessage next = StatusMessage::failure(QStringLiteral("Second."));
    model->setStatus(next);
    time->advance(3.5);
    EXPECT_EQ(model->status(), next);
    time->advance(1);
    EXPECT_EQ(model->status(), std::nullopt);
    EXPECT_EQ(time->pendingSleeps(), 0);
}

TEST_F(StatusTest, TheSameWordsAreStillANewMessage) {
    auto changes = countSignal(*model, &AppModel::statusChanged);
    model->setStatus(StatusMessage::info(QStringLiteral("Same.")));
    model->setStatus(StatusMessage::info(QStringLiteral("Same.")));
    EXPECT_EQ(*changes, 2);
}

// The connection as the badges show it, from the administration, the settings and the last pass.
TEST(ConnectionTest, FollowsTheRulesInOrder) {
    auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
    struct Case {
        const char* name;
        bool localOnly;
        bool sharing;
        QString folder;
        std::optional<QString> error;
        std::optional<int> peers;
        QString title;
    };
    const QString folder = QStringLiteral("/srv/studio");
    const Case cases[] = {
        {"the built-in administration", true, true, folder, std::nullopt, 2, "On this computer"},
        {"sharing off", false, false, folder, std::nullopt, 2, "On this computer"},
        {"a folder of blanks", false, true, QStringLiteral("  \t"), std::nullopt, 2,
         "On this computer"},
        {"no pass answered yet", false, true, folder, std::nullopt, std::nullopt,
         "Studio folder · checking"},
        {"a pass that saw no one else", false, true, folder, std::nullopt, 0,
         "Studio folder · no one else yet"},
        {"one other computer", false, true, folder, std::nullopt, 1,
         "Studio folder · 1 other computer"},
        {"three others", false, true, folder, std::nullopt, 3, "Studio folder · 3 other computers"},
        {"a failed pass after a good one", false, true, folder,
         QStringLiteral("The folder is gone."), 3, "Studio folder unreachable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Computer computer(time);
        if (!c.localOnly) {
            AdministrationRegistry::saveAdministrations(
                {Administration{.id = QStringLiteral("studio"), .name = QStringLiteral("Studio")}},
                *computer.defaults);
            AdministrationRegistry::setCurrentAdministration(QStringLiteral("studio"),
                                                             *computer.defaults);
        }
        auto model = computer.makeModel();
        model->settings()->setSharedSyncEnabled(c.sharing);
        model->settings()->setSharedFolderPath(c.folder);
        model->setShareError(c.error);
        if (c.peers)
            model->setShareSummary(SharedFolderSync::Summary{.peersSeen = *c.peers});
        EXPECT_EQ(model->connection().title(), c.title);
        if (c.error) {
            EXPECT_EQ(model->connection(), Connection::unreachable(*c.error));
        }
    }
}

class HelpTest : public StatusTest {};

TEST_F(HelpTest, OpeningHelpWhileItIsShownOnlyChangesTheTopic) {
    model->openHelp(QStringLiteral("studio-folder"));
    auto sections = countSignal(*model, &AppModel::windowSectionChanged);
    model->openHelp(QStringLiteral("hot-key"));
    EXPECT_EQ(model->helpTopic(), QStringLiteral("hot-key"));
    EXPECT_EQ(model->windowSection(), MainWindowSection::help);
    EXPECT_EQ(*sections, 0);
}

TEST_F(HelpTest, EachActionShowsItsScreen) {
    const std::pair<HelpAction, MainWindowSection> cases[] = {
        {HelpAction::studioSettings, MainWindowSection::studio},
        {HelpAction::administrations, MainWindowSection::administrations},
        {HelpAction::saveInvitation, MainWindowSection::studio},
        {HelpAction::projects, MainWindowSection::projects},
        {HelpAction::tasks, MainWindowSection::tasks},
        {HelpAction::personal, MainWindowSection::personal},
        {HelpAction::history, MainWindowSection::history},
        {HelpAction::checkForUpdate, MainWindowSection::general},
    };
    for (const auto& [action, section] : cases) {
        SCOPED_TRACE(action.rawValue().toStdString());
        model->setWindowSection(MainWindowSection::deleted);
        model->perform(action);
        EXPECT_EQ(model->windowSection(), section);
    }
    // The rest leave the window where it is.
    for (HelpAction action :
         {HelpAction::shareNow, HelpAction::exportForAnotherMac, HelpAction::importFile}) {
        model->setWindowSection(MainWindowSection::deleted);
        model->perform(action);
        EXPECT_EQ(model->windowSection(), MainWindowSection::deleted);
    }
}

TEST_F(HelpTest, SavingAnInvitationRaisesTheRequestOnce) {
    model->setWindowSection(MainWindowSection::studio);
    auto requests = countSignal(*model, &AppModel::wantsInvitationChanged);
    auto sections = countSignal(*model, &AppModel::windowSectionChanged);
    model->perform(HelpAction::saveInvitation);
    model->perform(HelpAction::saveInvitation);
    EXPECT_TRUE(model->wantsInvitation());
    EXPECT_EQ(*requests, 1);
    EXPECT_EQ(*sections, 0);
}

} // namespace
