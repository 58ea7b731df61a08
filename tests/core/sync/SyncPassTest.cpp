/*
 * Runs whole passes of SharedFolderSync over real files and SQLite stores in a temporary
 * directory. A test fills the stores, calls sync() in a chosen order and then checks the returned
 * Summary, the stores and the files in the studio folder. The computers meet only through that
 * folder, so a pass receives no more than others published before it, and the order of the calls
 * decides the numbers expected. Passes on one sync object share its memory of earlier files, which
 * several tests depend on.
 */
#include "SyncPassSupport.h"

#include "store/SQLiteDatabase.h"
#include "sync/CatalogShard.h"
#include "sync/LegacyCatalog.h"
#include "sync/PeerMeta.h"
#include "sync/StudioFiles.h"

#include <gtest/gtest.h>

using namespace vok;
using namespace vok::syncpasstest;

namespace {

const QString kPeerA = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
const QString kIdB = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");
const QString kIdC = QStringLiteral("CCCCCCCC-0000-4000-8000-000000000003");

int shardFiles(const QString& folder) {
    return int(
        entries(folder).filter(QRegularExpression(QStringLiteral("^shard-.*\\.json$"))).size());
}

// Members are initialised in the order they are declared, and studio and data take their paths
// from temp, so temp has to stay above them. The pinned clock lets ages and written times be
// compared exactly.
class SyncPassTest : public testing::Test {
protected:
    ScopedClock clock{kNow};
    QTemporaryDir temp;
    QString studio = temp.path() + QStringLiteral("/Studio");
    QString data = temp.path() + QStringLiteral("/data");

