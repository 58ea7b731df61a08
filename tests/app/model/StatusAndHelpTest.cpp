/*
 * Checks how long status messages stay in sight and in which order, how the studio connection is
 * worded, and where help actions lead. Time is virtual: a message's time runs out when a test
 * advances the clock, so the limits can be tested from both sides. Messages set while no status
 * line shows wait in the model and come out when setStatusLineShown(true) is called. The
 * connection cases build their own computer and model for each row, while the other tests use the
 * model of the fixture.
 */
#include "Fixtures.h"
#include "ModelHarness.h"

#include "AdministrationRegistry.h"

#include <gmock/gmock.h>

#include <random>

using namespace vok;
using namespace vok::testing;

namespace {

class StatusTest : public ModelTest {
protected:
};

// Both limits are tested from either side: 3.9 s and 4.1 s for a plain message, 11.9 s and 12.1 s
// for one that carries deletions to undo. The list of deletions is what earns the longer time.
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
    // The clock is now 6.5 s after the first message and 3.5 s after the second. A timer left over
    // from the first would have cleared the status at 4 s; the second is due at 7 s, so it is gone
    // at 7.1 s.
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
    // The clock stands at 4.5 s. The hidden message's time would have ended at 4 s and must not
    // take this one with it, which was set at 1 s and is due at 5 s.
    time->advance(3.5);
    EXPECT_EQ(model->status(), next);
    time->advance(1);
    EXPECT_EQ(model->status(), std::nullopt);
    // A sleep still pending here would mean that the hidden message left its timer behind.
    EXPECT_EQ(time->pendingSleeps(), 0);
}

TEST_F(StatusTest, TheSameWordsAreStillANewMessage) {
    auto changes = countSignal(*model, &AppModel::statusChanged);
    model->setStatus(StatusMessage::info(QStringLiteral("Same.")));
    model->setStatus(StatusMessage::info(QStringLiteral("Same.")));
    EXPECT_EQ(*changes, 2);
}

// The connection as the badges show it, from the administration, the settings and the last pass.
// Random runs of messages set, status lines coming into sight and going, and time passing:
// every message is in sight once, at its setting when a line shows, else when the next line
// comes, in the order they were set (of those set unseen, the newest eight), and the last of
// them stays its full time from then.
TEST_F(StatusTest, EveryMessageIsInSightOnceInTheOrderItWasSet) {
    // The fixed seed gives the same run every time, so a failing step can be reached again.
    std::mt19937 random(72);
    // The model of what should happen: "set" holds the ids that must have been in sight so far,
    // "unseen" those still waiting for a line, and "seen" what the signal really showed.
    QList<QUuid> set;
    QList<QUuid> seen;
    QList<QUuid> unseen;
    int lines = 0;
    // Declared after the lists the slot writes to, so it is destroyed before them and the
    // connection ends while they still exist.
    QObject watching;
    QObject::connect(model.get(), &AppModel::statusChanged, &watching, [&] {
        // The signal also comes when a message goes, and while no line shows; neither counts as
        // being seen.
        if (lines > 0 && model->status())
            seen.append(model->status()->id);
    });
    for (int step = 0; step < 400; ++step) {
        // Draws 0 and 1 both set a message, which makes that twice as likely as each other step.
        switch (random() % 5) {
        case 0:
        case 1: {
            const StatusMessage message =
                StatusMessage::info(QStringLiteral("Message %1.").arg(step));
            if (lines == 0) {
                unseen.append(message.id);
                // A ninth waiting message pushes out the oldest, which then must not appear at
                // all.
                if (unseen.size() > 8)
                    unseen.removeFirst();
            } else {
                set.append(message.id);
            }
            model->setStatus(message);
            break;
        }
        case 2: {
            // A line comes into sight: the panel's or the main window's.
            const QList<QUuid> coming = std::exchange(unseen, {});
            // With a line already in sight nothing is waiting, so a second line adds nothing here:
            // a message must not be counted again for it.
            set += coming;
            // Raised before the model is told, because the slot ignores messages while the count
            // is zero and the waiting ones are announced during the call.
            ++lines;
            model->setStatusLineShown(true);
            if (!coming.isEmpty()) {
                // Half a second short of the full time, the last waiting message must still be
                // there. That holds just when its time began with the line and not when it was
                // set.
                time->advance(AppModel::statusSeconds - 0.5);
                EXPECT_EQ(model->status() ? model->status()->id : QUuid(), coming.last());
            }
            break;
        }
        case 3:
            // A line can go only if one came, so the calls with false never outnumber those with
            // true.
            if (lines > 0) {
                --lines;
                model->setStatusLineShown(false);
            }
            break;
        case 4:
            // Zero to seven whole seconds, so some waits are shorter than a message's four seconds
            // and some longer.
            time->advance(random() % 8);
            break;
        }
        // Compared after each step and fatal, so the report names the first step that went wrong.
        ASSERT_EQ(seen, set) << "at step " << step;
    }
    // Keeps the test from passing on a run in which hardly a message came into sight.
    EXPECT_GE(set.size(), 50);
}

// A refusal of the store set while nothing was in sight is not said once a write went through.
TEST_F(StatusTest, ARefusalAWriteMadeUntrueIsNotSaidLater) {
    run(model->bootstrap());
    addProjects(*model, {kFacade});
    // The refused start leaves its failure waiting, as no status line shows yet. The second start,
    // with writes allowed, clears the store error before a line comes.
    refuseWrites(*model->store());
    run(model->start(kFacade));
    ASSERT_TRUE(model->storeError());
    allowWrites(*model->store());
    run(model->start(kFacade));
    ASSERT_EQ(model->storeError(), std::nullopt);
    QStringList said;
    QObject watching;
    QObject::connect(model.get(), &AppModel::statusChanged, &watching, [&] {
        if (model->status())
            said.append(model->status()->text);
    });
    model->setStatusLineShown(true);
    for (const QString& sentence : std::as_const(said))
        EXPECT_FALSE(sentence.startsWith(QStringLiteral("Could not"))) << sentence.toStdString();
}

// The rows are ordered by which rule wins. The first three have two peers and still read as this
// computer alone, and the last has three peers but its error decides.
TEST(ConnectionTest, FollowsTheRulesInOrder) {
    auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
    struct Case {
        const char* name;
        bool localOnly;
        bool sharing;
        QString folder;
        std::optional<QString> error;
        // None means that no pass has answered, which reads as "checking"; zero means that a pass
        // answered and saw nobody.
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
        // A computer for each row keeps the administrations and settings of one out of the next.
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
        // The title leaves out the reason, so the whole value is compared to show that the error's
        // text is kept.
        if (c.error) {
            EXPECT_EQ(model->connection(), Connection::unreachable(*c.error));
        }
    }
}

class HelpTest : public StatusTest {};

TEST_F(HelpTest, OpeningHelpWhileItIsShownOnlyChangesTheTopic) {
    model->openHelp(QStringLiteral("studio-folder"));
    // Counting starts after help is open, so a repeated section change would show up as 1.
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
        // None of these actions leads to the deleted section, so starting there makes each arrival
        // a real move.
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
    // Already on the screen the action leads to, so the section must not signal. The request stays
    // raised between the two calls, so the second is no change either.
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
