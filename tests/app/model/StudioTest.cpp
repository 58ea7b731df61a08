/*
 * Exercises how computers share studio books through a common folder: inviting and joining, single
 * exchange passes, the repeating loop, and reactions to mounts, wakes and changed settings.
 * Computers in a test share one virtual clock and one temporary folder, so what one model
 * publishes there another can take in. makeMember writes the settings before makeModel opens the
 * books; after that a test either runs a pass to its end or starts one behind a HeldQueue to look
 * at the model halfway. The hooks at the top read or plant private model state that the public
 * interface does not offer here.
 */
#include "FullDisk.h"
#include "ModelHarness.h"

#include "AdministrationRegistry.h"

#include <QDir>
#include <QFile>
#include <gmock/gmock.h>

namespace vok {

// Reaches the model's private studio state.
struct StudioTestHooks {
    // Stands in for a switch of administration while a pass is under way.
    static void switchBooks(AppModel& model) {
        // Just these two fields change, while the open administration and its settings stay as
        // they were. That is enough for a pass already under way to count as belonging to other
        // books, so its outcome has to be dropped.
        ++model.m_openBooks;
        model.m_sharedFolderSync.reset();
    }
    // Hands out the shared pointer itself, so a test can compare it later and tell whether the
    // same exchange object is still in use. Null means that there is none.
    static std::shared_ptr<SharedFolderSync> sync(const AppModel& model) {
        return model.m_sharedFolderSync;
    }
    static std::optional<Instant> lastShareWake(const AppModel& model) {
        return model.m_lastShareWake;
    }
    // Returned by reference, unlike the two readers above, because a test plants a time here first
    // and then checks whether the model cleared it.
    static std::optional<Instant>& lastReconcileAt(AppModel& model) {
        return model.m_lastReconcileAt;
    }
};

} // namespace vok

using namespace vok;
using namespace vok::testing;

