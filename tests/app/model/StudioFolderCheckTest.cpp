// A studio folder that is not the studio: the share went away and left its empty mount point,
// or a link was put in the folder's place. Passes write nothing there, mark nothing handed in
// and say why; the hours arrive once the share is back. Temporary folders stand in for the
// mount point, the share and the link.
#include "ModelHarness.h"

#include "AdministrationRegistry.h"
#include "sync/TimesheetFolder.h"

#include <QDir>
#include <QFile>
#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;
using ::testing::HasSubstr;

namespace {

// The settings are opened under this id, so it has to equal the id of the administration made
// current in makeMember.
const QString kStudioId = QStringLiteral("studio-1");

// Builds one computer whose studio folder can be swapped under a living model. The mount table the
// model sees and the folders on disk are changed together by unmount and mountAgain, and the
// helpers read back what a pass left in the folder.
class StudioFolderCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // Both paths lie under the same temporary root, so moving the share's contents between
        // them is a plain rename.
        mountPoint = root.filePath(QStringLiteral("mnt/nas"));
        away = root.filePath(QStringLiteral("share-away"));
        ASSERT_TRUE(QDir().mkpath(mountPoint));
    }
    void TearDown() override {
        // The model goes before the clock is drained, and both happen while the temporary folder
        // still exists; as a later member, root would otherwise be deleted before the model.
        model.reset();
        VirtualTime::drain();
    }

    // The studio administration on this computer, pointed at `folder`, handing in by itself.
    void makeMember(const QString& folder) {
        // Some tests call this several times. The old model must be gone before the settings it
        // shares through the same defaults are written again.
        model.reset();
        VirtualTime::drain();
        AdministrationRegistry::saveAdministrations(
            {Administration{.id = QStringLiteral("default"), .name = QStringLiteral("Local")},
             Administration{.id = kStudioId, .name = QStringLiteral("Studio")}},
            *computer.defaults);
        // The settings below belong to this administration. They are written before makeModel, so
        // the new model starts with the folder and syncing in place.
        AdministrationRegistry::setCurrentAdministration(kStudioId, *computer.defaults);
        AppSettings settings(kStudioId, computer.defaults);
        // handedIn looks for the timesheet under this same name, so the two must change together.
        settings.setMachineName(QStringLiteral("Ann Lee"));
        settings.setSharedFolderPath(folder);
        settings.setSharedSyncEnabled(true);
        model = computer.makeModel();
        // The function reads `mounted` when it is called, so unmount and mountAgain change the
        // answer without a new model.
        model->setVolumes([this] {
            std::vector<Volumes::Mount> mounts{
                {QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")}};
            // With the share gone the only mount left is the root, so the mount point then counts
            // as a folder on the local disk.
            if (*mounted)
                mounts.push_back(
                    {mountPoint, QStringLiteral("cifs"), QStringLiteral("//nas/studio")});
            return Volumes(mounts, {}, QString());
        });
    }

    // The share goes away and leaves its mount point empty, or comes back.
    void unmount() {
        // The share's files are kept aside untouched, and an empty folder takes the same path, as
        // a real unmount leaves it.
        ASSERT_TRUE(QDir().rename(mountPoint, away));
        ASSERT_TRUE(QDir().mkpath(mountPoint));
        *mounted = false;
    }
    void mountAgain() {
        // Makes room for the rename. It also throws away whatever was written to the empty mount
        // point, so a test must check that it is empty before calling this.
        ASSERT_TRUE(QDir(mountPoint).removeRecursively());
        ASSERT_TRUE(QDir().rename(away, mountPoint));
        *mounted = true;
    }

    // A sync pass and a hand-in pass, as a mount or a wake runs them.
    void passes() {
        // The sync pass comes first and is run to its end before the hand-in starts.
        run(model->shareNow(true, false));
        run(model->autoUploadNow());
    }

    TimeEntry track(Instant start, double seconds) {
        // Times are in seconds: track(now - 7200, 1800) is a session from two hours ago to an hour
        // and a half ago. It is saved straight to the store and returned, so a test can look for
        // its id.
        const TimeEntry entry = sessionAt(start, start + seconds);
        model->store()->save(entry);
        return entry;
    }

    TimesheetPeriod week() const {
        return TimesheetPeriod(TimesheetPeriod::Kind::week, time->now(),
                               TimesheetPeriod::calendar());
    }

    // The week in History, for a hand-in by hand.
    void showWeek() {
        model->setPeriod(week());
        // Reads from the start of this week to the start of the next one, which is what offset(1)
        // gives.
        model->setPeriodEntries(model->store()->entries(week().start, week().offset(1).start));
    }

    QSet<QString> handedIn(const QString& folder) const {
        // Reads back the sheet on disk instead of trusting the marks in the store. The path comes
        // from the machine's name and id and the week.
        const QString sheet =
            Timesheet::file(TimesheetFolder::existingFolder(folder, QStringLiteral("Ann Lee"),
                                                            model->settings()->machineId()),
                            week());
        // A sheet that gives no ids counts as an empty set, so an empty answer does not tell a
        // missing sheet from one without sessions.
        return TimesheetFolder::sessionIds(sheet).value_or(QSet<QString>());
    }

    static bool isEmptyFolder(const QString& folder) {
        // Hidden entries count too; a stray .vok folder would otherwise go unnoticed.
        return QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                    QDir::NoDotAndDotDot);
    }

    // What the person reads: the badge's connection and the Studio page's two lines.
    void expectNotConnected(const char* why) const {
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(model->connection().kind, Connection::Kind::shareUnreachable);
        EXPECT_THAT(model->connection().error.toStdString(), HasSubstr(why));
        // Only the presence of this line is checked; the reason itself is looked for in the
        // connection and in the hand-in error.
        ASSERT_TRUE(model->shareError());
        ASSERT_TRUE(model->autoUploadError());
        EXPECT_THAT(model->autoUploadError()->toStdString(), HasSubstr(why));
    }

    EarlierJobsEnded earlierJobsEnded;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    // Built from `time`, which therefore has to be declared above it.
    Computer computer{time};
    std::unique_ptr<AppModel> model;
    QTemporaryDir root;
    QString mountPoint;
    QString away;
    // Starts with the share mounted. Tests that use a plain local folder set it to false
    // themselves.
    std::shared_ptr<bool> mounted = std::make_shared<bool>(true);
};

