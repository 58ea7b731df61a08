/*
 * Checks that a BooksFollower listens to the tracker and settings of the open books, moves to the
 * new ones at a switch, and falls silent once its listener is gone. The fixture registers two sets
 * of books and bootstraps a model on them. Each test then adds callbacks, calls switchTo and emits
 * signals by hand, while counters captured by reference record what was heard.
 */
#include "ModelHarness.h"

#include "app/model/BooksFollower.h"

#include "AdministrationRegistry.h"

#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;

namespace {

const Administration kLocalBooks{.id = QStringLiteral("default"), .name = QStringLiteral("Local")};
const Administration kStudioBooks{.id = QStringLiteral("studio-1"),
                                  .name = QStringLiteral("Studio")};

class BooksFollowerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AdministrationRegistry::saveAdministrations({kLocalBooks, kStudioBooks},
                                                    *computer.defaults);
        model = computer.makeModel();
        run(model->bootstrap());
    }

    // The order of these members matters: computer is built from time, and since members die in
    // reverse, listener goes while the model still exists.
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    std::unique_ptr<AppModel> model;
    QObject listener;
};

// Each switch moves the connections; what the old books still say goes unheard.
TEST_F(BooksFollowerTest, HearsOnlyTheOpenBooksAndRunsItsStepsAfterEachSwitch) {
    auto* books = new BooksFollower(*model, &listener);
    int trackerHeard = 0;
    int settingsHeard = 0;
    int trackerSwitches = 0;
    int settingsSwitches = 0;
    bool heardDuringSwitch = false;
    books->onTracker(&Tracker::projectsChanged, [&] { ++trackerHeard; });
    books->onSettings(&AppSettings::machineNameChanged, [&] { ++settingsHeard; });
    books->afterTrackerSwitch([&] {
        ++trackerSwitches;
        // The connections are in place before this runs.
        const int before = trackerHeard;
        Q_EMIT model->tracker()->projectsChanged();
        heardDuringSwitch = trackerHeard == before + 1;
    });
    books->afterSettingsSwitch([&] { ++settingsSwitches; });

    // Holding the old objects keeps them alive past the switch, so they can still emit afterwards,
    // and the new ones cannot reuse their addresses and defeat the ASSERT_NE checks.
    const std::shared_ptr<Tracker> oldTracker = model->tracker();
    const std::shared_ptr<AppSettings> oldSettings = model->settings();
    Q_EMIT oldTracker->projectsChanged();
    oldSettings->setMachineName(QStringLiteral("First name"));
    EXPECT_EQ(trackerHeard, 1);
    EXPECT_EQ(settingsHeard, 1);

    run(model->switchTo(kStudioBooks));
    ASSERT_NE(model->tracker(), oldTracker);
    ASSERT_NE(model->settings(), oldSettings);
    EXPECT_EQ(trackerSwitches, 1);
    EXPECT_EQ(settingsSwitches, 1);
    EXPECT_TRUE(heardDuringSwitch);

    // The emit inside afterTrackerSwitch has already raised trackerHeard to 2, so both counts
    // start afresh here.
    trackerHeard = 0;
    settingsHeard = 0;
    Q_EMIT oldTracker->projectsChanged();
    oldSettings->setMachineName(QStringLiteral("Second name"));
    EXPECT_EQ(trackerHeard, 0);
    EXPECT_EQ(settingsHeard, 0);

    Q_EMIT model->tracker()->projectsChanged();
    model->settings()->setMachineName(QStringLiteral("Third name"));
    EXPECT_EQ(trackerHeard, 1);
    EXPECT_EQ(settingsHeard, 1);
}

TEST_F(BooksFollowerTest, EndsWithItsListener) {
    auto owner = std::make_unique<QObject>();
    // One counter serves both callbacks, so a zero at the end clears the signal connection and the
    // switch step alike.
    int heard = 0;
    auto* books = new BooksFollower(*model, owner.get());
    books->onTracker(&Tracker::projectsChanged, [&] { ++heard; });
    books->afterTrackerSwitch([&] { ++heard; });
    owner.reset();
    Q_EMIT model->tracker()->projectsChanged();
    run(model->switchTo(kStudioBooks));
    EXPECT_EQ(heard, 0);
}

} // namespace