    void SetUp() override {
        QDir().mkpath(studio);
        QDir().mkpath(data);
    }
    // The id also names the store file in data. Two computers with one id would therefore open the
    // same database.
    Computer computer(const QString& id, const QString& name) {
        return Computer(data, studio, id, name);
    }
};

TEST_F(SyncPassTest, ProjectsAndTaskListsFlowBothWaysBetweenThreeComputers) {
    Computer a = computer(kPeerA, QStringLiteral("Anna's Mac"));
    Computer b = computer(kIdB, QStringLiteral("Ben's Mac"));
    Computer c = computer(kIdC, QStringLiteral("Cleo's Mac"));
    a.store->addManualProject(
        project({.serial = QStringLiteral("24.001"), .name = QStringLiteral("Website")}));
    b.store->addManualProject(
        project({.serial = QStringLiteral("24.002"), .name = QStringLiteral("Brochure")}));
    c.store->addManualProject(
        project({.serial = QStringLiteral("24.003"), .name = QStringLiteral("Logo")}));
    a.store->saveTaskList(TaskList(true, {QStringLiteral("Design")}, kNow - 50));

    // Anna publishes before anyone else is there, Ben then meets her files, and Cleo meets both.
    // Cleo shares three projects because a pass publishes what it has just received along with its
    // own.
    a.sync->sync(false);
    b.sync->sync(false);
    const SharedFolderSync::Summary third = c.sync->sync(false);
    EXPECT_EQ(third.peersSeen, 2);
    EXPECT_EQ(third.peerNames, (QStringList{"Anna's Mac", "Ben's Mac"}));
    EXPECT_EQ(third.projectsReceived, 2);
    EXPECT_EQ(third.projectsShared, 3);
    EXPECT_TRUE(third.tasksReceived);
    EXPECT_EQ(c.store->taskList().tasks(), QStringList{"Design"});

    // Ben changes the task list later than Anna did: it travels back to Anna.
    b.sync->sync(false);
    // The new list is stamped kNow - 10, later than the kNow - 50 of Anna's, so it replaces hers
    // when she next passes.
    b.store->saveTaskList(
        TaskList(true, {QStringLiteral("Design"), QStringLiteral("Print")}, kNow - 10));
    b.sync->sync(false);
    const SharedFolderSync::Summary back = a.sync->sync(false);
    EXPECT_EQ(back.peerNames, (QStringList{"Ben's Mac", "Cleo's Mac"}));
    EXPECT_TRUE(back.tasksReceived);
    EXPECT_EQ(a.store->taskList().tasks(), (QStringList{"Design", "Print"}));

    // Anna met both others in her last pass and Ben met Cleo's files in his second, so all three
    // must now agree. The numbers are sorted because the order from projects() isn't under test.
    for (Computer* each : {&a, &b, &c}) {
        each->sync->sync(false);
        QStringList numbers;
        for (const Project& p : each->store->projects(true))
            numbers << p.serial;
        numbers.sort();
        EXPECT_EQ(numbers, (QStringList{"24.001", "24.002", "24.003"})) << each->name.toStdString();
    }
}

TEST_F(SyncPassTest, AQuietSecondPassReadsNothingAndAForcedPassReadsEverything) {
    Computer a = computer(kPeerA, QStringLiteral("Anna's Mac"));
    Computer b = computer(kIdB, QStringLiteral("Ben's Mac"));
    for (int i = 0; i < 20; ++i)
        b.store->addManualProject(
            project({.serial = QStringLiteral("24.%1").arg(i, 3, 10, QLatin1Char('0')),
                     .name = QStringLiteral("P")}));
    b.store->saveTaskList(TaskList(true, {QStringLiteral("Design")}, kNow - 50));
    b.sync->sync(false);
    const int bShards = shardFiles(b.folder());
    ASSERT_GT(bShards, 5);

    const SharedFolderSync::Summary first = a.sync->sync(false);
    EXPECT_EQ(first.shardsRead, bShards);
    EXPECT_EQ(first.legacyPeers, 1);
    EXPECT_EQ(first.projectsReceived, 20);
    EXPECT_EQ(first.shardsWritten, bShards); // the same projects fall in the same buckets

    // Same sync object, and no file has changed since, so Ben's shards are counted as unchanged
    // instead of read. The peer is still seen and named.
    const SharedFolderSync::Summary quiet = a.sync->sync(false);
    EXPECT_EQ(quiet.shardsRead, 0);
    EXPECT_EQ(quiet.shardsUnchanged, bShards);
    EXPECT_EQ(quiet.projectsReceived, 0);
    EXPECT_FALSE(quiet.tasksReceived);
    EXPECT_EQ(quiet.shardsWritten, 0);
    EXPECT_FALSE(quiet.didPublish());
    EXPECT_EQ(quiet.legacyPeers, 1);
    EXPECT_EQ(quiet.peerNames, first.peerNames);
    EXPECT_EQ(quiet.peersSeen, 1);

    // True forces the pass: shards are read and written once more although their contents are the
    // same.
    const SharedFolderSync::Summary forced = a.sync->sync(true);
    EXPECT_EQ(forced.shardsRead, bShards);
    EXPECT_EQ(forced.shardsUnchanged, 0);
    EXPECT_EQ(forced.shardsWritten, bShards);
    EXPECT_EQ(forced.projectsShared, 20);
}

// Ben's record has the later change, one day old against thirty, but Anna's was created 30 days
// ago and his 2 days ago. The creation time decides, so a merge by last change would fail here.
TEST_F(SyncPassTest, TheOlderClaimOnANumberWinsOnEveryComputer) {
    Computer a = computer(kPeerA, QStringLiteral("Anna's Mac"));
    Computer b = computer(kIdB, QStringLiteral("Ben's Mac"));
    a.store->addManualProject(project({.serial = QStringLiteral("24.010"),
                                       .name = QStringLiteral("Anna's claim"),
                                       .updatedAt = kNow - 30 * kDay,
                                       .createdAt = kNow - 30 * kDay}));
    b.store->addManualProject(project({.serial = QStringLiteral("24.010"),
                                       .name = QStringLiteral("Ben's claim"),
                                       .updatedAt = kNow - kDay,
                                       .createdAt = kNow - 2 * kDay}));
    // Two rounds are needed because Ben goes first. In round one he finds nobody and publishes his
    // own claim, then Anna keeps and publishes hers; only in round two can Ben read the older
    // claim and give way.
    for (int round = 0; round < 2; ++round) {
        b.sync->sync(false);
        a.sync->sync(false);
    }
    EXPECT_EQ(a.store->project(QStringLiteral("24.010"))->name, QStringLiteral("Anna's claim"));
    EXPECT_EQ(b.store->project(QStringLiteral("24.010"))->name, QStringLiteral("Anna's claim"));
}

TEST_F(SyncPassTest, AnEmptyStudioIsPreparedAndThisComputerStillPublishes) {
    Computer a = computer(kPeerA, QStringLiteral("Anna's Mac"));
    a.store->addManualProject(
        project({.serial = QStringLiteral("A"), .name = QStringLiteral("Alpha")}));
    const SharedFolderSync::Summary summary = a.sync->sync(false);
    EXPECT_EQ(summary.peersSeen, 0);
    EXPECT_TRUE(summary.peerNames.isEmpty());
    EXPECT_EQ(summary.projectsReceived, 0);
    EXPECT_FALSE(summary.tasksReceived);
    EXPECT_EQ(summary.shardsWritten, 1);
    // No task list was saved, so there is no tasks.json. The project with serial A falls in shard
    // 2c; another way of spreading serials over shards would change that name.
    EXPECT_EQ(entries(a.folder()), (QStringList{"meta.json", "shard-2c.json"}));
    EXPECT_TRUE(exists(a.sync->ownLegacyFile()));
    const PeerMeta meta = PeerMeta::decode(readFile(a.folder() + QStringLiteral("/meta.json")));
    EXPECT_EQ(meta.projectCount, 1);
    EXPECT_EQ(meta.machineName, QStringLiteral("Anna's Mac"));
    EXPECT_EQ(meta.writtenAt, kNow);
}

TEST_F(SyncPassTest, AnUnreachableStudioFolderFailsAndIsLeftUntouched) {
    const QString missing = temp.path() + QStringLiteral("/Gone");
    const QString file = temp.path() + QStringLiteral("/AFile");
    writeFile(file, "x");
    for (const QString& folder : {missing, file}) {
        const auto store = std::make_shared<EntryStore>(QStringLiteral(":memory:"));
        SharedFolderSync sync(store, folder, kPeerA, QStringLiteral("Mac"));
        try {
            sync.sync(false);
            ADD_FAILURE() << "the pass succeeded";
        } catch (const SharedFolderSync::SyncError& error) {
            EXPECT_EQ(error.description(), QStringLiteral("Cannot reach the shared folder at ") +
                                               folder + QStringLiteral(". Is the NAS mounted?"));
            EXPECT_EQ(error.path(), folder);
        }
        EXPECT_FALSE(exists(folder + QStringLiteral("/.vok")));
    }
}

TEST_F(SyncPassTest, AMachineIdThatIsNotOneSafeFolderNameFailsThePassBeforeAnythingIsMade) {
    // The id becomes a folder name on the share, so it must be one plain path part. "../escape"
    // would climb out of the peers folder, "a/b" would make two levels, and a NUL would end the
    // path early in system calls.
    const QString ids[] = {QString(),
                           QStringLiteral(".hidden"),
                           QStringLiteral("../escape"),
                           QStringLiteral("a/b"),
                           QStringLiteral("a") + QChar(u'\0') + u'b',
                           QStringLiteral(".")};
    for (const QString& id : ids) {
        const auto store = std::make_shared<EntryStore>(QStringLiteral(":memory:"));
        SharedFolderSync sync(store, studio, id, QStringLiteral("Mac"));
        EXPECT_THROW(sync.sync(false), SharedFolderSync::InvalidMachineId) << id.toStdString();
        EXPECT_FALSE(exists(studio + QStringLiteral("/.vok")));
    }
    // An unmounted share is still told as such, whatever the id.
    const auto store = std::make_shared<EntryStore>(QStringLiteral(":memory:"));
    SharedFolderSync unmounted(store, temp.path() + QStringLiteral("/Gone"),
                               QStringLiteral("../escape"), QStringLiteral("Mac"));
    EXPECT_THROW(unmounted.sync(false), SharedFolderSync::SyncError);
}

TEST_F(SyncPassTest, ALinkInPlaceOfTheDataFolderIsNeverWrittenThrough) {
    const QString elsewhere = temp.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    // The data folder is now a link to a real, writable folder. Without a check for links the pass
    // would succeed and put its files in elsewhere.
    ASSERT_TRUE(QFile::link(elsewhere, studio + QStringLiteral("/.vok")));
    Computer a = computer(kPeerA, QStringLiteral("Anna's Mac"));
    a.store->addManualProject(
        project({.serial = QStringLiteral("A"), .name = QStringLiteral("Alpha")}));
    EXPECT_THROW(a.sync->sync(false), FileError);
    EXPECT_TRUE(entries(elsewhere).isEmpty());
}

TEST_F(SyncPassTest, AfterAFailedMergeTheNextPassReadsThoseFilesAgain) {
    Computer a = computer(kPeerA, QStringLiteral("Anna's Mac"));
    Computer b = computer(kIdB, QStringLiteral("Ben's Mac"));
    b.store->addManualProject(
        project({.serial = QStringLiteral("24.100"), .name = QStringLiteral("Received")}));
    b.sync->sync(false);

    // A second connection to Anna's own store file, so the path must be built as Computer builds
    // it. With the table renamed away the merge fails; renaming it back lets the next pass
    // succeed.
    SQLiteDatabase side(data + u'/' + kPeerA + QStringLiteral(".sqlite3"));
    side.execute(QStringLiteral("ALTER TABLE projects RENAME TO projects_away;"));
    EXPECT_ANY_THROW(a.sync->sync(false));
    EXPECT_FALSE(exists(a.sync->ownLegacyFile())) << "nothing is published after a failed merge";
    side.execute(QStringLiteral("ALTER TABLE projects_away RENAME TO projects;"));

    const SharedFolderSync::Summary retry = a.sync->sync(false);
    // One shard read, not one unchanged: a failed pass must not remember the shard as done, or the
    // project would stay out until Ben's file changed. The retry needs the same sync object, since
    // a new one starts with empty caches.
    EXPECT_EQ(retry.shardsRead, 1);
    EXPECT_EQ(retry.projectsReceived, 1);
    EXPECT_TRUE(a.store->project(QStringLiteral("24.100")).has_value());
}

TEST_F(SyncPassTest, TheLatestReceivedTaskListWinsAndAnEqualOneIsNotTaken) {
    Computer a = computer(kPeerA, QStringLiteral("Anna's Mac"));
    Computer b = computer(kIdB, QStringLiteral("Ben's Mac"));
    Computer c = computer(kIdC, QStringLiteral("Cleo's Mac"));
    // Anna's own list, at kNow - 300, is older than both others. The one at kNow - 100 has to win
    // whichever file is read last.
    a.store->saveTaskList(TaskList(true, {QStringLiteral("Stored")}, kNow - 300));
    b.store->saveTaskList(TaskList(true, {QStringLiteral("Latest")}, kNow - 100));
    c.store->saveTaskList(TaskList(true, {QStringLiteral("Later")}, kNow - 200));
    b.sync->sync(false);
    c.sync->sync(false);
    EXPECT_TRUE(a.sync->sync(false).tasksReceived);
    EXPECT_EQ(a.store->taskList().tasks(), QStringList{"Latest"});

    Computer d = computer(QStringLiteral("DDDDDDDD-0000-4000-8000-000000000004"),
                          QStringLiteral("Dan's Mac"));
    // Stamped at the same moment as Latest but with other tasks. A received list must be strictly
    // later to replace the stored one, so the tie leaves Dan's in place.
    d.store->saveTaskList(TaskList(true, {QStringLiteral("Mine")}, kNow - 100));
    const SharedFolderSync::Summary same = d.sync->sync(false);
    EXPECT_FALSE(same.tasksReceived);
    EXPECT_EQ(d.store->taskList().tasks(), QStringList{"Mine"});
}

TEST_F(SyncPassTest, TwoComputersWithOneNameCountOnce) {
    Computer a = computer(kPeerA, QStringLiteral("Studio Mac"));
    Computer b = computer(kIdB, QStringLiteral("Studio Mac"));
    Computer c = computer(kIdC, QStringLiteral("Cleo's Mac"));
    a.sync->sync(false);
    b.sync->sync(false);
    const SharedFolderSync::Summary summary = c.sync->sync(false);
    // Peers are counted by name: two ids both called Studio Mac give one.
    EXPECT_EQ(summary.peersSeen, 1);
    EXPECT_EQ(summary.peerNames, QStringList{"Studio Mac"});
}

TEST_F(SyncPassTest, StalePeersArePrunedAndLeftoversTidied) {
    Computer a = computer(kPeerA, QStringLiteral("Anna's Mac"));
    a.sync->sync(false);
    const QString peers = a.sync->peersDirectory();
    // The time is set last, because writing a file inside a folder refreshes the folder's own
    // modification time. The ages of 181 and 179 days fall on either side of the limit for a stale
    // peer.
    const auto aged = [&](const QString& name, double days, bool folder) {
        const QString path = peers + u'/' + name;
        if (folder)
            writeFile(path + QStringLiteral("/shard-00.json"), "{}");
        else
            writeFile(path, "{}");
        setModifiedNoFollow(path, kNow - days * kDay);
    };
    aged(QStringLiteral("OLD-FOLDER"), 181, true);
    aged(QStringLiteral("YOUNG-FOLDER"), 179, true);
    aged(QStringLiteral("OLD.json"), 181, false);
    aged(QStringLiteral(".hidden-old"), 200, false);
    // A link that is old itself is removed as a link; what it points to stays.
    const QString outside = temp.path() + QStringLiteral("/outside");
    writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    ASSERT_TRUE(QFile::link(outside, peers + QStringLiteral("/LINKED")));
    // Only the link gets the old time; the folder it points to is new. A pass that followed the
    // link would judge it young, and one that deleted through it would remove keep.txt.
    setModifiedNoFollow(peers + QStringLiteral("/LINKED"), kNow - 400 * kDay);
    // Leftovers of interrupted writes.
    writeFile(a.folder() + QStringLiteral("/.shard-03.json.1A2B3C4D.tmp"), "x");
    writeFile(a.folder() + QStringLiteral("/.sb-XYZ"), "x");
    writeFile(a.folder() + QStringLiteral("/x.tmpdata/inner"), "x");
    writeFile(peers + QStringLiteral("/.PEER.json.1A2B3C4D.tmp"), "x");
    writeFile(peers + QStringLiteral("/.sb-XYZ"), "x");
    // This computer's own entries are never pruned, however old.
    setModifiedNoFollow(a.sync->ownLegacyFile(), kNow - 900 * kDay);
    setModifiedNoFollow(a.folder(), kNow - 900 * kDay);

    const SharedFolderSync::Summary summary = a.sync->sync(false);
    // The four are OLD-FOLDER, OLD.json, .hidden-old and LINKED. Leftovers of writes are removed
    // without being counted.
    EXPECT_EQ(summary.stalePeersRemoved, 4);
    // The .sb-XYZ entry stays here although the one of the same name in the computer's own folder
    // goes: in the folder all computers share, only the .tmp leftover is tidied away.
    EXPECT_EQ(entries(peers), (QStringList{".sb-XYZ", kPeerA, kPeerA + ".json", "YOUNG-FOLDER"}));
    EXPECT_EQ(entries(a.folder()), QStringList{"meta.json"});
    EXPECT_TRUE(exists(outside + QStringLiteral("/keep.txt")));
}

TEST_F(SyncPassTest, AComputerWhoseFilesWereRemovedPublishesEverythingAgain) {
    Computer a = computer(kPeerA, QStringLiteral("Anna's Mac"));
    a.store->addManualProject(
        project({.serial = QStringLiteral("A"), .name = QStringLiteral("Alpha")}));
    a.store->addManualProject(
        project({.serial = QStringLiteral("24.015"), .name = QStringLiteral("Beta")}));
    a.store->saveTaskList(TaskList(true, {QStringLiteral("Design")}, kNow - 50));
    a.sync->sync(false);
    // The store and the sync object stay as they are, so by memory alone nothing would need
    // writing, as in the quiet second pass. The pass has to notice that its files are gone.
    QDir(a.folder()).removeRecursively();
    QFile::remove(a.sync->ownLegacyFile());

    const SharedFolderSync::Summary again = a.sync->sync(false);
    EXPECT_EQ(again.shardsWritten, 2);
    EXPECT_EQ(entries(a.folder()),
              (QStringList{"meta.json", "shard-2c.json", "shard-3b.json", "tasks.json"}));
    EXPECT_TRUE(exists(a.sync->ownLegacyFile()));
}

} // namespace

TEST_F(SyncPassTest, APassKeepsItsStoreOpenAfterTheCallerLetsGoOfIt) {
    auto store = std::make_shared<EntryStore>(data + QStringLiteral("/own.sqlite3"));
    store->addManualProject(
        project({.serial = QStringLiteral("24.001"), .name = QStringLiteral("Website")}));
    SharedFolderSync sync(store, studio, kPeerA, QStringLiteral("Anna's Mac"));
    Computer b = computer(kIdB, QStringLiteral("Ben's Mac"));
    b.store->addManualProject(
        project({.serial = QStringLiteral("24.002"), .name = QStringLiteral("Brochure")}));
    b.sync->sync(false);

    // The user switched administrations while a pass was on its way.
    const std::weak_ptr<EntryStore> kept = store;
    // After this the sync object holds the only owning reference; the weak pointer watches the
    // store without keeping it alive.
    store.reset();
    const auto summary = sync.sync(false);
    ASSERT_FALSE(kept.expired());
    EXPECT_EQ(sync.store(), kept.lock());
    EXPECT_EQ(summary.projectsReceived, 1);
    EXPECT_EQ(summary.projectsShared, 2); // its own and the one received
    EXPECT_TRUE(sync.store()->project(QStringLiteral("24.002")));
}