// Runs through three states of one share: there, gone with a session tracked meanwhile, and back.
// The second session must wait in the store through the middle state and be handed in during the
// last.
TEST_F(StudioFolderCheckTest, AnEmptyMountPointGetsNothingAndTheHoursArriveOnceTheShareIsBack) {
    makeMember(mountPoint);
    const TimeEntry first = track(time->now() - 7200, 1800);
    time->advance(60);
    passes();
    ASSERT_EQ(model->connection().kind, Connection::Kind::shareReachable);
    ASSERT_EQ(handedIn(mountPoint), QSet<QString>{first.id});
    // The first pass that reached the studio stored an identity, which later passes have to
    // compare the folder with.
    EXPECT_FALSE(model->settings()->sharedFolderIdentity().isEmpty());

    unmount();
    // Tracked while the share is away, so this is the session a wrong pass would write to the
    // empty folder or mark as handed in.
    const TimeEntry second = track(time->now() - 600, 300);
    time->advance(60);
    passes();
    showWeek();
    // The hand-in by hand is held to the same check as the passes, and it tells its reason in the
    // status line.
    run(model->uploadTimesheet());

    EXPECT_TRUE(isEmptyFolder(mountPoint));
    expectNotConnected("is no longer on the drive it was on");
    EXPECT_EQ(model->connection().title(), QStringLiteral("Studio folder unreachable"));
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_EQ(model->status()->text, model->connection().error);
    // Without an upload time the session still counts as waiting, which is what lets the next pass
    // pick it up.
    EXPECT_EQ(model->store()->entry(second.id)->uploadedAt, std::nullopt);

    mountAgain();
    time->advance(60);
    passes();
    EXPECT_EQ(model->connection().kind, Connection::Kind::shareReachable);
    EXPECT_EQ(model->autoUploadError(), std::nullopt);
    // The first session is still in the sheet that came back with the share, and the second has
    // been added to it.
    EXPECT_EQ(handedIn(mountPoint), (QSet<QString>{first.id, second.id}));
    EXPECT_TRUE(model->store()->entriesNeedingUpload().isEmpty());
}