namespace {

// Must differ from "default", the id of the local books, which neither share nor invite.
const QString kJoinedStudioId = QStringLiteral("studio-1");

// Gives each test its own temporary root, a studio folder inside it and a clock that moves when
// the test advances it. Computers are built from that same clock, so times seen by two models can
// be compared exactly.
class StudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can take the
        // folder for granted.
        ASSERT_TRUE(root.isValid());
        folder = root.filePath(QStringLiteral("studio"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    // Makes the studio administration current on a computer and points it at the folder.
    void makeMember(Computer& computer, const QString& machineName, bool sharing = true) {
        // Call this before makeModel. The model has to find the studio as the current
        // administration when it opens, or it would start in the local books, where a pass does
        // nothing.
        AdministrationRegistry::saveAdministrations(
            {Administration{.id = QStringLiteral("default"), .name = QStringLiteral("Local")},
             Administration{.id = kJoinedStudioId, .name = QStringLiteral("Studio")}},
            *computer.defaults);
        AdministrationRegistry::setCurrentAdministration(kJoinedStudioId, *computer.defaults);
        // Settings are kept per administration id, so these belong to the studio and leave the
        // local books alone. Another AppSettings made with the same id and the same defaults reads
        // them back.
        AppSettings settings(kJoinedStudioId, computer.defaults);
        settings.setMachineName(machineName);
        settings.setSharedFolderPath(folder);
        settings.setSharedSyncEnabled(sharing);
    }

    static Project project(const QString& number, const QString& name) {
        return Project{.serial = number,
                       .name = name,
                       .clientName = QStringLiteral("Vos"),
                       .updatedAt = Clock::now(),
                       .createdAt = Clock::now()};
    }

    // Runs one pass that the test does not hold up.
    static void pass(AppModel& model, bool quiet = false, bool force = false) {
        // Returns once the pass has ended, so its outcome can be read on the next line. A test
        // that needs to look during a pass calls shareNow itself and keeps the task.
        run(model.shareNow(quiet, force));
    }

    // Gives an empty string when there is no status, so a comparison fails with a readable
    // difference instead of dereferencing an empty optional.
    static QString statusText(const AppModel& model) {
        return model.status() ? model.status()->text : QString();
    }

    // A mount table with a network share mounted at `mountPoint`, under the volume folder
    // `volumesRoot`.
    static std::function<Volumes()> shareMountedAt(const QString& mountPoint,
                                                   const QString& volumesRoot) {
        // Captures by value: the model keeps this function and calls it later, when the strings
        // passed in may be gone.
        return [=] {
            return Volumes(
                {{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")},
                 {mountPoint, QStringLiteral("cifs"), QStringLiteral("//nas/studio")}},
                {volumesRoot}, QString());
        };
    }

    // Starts at a known instant, so expectations can be written as kWednesdayMorning plus the
    // seconds advanced.
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    QTemporaryDir root;
    QString folder;
};

// Follows one studio from the first member to the third. The order of passes matters throughout,
// because a computer sees just what others had published before its own pass.
TEST_F(StudioTest, AnInvitedComputerJoinsAndProjectsAndTasksTravelBothWays) {
    Computer anna(time);
    makeMember(anna, QStringLiteral("Anna"));
    auto annaModel = anna.makeModel();
    // Stored before the first pass, so that pass has a project and a task list to publish.
    annaModel->store()->addManualProject(
        project(QStringLiteral("P-100"), QStringLiteral("Facade")));
    annaModel->store()->saveTaskList(TaskList(true, {QStringLiteral("Drawing")}, Clock::now()));

    pass(*annaModel);
    EXPECT_EQ(statusText(*annaModel),
              QStringLiteral("Connected, but no other computers have published yet."));
    EXPECT_EQ(annaModel->connection().title(), QStringLiteral("Studio folder · no one else yet"));

    const std::optional<StudioInvite> invite = run(annaModel->makeInvite());
    ASSERT_TRUE(invite);
    // Goes through the encoded form and back, so Bea joins with what survives the encoding and not
    // with Anna's own object.
    const StudioInvite opened = StudioInvite::read(invite->encoded());

    // Bea gets no makeMember call: she starts with the local books alone, and joining has to add
    // the studio and its settings.
    Computer bea(time);
    auto beaModel = bea.makeModel();
    // Both values are planted so that the join has something to clear; each is expected to be
    // empty afterwards.
    beaModel->setPendingInvite(opened);
    beaModel->setInviteError(QStringLiteral("An older complaint."));
    run(beaModel->join(opened, QStringLiteral("  Bea \n")));
    // Answered in the file window alone, the outcome is said again once a status line comes
    // into sight, however long after its time ran out unseen.
    time->advance(AppModel::statusSeconds + 1);
    EXPECT_EQ(beaModel->status(), std::nullopt);
    beaModel->setStatusLineShown(true);
    EXPECT_EQ(statusText(*beaModel), QStringLiteral("Joined Studio."));
    EXPECT_EQ(beaModel->pendingInvite(), std::nullopt);
    EXPECT_EQ(beaModel->inviteError(), std::nullopt);
    EXPECT_TRUE(AdministrationRegistry::hasCompletedSetup(*bea.defaults));
    ASSERT_EQ(beaModel->administrations().size(), 2);
    const Administration joined = beaModel->administrations().last();
    EXPECT_EQ(joined.name, QStringLiteral("Studio"));
    EXPECT_FALSE(joined.isLocalOnly());
    // The model's list and the one stored in the defaults have to agree, or the studio would be
    // gone at the next start.
    EXPECT_EQ(AdministrationRegistry::administrations(*bea.defaults).last(), joined);
    {
        AppSettings settings(joined.id, bea.defaults);
        EXPECT_EQ(settings.machineName(), QStringLiteral("Bea"));
        EXPECT_EQ(settings.sharedFolder(), folder);
        EXPECT_TRUE(settings.sharedSyncEnabled());
        // Whether hours are uploaded is taken over from the invitation instead of from a fixed
        // default.
        EXPECT_EQ(settings.autoUploadEnabled(), opened.uploadsHours);
    }

    // Joining opened the joined books, whose loop takes in at once what Anna published.
    ASSERT_EQ(beaModel->administration().id, joined.id);
    // The test starts no pass of its own here, so it waits for the loop's first one to record a
    // time.
    ASSERT_TRUE(settle([&] { return beaModel->lastSharedAt().has_value(); }));
    EXPECT_EQ(beaModel->connection().title(), QStringLiteral("Studio folder · 1 other computer"));
    EXPECT_THAT(beaModel->tracker()->projects(),
                ::testing::Contains(::testing::Field(&Project::serial, QStringLiteral("P-100"))));
    EXPECT_EQ(beaModel->store()->taskList().tasks(), QStringList{QStringLiteral("Drawing")});

    // And the other way round.
    time->advance(30);
    // Written 30 seconds after Anna's list, so Bea's is the later of the two, and it is the one
    // both computers should end up with.
    beaModel->store()->addManualProject(project(QStringLiteral("P-200"), QStringLiteral("Roof")));
    beaModel->store()->saveTaskList(
        TaskList(true, {QStringLiteral("Drawing"), QStringLiteral("Site visit")}, Clock::now()));
    // Bea has to publish first. With the two passes swapped, Anna would look in the folder before
    // P-200 was there and receive nothing.
    pass(*beaModel);
    pass(*annaModel);
    EXPECT_EQ(statusText(*annaModel), QStringLiteral("Received 1 project."));
    EXPECT_THAT(annaModel->tracker()->projects(),
                ::testing::Contains(::testing::Field(&Project::serial, QStringLiteral("P-200"))));
    EXPECT_EQ(annaModel->store()->taskList().tasks(),
              (QStringList{QStringLiteral("Drawing"), QStringLiteral("Site visit")}));

    // Nothing changed since the last pass, so the message goes from what was received to being up
    // to date.
    pass(*annaModel);
    EXPECT_EQ(statusText(*annaModel), QStringLiteral("Up to date with 1 other computer."));

    // A third computer makes the count plural.
    Computer carl(time);
    makeMember(carl, QStringLiteral("Carl"));
    auto carlModel = carl.makeModel();
    // Carl counts as another computer once he has published, so his pass has to come before
    // Anna's.
    pass(*carlModel);
    pass(*annaModel);
    EXPECT_EQ(statusText(*annaModel), QStringLiteral("Up to date with 2 other computers."));
    EXPECT_EQ(annaModel->connection().title(), QStringLiteral("Studio folder · 2 other computers"));
}

TEST_F(StudioTest, JoiningTakesTheTypedNameTrimmedAndTheFolderAsMountedHere) {
    // The invitation names the folder as the inviting computer sees it; here the same share
    // is mounted elsewhere.
    const QString volumes = root.filePath(QStringLiteral("media"));
    const QString mountPoint = volumes + QStringLiteral("/nas");
    const QString here = mountPoint + QStringLiteral("/Projects/Studio");
    ASSERT_TRUE(QDir().mkpath(here));
    StudioInvite invite;
    invite.name = QStringLiteral("Studio");
    invite.folderPath = QStringLiteral("/media/someone-else/studio-share/Projects/Studio");
    invite.volumeAddress = QStringLiteral("smb://nas/studio");
    invite.pathInVolume = QStringLiteral("Projects/Studio");
    invite.uploadsHours = false;

    // The name given for the open books (at the welcome) stands unless another is typed.
    struct Case {
        QString given;
        QString typed;
        QString machineName;
    };
    // In order: a typed name loses its outer white space; a blank one with no name given falls
    // back to the machine's current name; an empty one keeps the name given earlier; a typed one
    // replaces it.
    const Case cases[] = {
        {{}, QStringLiteral(" \t Bea Smit \n"), QStringLiteral("Bea Smit")},
        {{}, QStringLiteral("  \n "), TimeEntry::currentMachineName()},
        {QStringLiteral("Bea Smit"), QString(), QStringLiteral("Bea Smit")},
        {QStringLiteral("Bea Smit"), QStringLiteral("B. Smit"), QStringLiteral("B. Smit")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // A new computer for each case, so the joined studio is the last administration in the
        // list and no name lingers from the case before.
        Computer bea(time);
        auto model = bea.makeModel();
        // Goes into the settings of the books open before the join, which are the local ones. The
        // join has to carry the name over to the studio's own settings.
        if (!c.given.isEmpty())
            model->settings()->setMachineName(c.given);
        // Has to be set before the join, which works out the local folder from the mount table and
        // then stores it.
        model->setVolumes(shareMountedAt(mountPoint, volumes));
        run(model->join(invite, c.typed));
        AppSettings settings(model->administrations().last().id, bea.defaults);
        EXPECT_EQ(settings.machineName(), c.machineName);
        EXPECT_EQ(settings.sharedFolderPath(), here);
        EXPECT_EQ(settings.sharedVolumeAddress(), QStringLiteral("smb://nas/studio"));
        EXPECT_FALSE(settings.autoUploadEnabled());
    }

    // Not mounted here at all: the invitation's own path is kept.
    Computer dirk(time);
    auto model = dirk.makeModel();
    model->setVolumes([] { return Volumes({}, {}, QString()); });
    run(model->join(invite, QStringLiteral("Dirk")));
    EXPECT_EQ(AppSettings(model->administrations().last().id, dirk.defaults).sharedFolderPath(),
              invite.folderPath);
}

// Pins down which books end up open when requests overlap: a join waits for the switch already
// running, and a switch asked for after the join wins over it. The studio is added in both cases.
TEST_F(StudioTest, AJoinWhileASwitchRunsOpensTheStudioOnceTheSwitchHasEnded) {
    const Administration client{.id = QStringLiteral("client-2"), .name = QStringLiteral("Client")};
    StudioInvite invite;
    invite.name = QStringLiteral("Studio");
    invite.folderPath = folder;
    struct Case {
        const char* what;
        bool localAskedAfterTheJoin;
        QString administration;
        QString status;
    };
    const Case cases[] = {
        {"nothing asked after it", false, QStringLiteral("Studio"),
         QStringLiteral("Joined Studio.")},
        {"a switch asked after it", true, QStringLiteral("Local"),
         QStringLiteral("Joined Studio. Local stays open, as it was chosen meanwhile.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Computer bea(time);
        auto model = bea.makeModel();
        model->setVolumes([] { return Volumes({}, {}, QString()); });
        // The panel's status line in sight.
        model->setStatusLineShown(true);
        // Declared outside the block because this task is awaited last, after the first switch and
        // the join have both ended.
        std::optional<QCoro::Task<>> last;
        {
            // The switch to Client stays under way, reading its history, until released.
            HeldQueue reading(HistoryTestHooks::queue(*model));
            const Administration local = model->administrations().first();
            auto first = model->switchTo(client);
            // Client is already the current administration at this point although its history is
            // still being read, so the switch has begun but not finished.
            ASSERT_TRUE(settle([&] { return model->administration() == client; }));
            auto joining = model->join(invite, QStringLiteral("Bea"));
            // Local and the newly added Studio make two; Client was passed to switchTo without
            // being registered. Waiting for this makes sure that the next switch is asked for
            // after the join has done its part.
            ASSERT_TRUE(settle([&] { return model->administrations().size() == 2; }));
            if (c.localAskedAfterTheJoin)
                last = model->switchTo(local);
            // Release before awaiting: the first switch needs the held queue to finish and the
            // join needs that switch, so awaiting either one earlier would hang the test.
            reading.release();
            run(std::move(first));
            run(std::move(joining));
        }
        if (last)
            run(std::move(*last));
        // Without a later request the join opens Studio. With one, Local stays open, and the
        // message says so, since the user would otherwise expect to see the joined books.
        EXPECT_EQ(model->administration().name, c.administration);
        EXPECT_EQ(statusText(*model), c.status);
    }
}

TEST_F(StudioTest, AnInvitationIsSavedWholeOnAWorkerOrSaysWhyNot) {
    Computer anna(time);
    makeMember(anna, QStringLiteral("Anna"));
    auto model = anna.makeModel();
    const std::optional<StudioInvite> invite = run(model->makeInvite());
    ASSERT_TRUE(invite);
    const QString saved = root.filePath(QStringLiteral("For Bea.vok"));
    {
        // A file is already at the target path, so a successful save has to replace its contents
        // and not refuse or append.
        QFile older(saved);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("an older file");
    }
    EXPECT_EQ(run(model->saveInvite(*invite, saved)), std::nullopt);
    QFile written(saved);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(StudioInvite::read(written.readAll()).folderPath, folder);

    // The folder "gone" was not created, so the save has to come back with a text to show.
    const std::optional<QString> failure =
        run(model->saveInvite(*invite, root.filePath(QStringLiteral("gone/For Bea.vok"))));
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isEmpty());

    // A full disk is named, and the invitation saved before stays whole.
    written.seek(0);
    // The read above left the position at the end, hence the seek. These bytes are the reference
    // for the check after the failed save.
    const QByteArray whole = written.readAll();
    written.close();
    {
        // Lives just for this block, so the simulated full disk affects the save and not the
        // reading that follows.
        const FullDisk full({.room = 10});
        EXPECT_EQ(run(model->saveInvite(*invite, saved)),
                  QStringLiteral("Could not write %1: No space left on device.").arg(saved));
    }
    // Opened again by name to see what is at the path now. A save that wrote straight into the
    // file would have damaged the earlier invitation.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), whole);
}

TEST_F(StudioTest, AnInvitationNeedsSharedBooksAndAFolderButNotSharingOn) {
    Computer anna(time);
    // Sharing is off on purpose: an invitation describes where the studio lives, so a name and a
    // folder are enough to make one.
    makeMember(anna, QStringLiteral("Anna"), /*sharing=*/false);
    {
        AppSettings settings(kJoinedStudioId, anna.defaults);
        settings.setAutoUploadEnabled(false);
    }
    auto model = anna.makeModel();
    const std::optional<StudioInvite> invite = run(model->makeInvite());
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->name, QStringLiteral("Studio"));
    EXPECT_EQ(invite->folderPath, folder);
    EXPECT_FALSE(invite->uploadsHours);
    EXPECT_EQ(invite->invitedBy, QStringLiteral("Anna"));

    // A path of nothing but spaces counts as no folder, so there is nothing to invite to.
    model->settings()->setSharedFolderPath(QStringLiteral("   "));
    EXPECT_EQ(run(model->makeInvite()), std::nullopt);

    // The local books never invite anyone, whatever their settings say.
    Computer local(time);
    AppSettings(QStringLiteral("default"), local.defaults).setSharedFolderPath(folder);
    // The temporary model lives until the end of the full expression, so it outlasts the task that
    // run waits for.
    EXPECT_EQ(run(local.makeModel()->makeInvite()), std::nullopt);
}

TEST_F(StudioTest, TheLocalBooksNeverPassAndStopSharingClearsTheLastOutcome) {
    Computer computer(time);
    {
        // Has a folder and sharing switched on, which would be enough for a studio. What stops the
        // pass is that these are the local books.
        AppSettings settings(QStringLiteral("default"), computer.defaults);
        settings.setSharedFolderPath(folder);
        settings.setSharedSyncEnabled(true);
    }
    auto model = computer.makeModel();
    pass(*model, /*quiet=*/false, /*force=*/true);
    EXPECT_EQ(model->status(), std::nullopt);
    EXPECT_EQ(StudioTestHooks::sync(*model), nullptr);
    // Hidden entries are included because the studio's own data sits in a hidden folder, .vok,
    // which a pass must not have created here.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // Planted leftovers of an earlier studio. Starting to share in the local books clears them and
    // leaves no timer waiting.
    model->setShareSummary(SharedFolderSync::Summary{.peersSeen = 2});
    model->setShareError(QStringLiteral("Gone."));
    model->startSharing();
    EXPECT_EQ(model->shareSummary(), std::nullopt);
    EXPECT_EQ(model->shareError(), std::nullopt);
    EXPECT_EQ(time->pendingSleeps(), 0);
}

TEST_F(StudioTest, TheConnectionFollowsThePasses) {
    Computer anna(time), bea(time);
    makeMember(anna, QStringLiteral("Anna"));
    makeMember(bea, QStringLiteral("Bea"));
    auto beaModel = bea.makeModel();
    // Bea publishes before Anna's model runs, which is why Anna's first pass already finds one
    // other computer.
    pass(*beaModel);
    auto model = anna.makeModel();
    // Nothing is claimed before a pass has answered.
    EXPECT_EQ(model->connection(), Connection::checking());

    pass(*model, /*quiet=*/true);
    EXPECT_EQ(model->connection(), Connection::reachable(1));
    EXPECT_EQ(model->status(), std::nullopt);
    const std::optional<Instant> goodAt = model->lastSharedAt();
    EXPECT_EQ(goodAt, time->now());
    // Kept to check that a failed pass and a recovery go on with this object instead of building a
    // new one.
    const auto sync = StudioTestHooks::sync(*model);
    ASSERT_NE(sync, nullptr);

    // The share goes away: a quiet pass only marks the connection, a loud one also says so.
    const QString away = root.filePath(QStringLiteral("away"));
    ASSERT_TRUE(QDir().rename(folder, away));
    // Moves the clock so that the time of the last good pass differs from now. Otherwise the check
    // that a failure leaves it alone could not tell the two apart.
    time->advance(60);
    pass(*model, /*quiet=*/true);
    ASSERT_TRUE(model->shareError());
    EXPECT_EQ(model->connection(), Connection::unreachable(*model->shareError()));
    EXPECT_EQ(model->connection().title(), QStringLiteral("Studio folder unreachable"));
    EXPECT_EQ(model->status(), std::nullopt);
    // A failure keeps the summary of the last good pass, so the peers seen then are still known
    // while the error is set.
    EXPECT_EQ(model->shareSummary()->peersSeen, 1);
    EXPECT_EQ(model->lastSharedAt(), goodAt);
    EXPECT_EQ(StudioTestHooks::sync(*model), sync);

    pass(*model, /*quiet=*/false);
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_EQ(model->status()->text, *model->shareError());
    EXPECT_FALSE(model->isSharing());

    // Back again: the next good pass clears the error with the same exchange object.
    ASSERT_TRUE(QDir().rename(away, folder));
    pass(*model, /*quiet=*/true);
    EXPECT_EQ(model->shareError(), std::nullopt);
    EXPECT_EQ(model->connection(), Connection::reachable(1));
    EXPECT_EQ(model->lastSharedAt(), time->now());
    EXPECT_EQ(StudioTestHooks::sync(*model), sync);
}

TEST_F(StudioTest, APassAskedForWhileOneRunsDoesNothing) {
    Computer anna(time);
    makeMember(anna, QStringLiteral("Anna"));
    auto model = anna.makeModel();
    auto messages = countSignal(*model, &AppModel::statusChanged);
    // Holds back the work on this folder, so the first pass stays under way until release is
    // called.
    HeldQueue gate(*model, folder);

    // The call starts the pass at once, before the task is awaited, so isSharing is already true
    // on the next line.
    QCoro::Task<> first = model->shareNow(false, false);
    EXPECT_TRUE(model->isSharing());
    // Even a forced request gives way to the running pass. Its task is finished on return and it
    // reports nothing, which leaves a single message in the end.
    QCoro::Task<> second = model->shareNow(false, true);
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(*messages, 0);

    gate.release();
    run(std::move(first));
    EXPECT_FALSE(model->isSharing());
    EXPECT_EQ(*messages, 1);
    EXPECT_EQ(statusText(*model),
              QStringLiteral("Connected, but no other computers have published yet."));
}

TEST_F(StudioTest, ASwitchOfBooksDuringAPassDropsItsOutcome) {
    struct Case {
        const char* name;
        bool reachable;
        bool switched;
    };
    // The first case is the control: with the same books the outcome is kept. After a switch,
    // success and failure alike must leave no trace in the books now open.
    const Case cases[] = {
        {"good pass, same books", true, false},
        {"good pass, books switched", true, true},
        {"failed pass, books switched", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Computer anna(time);
        makeMember(anna, QStringLiteral("Anna"));
        // Done before the model is made, and the folder does not exist, so this pass fails.
        if (!c.reachable)
            AppSettings(kJoinedStudioId, anna.defaults)
                .setSharedFolderPath(root.filePath(QStringLiteral("missing")));
        auto model = anna.makeModel();
        // Takes the folder from the model's settings because the failing case uses another one
        // than the fixture's.
        HeldQueue gate(*model, *model->settings()->sharedFolder());
        QCoro::Task<> pending = model->shareNow(false, true);
        if (c.switched)
            StudioTestHooks::switchBooks(*model);
        gate.release();
        run(std::move(pending));

        EXPECT_FALSE(model->isSharing());
        EXPECT_EQ(model->shareSummary().has_value(), !c.switched);
        EXPECT_EQ(model->lastSharedAt().has_value(), !c.switched);
        EXPECT_EQ(model->status().has_value(), !c.switched);
        // Empty in the failing case too: the error belongs to the books that were left and must
        // not show up in the new ones.
        EXPECT_EQ(model->shareError(), std::nullopt);
        EXPECT_EQ(StudioTestHooks::sync(*model) != nullptr, !c.switched);
    }
}

TEST_F(StudioTest, TheLoopPassesEveryMinuteUntilTheStudioIsLeft) {
    Computer anna(time);
    makeMember(anna, QStringLiteral("Anna"));
    // A studio folder in use: an empty one is not taken where a share is remembered.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/.vok")));
    {
        AppSettings settings(kJoinedStudioId, anna.defaults);
        settings.setSharedVolumeAddress(QStringLiteral("smb://nas/studio"));
        settings.setAutoUploadEnabled(false);
    }
    auto model = anna.makeModel();
    // The loop's first pass comes at once, not after a minute, so the time recorded is still the
    // starting instant.
    model->startSharing();
    ASSERT_TRUE(settle([&] { return model->lastSharedAt().has_value(); }));
    EXPECT_EQ(model->lastSharedAt(), kWednesdayMorning);

    // The share time can be set shortly before the pass is over. Waiting for its end makes sure
    // that the loop is asleep before the clock moves.
    ASSERT_TRUE(settle([&] { return !model->isSharing(); }));
    // 59 seconds must not wake the loop and one more must, which fixes the interval at 60.
    time->advance(59);
    EXPECT_FALSE(model->isSharing());
    time->advance(1);
    ASSERT_TRUE(settle([&] { return model->lastSharedAt() == time->now(); }));
    ASSERT_TRUE(settle([&] { return !model->isSharing(); }));

    // Starting again replaces the loop rather than adding one.
    model->startSharing();
    ASSERT_TRUE(settle([&] { return !model->isSharing(); }));
    // One waiting timer means one loop. A second would mean that the old loop had survived the
    // restart.
    EXPECT_EQ(time->pendingSleeps(), 1);

    // Planted so that leaving the studio has errors and an upload time to clear.
    model->setStudioError(QStringLiteral("Could not read."));
    model->setAutoUploadError(QStringLiteral("Could not write."));
    model->setLastAutoUploadAt(time->now());
    run(model->disconnectStudioFolder());
    EXPECT_EQ(statusText(*model), QStringLiteral("Studio is on this computer only now."));
    EXPECT_EQ(model->settings()->sharedFolderPath(), QString());
    EXPECT_FALSE(model->settings()->sharedSyncEnabled());
    // The share's address outlives the disconnect although the folder path is cleared.
    EXPECT_EQ(model->settings()->sharedVolumeAddress(), QStringLiteral("smb://nas/studio"));
    EXPECT_FALSE(model->settings()->autoUploadEnabled());
    EXPECT_EQ(model->shareSummary(), std::nullopt);
    EXPECT_EQ(model->studioError(), std::nullopt);
    EXPECT_EQ(model->autoUploadError(), std::nullopt);
    EXPECT_EQ(model->lastAutoUploadAt(), std::nullopt);
    EXPECT_EQ(model->connection(), Connection::localOnly());
    EXPECT_EQ(StudioTestHooks::sync(*model), nullptr);

    const std::optional<Instant> last = model->lastSharedAt();
    // Three intervals go by without a pass, and no timer is left waiting, so the loop has really
    // ended.
    time->advance(180);
    EXPECT_FALSE(model->isSharing());
    EXPECT_EQ(model->lastSharedAt(), last);
    EXPECT_EQ(time->pendingSleeps(), 0);
}

TEST_F(StudioTest, MountsAndWakesCatchUpAtMostOnceInFiveSeconds) {
    Computer anna(time);
    makeMember(anna, QStringLiteral("Anna"));
    auto model = anna.makeModel();
    // Registered twice on purpose: one mount must still lead to one pass.
    model->watchForShare();
    model->watchForShare();
    auto passes = countSignal(*model, &AppModel::lastSharedAtChanged);
    // An hour old, planted to show that a mount clears it.
    StudioTestHooks::lastReconcileAt(*model) = kWednesdayMorning - 3600;

    Q_EMIT anna.workspace->didMount();
    EXPECT_EQ(StudioTestHooks::lastShareWake(*model), time->now());
    EXPECT_EQ(StudioTestHooks::lastReconcileAt(*model), std::nullopt);
    ASSERT_TRUE(settle([&] { return *passes == 1 && !model->isSharing(); }));

    // The wake comes 2 seconds after the first mount and the next mount at 4.5. Both fall within
    // five seconds, so the recorded time stays that of the first.
    time->advance(2);
    Q_EMIT anna.workspace->didWake();
    time->advance(2.5);
    Q_EMIT anna.workspace->didMount();
    // Lets queued work run first, so that a pass started by mistake would show in the checks
    // below.
    VirtualTime::drain();
    EXPECT_FALSE(model->isSharing());
    EXPECT_EQ(StudioTestHooks::lastShareWake(*model), kWednesdayMorning);

    time->advance(0.5); // exactly five seconds after the first
    Q_EMIT anna.workspace->didWake();
    // 2 + 2.5 + 0.5 makes exactly 5 seconds, so the limit itself already allows a new pass.
    EXPECT_EQ(StudioTestHooks::lastShareWake(*model), time->now());
    ASSERT_TRUE(settle([&] { return *passes == 2 && !model->isSharing(); }));

    // With sharing off a mount changes nothing.
    model->settings()->setSharedSyncEnabled(false);
    StudioTestHooks::lastReconcileAt(*model) = time->now();
    // Well beyond five seconds, so the waiting time cannot be why nothing happens. Both times stay
    // at the value they had 5 seconds after the start.
    time->advance(60);
    Q_EMIT anna.workspace->didMount();
    EXPECT_EQ(StudioTestHooks::lastShareWake(*model), kWednesdayMorning + 5);
    EXPECT_EQ(StudioTestHooks::lastReconcileAt(*model), kWednesdayMorning + 5);
}

TEST_F(StudioTest, AGoodPassRemembersTheAddressOfTheShareThatHoldsTheFolder) {
    Computer anna(time);
    makeMember(anna, QStringLiteral("Anna"));
    AppSettings(kJoinedStudioId, anna.defaults)
        .setSharedVolumeAddress(QStringLiteral("smb://old/share"));
    // A studio folder in use: an empty one is not taken where a share is remembered.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/.vok")));
    auto model = anna.makeModel();

    // On a local disk the remembered address stays.
    model->setVolumes([] {
        return Volumes({{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")}},
                       {}, QString());
    });
    pass(*model);
    EXPECT_EQ(model->settings()->sharedVolumeAddress(), QStringLiteral("smb://old/share"));

    // Now the test root itself counts as the mounted share. The studio folder lies within it, so
    // the pass replaces the old address with that of this share.
    model->setVolumes(shareMountedAt(root.path(), root.path()));
    pass(*model);
    EXPECT_EQ(model->settings()->sharedVolumeAddress(), QStringLiteral("smb://nas/studio"));
}

TEST_F(StudioTest, ConnectingTheDriveTakesOnlyNetworkAddresses) {
    Computer anna(time);
    makeMember(anna, QStringLiteral("Anna"));
    auto model = anna.makeModel();
    struct Case {
        QString address;
        bool connects;
    };
    // The scheme decides, whatever its case. The last entry has a network scheme but a raw space
    // and a lone percent sign, so it is no well-formed URL and is turned down too.
    const Case cases[] = {
        {QStringLiteral("SMB://nas/studio"), true},
        {QStringLiteral("nfs://nas/export"), true},
        {QStringLiteral("afp://nas/studio"), true},
        {QStringLiteral("cifs://nas/studio"), true},
        {QStringLiteral("https://example.com/studio"), false},
        {QStringLiteral(""), false},
        {QStringLiteral("smb://nas/stu dio%"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        anna.workspace->drives.clear();
        model->settings()->setSharedVolumeAddress(c.address);
        model->connectStudioDrive();
        // Fatal on purpose: with no drive recorded, front() below would read from an empty
        // container.
        ASSERT_EQ(anna.workspace->drives.size(), c.connects ? 1u : 0u);
        if (c.connects) {
            // QUrl lowercases the scheme while parsing, so SMB is expected back as smb.
            EXPECT_EQ(anna.workspace->drives.front().scheme(),
                      c.address.section(u':', 0, 0).toLower());
        }
    }
    EXPECT_TRUE(model->status() == std::nullopt);
}

TEST_F(StudioTest, TheDiagnosisTellsOnlyWhileTheFolderIsUnreachable) {
    const QString volumes = root.filePath(QStringLiteral("media"));
    const QString onDrive = volumes + QStringLiteral("/NAS/studio");
    ASSERT_TRUE(QDir().mkpath(volumes));
    Computer anna(time);
    makeMember(anna, QStringLiteral("Anna"));
    AppSettings(kJoinedStudioId, anna.defaults).setSharedFolderPath(onDrive);
    auto model = anna.makeModel();
    model->setVolumes([volumes] { return Volumes({}, {volumes}, QString()); });

    // Reachable before any pass and local once sharing is off: no diagnosis though the drive
    // is missing.
    EXPECT_EQ(run(model->folderDiagnosis()), std::nullopt);
    pass(*model, /*quiet=*/true);
    ASSERT_TRUE(model->shareError());
    // The path lies under the volumes folder, and its first part there, NAS, does not exist. So
    // the missing drive is named and not the folder.
    EXPECT_EQ(run(model->folderDiagnosis()),
              FolderDiagnosis::driveNotConnected(QStringLiteral("NAS")));

    // Outside the volumes folder no drive can be to blame. No new pass is needed: the path is read
    // when asked, and the earlier failure still stands.
    model->settings()->setSharedFolderPath(root.filePath(QStringLiteral("gone")));
    EXPECT_EQ(run(model->folderDiagnosis()),
              FolderDiagnosis::folderMissing(root.filePath(QStringLiteral("gone"))));

    model->settings()->setSharedSyncEnabled(false);
    EXPECT_EQ(run(model->folderDiagnosis()), std::nullopt);
}

TEST_F(StudioTest, ApplyingSettingsRenamesTheTrackerAndRestartsSharingAfresh) {
    Computer anna(time);
    makeMember(anna, QStringLiteral("Anna"), /*sharing=*/false);
    auto model = anna.makeModel();
    model->applySettingsChange();
    // Applying settings with sharing off must not start the loop.
    EXPECT_EQ(time->pendingSleeps(), 0);

    model->settings()->setSharedSyncEnabled(true);
    model->settings()->setMachineName(QStringLiteral("Anna's laptop"));
    // Changed settings reach the tracker and the exchange through this call, which also starts the
    // loop now that sharing is on.
    model->applySettingsChange();
    EXPECT_EQ(model->tracker()->machineName(), QStringLiteral("Anna's laptop"));
    ASSERT_TRUE(settle([&] { return model->lastSharedAt().has_value() && !model->isSharing(); }));
    const auto first = StudioTestHooks::sync(*model);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->machineName(), QStringLiteral("Anna's laptop"));

    const QString moved = root.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().mkpath(moved));
    model->settings()->setSharedFolderPath(moved);
    model->applySettingsChange();
    // The wait covers the gap in which the old exchange object may be gone and the new one not yet
    // made.
    ASSERT_TRUE(settle([&] { return StudioTestHooks::sync(*model) && !model->isSharing(); }));
    EXPECT_EQ(StudioTestHooks::sync(*model)->folder(), moved);
    // Still one timer, so the loop for the former folder was replaced.
    EXPECT_EQ(time->pendingSleeps(), 1);
}

} // namespace