TEST_F(StudioFolderCheckTest, ALinkPutInTheFolderPlaceIsNotFollowed) {
    const QString folder = root.filePath(QStringLiteral("studio"));
    const QString target = root.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The target has a .vok folder with a peer in it, so it looks like a studio. Looking for .vok
    // alone would accept it.
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/.vok/peers/someone")));
    *mounted = false;
    makeMember(folder);
    // Handed in while the folder is still real. This pass also gives the model an identity to hold
    // the link against.
    const TimeEntry session = track(time->now() - 7200, 1800);
    time->advance(60);
    passes();
    ASSERT_EQ(model->connection().kind, Connection::Kind::shareReachable);

    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The link sits at the exact path in the settings, so the path still opens and only where it
    // leads has changed.
    ASSERT_TRUE(QFile::link(target, folder));
    const TimeEntry later = track(time->now() - 600, 300);
    time->advance(60);
    passes();

    expectNotConnected("now leads to");
    // Nothing written into the link's target, nothing tidied there, nothing marked.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral(".vok")});
    EXPECT_EQ(QDir(target + QStringLiteral("/.vok"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("peers")});
    EXPECT_TRUE(QDir(target + QStringLiteral("/.vok/peers/someone")).exists());
    EXPECT_EQ(model->store()->entry(later.id)->uploadedAt, std::nullopt);
    // The mark from before the swap stays: the failed pass neither adds marks nor takes earlier
    // ones back.
    EXPECT_TRUE(model->store()->entry(session.id)->uploadedAt);
}

// Settings with an address but no identity. Finding the studio's .vok folder is enough to accept
// it, even with a stale address; an empty folder off the expected drive is refused.
TEST_F(StudioFolderCheckTest, SettingsFromBeforeTakeTheIdentityAtTheFirstPassThatFindsTheStudio) {
    struct Case {
        const char* name;
        bool studioThere;
        bool shareMounted;
        bool reachable;
    };
    const Case cases[] = {
        {"the studio where expected", true, true, true},
        {"the studio where expected, the share's address stale", true, false, true},
        {"the share gone, its mount point empty", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts every case from a clean folder, since an accepted one may have been written to by
        // the pass.
        QDir(mountPoint).removeRecursively();
        ASSERT_TRUE(
            QDir().mkpath(c.studioThere ? mountPoint + QStringLiteral("/.vok") : mountPoint));
        *mounted = c.shareMounted;
        makeMember(mountPoint);
        // Emptied after makeMember and before the first pass, so the model meets settings without
        // an identity.
        model->settings()->setSharedFolderIdentity(QString());
        model->settings()->setSharedVolumeAddress(QStringLiteral("smb://nas/studio"));
        run(model->shareNow(true, false));

        EXPECT_EQ(model->connection().kind == Connection::Kind::shareReachable, c.reachable);
        // The identity is stored exactly when the studio was reached. Storing one for the empty
        // mount point would make later passes accept the wrong folder.
        EXPECT_EQ(model->settings()->sharedFolderIdentity().isEmpty(), !c.reachable);
        if (!c.reachable) {
            EXPECT_TRUE(isEmptyFolder(mountPoint));
            EXPECT_THAT(model->connection().error.toStdString(),
                        HasSubstr("is not on the drive smb://nas/studio"));
        }
    }
}

// With neither identity nor address, an empty folder is taken only when it lies on a drive of its
// own. On the system drive it could be a bare mount point, so it waits for the person.
TEST_F(StudioFolderCheckTest, AnEmptyFolderOnThisComputersDiskWaitsUntilThePersonConfirmsIt) {
    // Settings from before identities were kept, with no share's address either.
    struct Case {
        const char* name;
        bool onSystemDrive;
        bool studioThere;
        // Stands for three results at once: an identity is stored, no confirmation is awaited, and
        // the session is handed in.
        bool taken;
    };
    const Case cases[] = {
        {"an empty folder on the root or home file system", true, false, false},
        {"the studio found on the root or home file system", true, true, true},
        {"an empty folder on a drive of its own", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(mountPoint).removeRecursively();
        ASSERT_TRUE(
            QDir().mkpath(c.studioThere ? mountPoint + QStringLiteral("/.vok") : mountPoint));
        *mounted = false;
        makeMember(mountPoint);
        model->settings()->setSharedFolderIdentity(QString());
        model->settings()->setSharedVolumeAddress(QString());
        // The flag is copied into the function, which the model keeps, so it does not depend on
        // the loop's variable.
        model->setSystemDriveTest([on = c.onSystemDrive](const QString&) { return on; });
        const TimeEntry session = track(time->now() - 7200, 1800);
        time->advance(60);
        passes();

        EXPECT_EQ(model->settings()->sharedFolderIdentity().isEmpty(), !c.taken);
        EXPECT_EQ(model->studioFolderAwaitsConfirmation(), !c.taken);
        EXPECT_EQ(model->store()->entry(session.id)->uploadedAt.has_value(), c.taken);
        if (!c.taken) {
            EXPECT_TRUE(isEmptyFolder(mountPoint));
            expectNotConnected("Studio folder empty: is its drive connected?");
            EXPECT_EQ(model->connection().error,
                      QStringLiteral("Studio folder empty: is its drive connected?"));
            // By hand too: the reason where the person is looking, nothing written.
            showWeek();
            // Asking by hand does not count as confirming: the folder stays empty and the same
            // reason is shown.
            run(model->uploadTimesheet());
            ASSERT_TRUE(model->status());
            EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
            EXPECT_EQ(model->status()->text, model->connection().error);
            EXPECT_TRUE(isEmptyFolder(mountPoint));
        } else {
            EXPECT_EQ(model->connection().kind, Connection::Kind::shareReachable);
        }
    }

    // The person says the empty folder is the studio: it becomes one, and the hours go up.
    QDir(mountPoint).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    makeMember(mountPoint);
    model->settings()->setSharedFolderIdentity(QString());
    model->settings()->setSharedVolumeAddress(QString());
    // The case that waits, set up again, this time to be confirmed.
    model->setSystemDriveTest([](const QString&) { return true; });
    const TimeEntry session = track(time->now() - 7200, 1800);
    time->advance(60);
    passes();
    ASSERT_TRUE(model->studioFolderAwaitsConfirmation());
    // No further pass is started after this, so the confirmation itself has to bring the folder
    // into use and hand in the waiting hours.
    run(model->confirmStudioFolder());
    EXPECT_FALSE(model->studioFolderAwaitsConfirmation());
    EXPECT_EQ(model->connection().kind, Connection::Kind::shareReachable);
    EXPECT_TRUE(QDir(mountPoint + QStringLiteral("/.vok")).exists());
    EXPECT_FALSE(model->settings()->sharedFolderIdentity().isEmpty());
    EXPECT_TRUE(handedIn(mountPoint).contains(session.id));
    EXPECT_TRUE(model->store()->entriesNeedingUpload().isEmpty());

    // A folder chosen on the Studio page is confirmed by the choice.
    const QString chosen = root.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    // The system drive test still answers true and the folder is empty, so without the choice
    // counting as consent this one would wait as well.
    model->chooseStudioFolder(chosen);
    run(model->shareNow(true, false));
    EXPECT_EQ(model->connection().kind, Connection::Kind::shareReachable);
    EXPECT_TRUE(QDir(chosen + QStringLiteral("/.vok")).exists());
}

// Holds the folder's work back to look at the state in between, first for the loop's opening pass
// and then for a newly chosen folder.
TEST_F(StudioFolderCheckTest, NoConnectionIsClaimedUntilTheOpenBooksFirstPassAnswers) {
    ASSERT_TRUE(QDir().mkpath(mountPoint + QStringLiteral("/.vok")));
    makeMember(mountPoint);
    {
        // A share that does not answer yet: the loop's first pass waits behind it.
        HeldQueue silent(*model, mountPoint);
        model->startSharing();
        // Time enough for the loop to begin its first pass, which then stays stuck behind the held
        // queue.
        time->advance(30);
        EXPECT_TRUE(model->isSharing());
        EXPECT_EQ(model->connection(), Connection::checking());
        EXPECT_EQ(model->connection().title(), QStringLiteral("Studio folder · checking"));
        silent.release();
        ASSERT_TRUE(settle([&] { return !model->isSharing(); }));
    }
    EXPECT_EQ(model->connection(), Connection::reachable(0));

    // Another folder chosen: what the old one said no longer counts.
    const QString other = root.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    // The queue for the new folder is held before the folder is chosen, so no pass can answer
    // ahead of the check.
    HeldQueue silent(*model, other);
    model->chooseStudioFolder(other);
    auto passing = model->shareNow(true, false);
    EXPECT_EQ(model->connection(), Connection::checking());
    // Must come before run, which would otherwise wait for a pass that cannot finish.
    silent.release();
    run(std::move(passing));
    EXPECT_EQ(model->connection(), Connection::reachable(0));
}

// A pass still looking at the old folder when another is chosen tells nothing of the new
// one: its failure is not shown, and the new folder gets its own pass.
TEST_F(StudioFolderCheckTest, APassOverTheOldFolderSaysNothingOfTheNewOne) {
    // This folder is not created, so a pass over it has nothing to find and its failure is what
    // must stay hidden.
    makeMember(root.filePath(QStringLiteral("gone")));
    std::optional<HeldQueue> slow;
    slow.emplace(*model, root.filePath(QStringLiteral("gone")));
    // Started but not waited for: the choice of another folder has to fall in the middle of this
    // pass.
    auto passing = model->shareNow(true, false);
    ASSERT_TRUE(model->isSharing());

    const QString chosen = root.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    model->setSystemDriveTest([](const QString&) { return true; });
    model->chooseStudioFolder(chosen);
    slow->release();
    run(std::move(passing));
    // No second pass is asked for here. Settling covers the one the model starts for the new
    // folder by itself.
    ASSERT_TRUE(settle([&] { return !model->isSharing(); }));
    EXPECT_EQ(model->shareError(), std::nullopt);
    EXPECT_EQ(model->connection().kind, Connection::Kind::shareReachable);
    EXPECT_TRUE(QDir(chosen + QStringLiteral("/.vok")).exists());
}

TEST_F(StudioFolderCheckTest, ChoosingAFolderForgetsWhatWasKnownOfTheOldOne) {
    makeMember(mountPoint);
    run(model->shareNow(true, false));
    // The mount table lists the source as //nas/studio; the settings keep it as an smb address.
    ASSERT_EQ(model->settings()->sharedVolumeAddress(), QStringLiteral("smb://nas/studio"));
    const QString identity = model->settings()->sharedFolderIdentity();
    ASSERT_FALSE(identity.isEmpty());

    // A new, empty studio folder on the local disk becomes the studio.
    const QString local = root.filePath(QStringLiteral("local studio"));
    ASSERT_TRUE(QDir().mkpath(local));
    model->chooseStudioFolder(local);
    EXPECT_EQ(model->settings()->sharedFolderPath(), local);
    EXPECT_TRUE(model->settings()->sharedSyncEnabled());
    // Gone as soon as the folder is chosen, before a pass runs. A leftover address would have the
    // local folder looked for on the old share's drive.
    EXPECT_EQ(model->settings()->sharedVolumeAddress(), QString());
    run(model->shareNow(true, false));
    EXPECT_EQ(model->connection().kind, Connection::Kind::shareReachable);
    EXPECT_TRUE(QDir(local + QStringLiteral("/.vok")).exists());
    // The new folder gets an identity of its own; keeping the old one would make it look like a
    // replaced studio.
    EXPECT_NE(model->settings()->sharedFolderIdentity(), identity);
    EXPECT_FALSE(model->settings()->sharedFolderIdentity().isEmpty());
}

} // namespace
