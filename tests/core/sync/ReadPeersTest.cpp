/*
 * Tests SharedFolderSync::readPeers, which gathers what other computers published below .vok/peers
 * into one result of projects, task lists, peer names and counts. The byte helpers build the
 * records, and put writes them at a path relative to the peers folder. Several tests call
 * readPeers repeatedly on one sync, because it keeps stamps of the files it has read and passes
 * over those that still have the same stamp. The tests look at these stamps through seen and at
 * the remembered names through peerNames.
 */
#include "SyncPassSupport.h"

#include "sync/CatalogShard.h"
#include "sync/LegacyCatalog.h"
#include "sync/PeerMeta.h"
#include "sync/SharedTasks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vok;
using namespace vok::syncpasstest;

namespace {

const QString kOwnId = QStringLiteral("OWN-ID");

QByteArray shardBytes(const QString& machineId, int shard, const QStringList& numbers,
                      long long version = 1) {
    CatalogShard record;
    record.version = version;
    record.machineId = machineId;
    record.shard = shard;
    for (const QString& number : numbers)
        record.projects << SharedProject(
            project({.serial = number, .name = QStringLiteral("Project ") + number}));
    return record.encoded();
}

// Version 2 makes a file that counts as newer than this program can read; the reader skips it.
QByteArray metaBytes(const QString& machineId, const QString& name, long long version = 1) {
    PeerMeta meta;
    meta.version = version;
    meta.machineId = machineId;
    meta.machineName = name;
    meta.writtenAt = kNow;
    return meta.encoded();
}

QByteArray legacyBytes(const QString& machineId, const QString& name, const QStringList& numbers) {
    LegacyCatalog record;
    record.machineId = machineId;
    record.machineName = name;
    record.writtenAt = kNow;
    for (const QString& number : numbers)
        record.projects << SharedProject(
            project({.serial = number, .name = QStringLiteral("Project ") + number}));
    return record.encoded();
}

// Sorted, because the order of the projects may follow the folder listing, which depends on the
// file system.
QStringList numbers(const SharedFolderSync::ReadResult& result) {
    QStringList list;
    for (const SharedProject& p : result.projects)
        list << p.number;
    list.sort();
    return list;
}

QStringList sortedPeers(const SharedFolderSync::ReadResult& result) {
    QStringList list(result.peers.cbegin(), result.peers.cend());
    list.sort();
    return list;
}

class ReadPeersTest : public testing::Test {
protected:
    ScopedClock clock{kNow};
    QTemporaryDir temp;
    QString studio = temp.path() + QStringLiteral("/Studio");
    QString peers = studio + QStringLiteral("/.vok/peers");
    std::shared_ptr<EntryStore> store = std::make_shared<EntryStore>(QStringLiteral(":memory:"));
    SharedFolderSync sync{store, studio, kOwnId, QStringLiteral("Own Mac")};

    // The own folder exists from the start, so a pass has it in the listing and must leave it out.
    void SetUp() override { QDir().mkpath(peers + u'/' + kOwnId); }
    // Returns the full path, for tests that later change, cut or remove the file.
    QString put(const QString& relative, const QByteArray& bytes) {
        writeFile(peers + u'/' + relative, bytes);
        return peers + u'/' + relative;
    }
};

TEST_F(ReadPeersTest, ReadsOnlyOtherComputersFilesByTheirExactNames) {
    put("P1/meta.json", metaBytes("P1", "Studio Mac"));
    put("P1/shard-00.json", shardBytes("P1", 0, {"24.001"}));
    // "zz" is not a hexadecimal number, yet the file is read and counted as a shard: this part of
    // the name is not checked against the bucket.
    put("P1/shard-zz.json", shardBytes("P1", 99, {"24.002"}));
    // The files from here on hold text that cannot be decoded. Opening one would raise the skipped
    // count, so a count of 0 shows that they were passed over by name alone.
    put("P1/notes.json", "not json at all");
    put("P1/meta.JSON", "not json at all");
    put("P1/.shard-01.json.1A2B3C4D.tmp", "partial");
    put("P1/.hidden.json", "not json at all");
    put(".DS_Store.json", "not json at all");
    put(".P9", "not json at all");
    put(kOwnId + "/shard-00.json", "never read");
    put(kOwnId + ".json", "never read");
    put("README.txt", "not json at all");

    const SharedFolderSync::ReadResult result = sync.readPeers(false);
    EXPECT_EQ(result.shardsRead, 2);
    EXPECT_EQ(result.skipped, 0);
    EXPECT_EQ(numbers(result), (QStringList{"24.001", "24.002"}));
    EXPECT_EQ(sortedPeers(result), QStringList{"Studio Mac"});
    EXPECT_TRUE(sync.seen().contains(QStringLiteral("P1/notes.json")) == false)
        << "a listed but unread file leaves no cache entry";
}

TEST_F(ReadPeersTest, UnchangedFilesArePassedOverUntilForcedAndOlderSingleFilesEvenThen) {
    put("P1/meta.json", metaBytes("P1", "Studio Mac"));
    put("P1/shard-00.json", shardBytes("P1", 0, {"24.001"}));
    put("P1/tasks.json", SharedTasks{1, "P1", TaskList(true, {"Design"}, kNow - 5)}.encoded());
    const QString legacy = put("P2.json", legacyBytes("P2", "Old Mac", {"24.050"}));

    const auto first = sync.readPeers(false);
    EXPECT_EQ(first.shardsRead, 1);
    EXPECT_EQ(first.legacyPeers, 1);
    EXPECT_EQ(first.taskLists.size(), 1);

    const auto quiet = sync.readPeers(false);
    EXPECT_EQ(quiet.shardsRead, 0);
    EXPECT_EQ(quiet.shardsUnchanged, 1);
    // The older single file still counts as a peer, and both names are still reported from the
    // earlier read, although no project is handed out a second time.
    EXPECT_EQ(quiet.legacyPeers, 1);
    EXPECT_TRUE(quiet.projects.isEmpty());
    EXPECT_TRUE(quiet.taskLists.isEmpty());
    EXPECT_EQ(sortedPeers(quiet), (QStringList{"Old Mac", "Studio Mac"}));

    // Same size and date, other content: only a forced read can notice, and not for the
    // older single file.
    const QByteArray changed = legacyBytes("P2", "Old Mac", {"24.051"});
    // The stamp includes the size, so the change stays hidden only if the length is equal too;
    // "24.050" and "24.051" differ in one digit.
    ASSERT_EQ(changed.size(), readFile(legacy).size());
    rewriteKeepingStamp(legacy, changed);
    rewriteKeepingStamp(peers + QStringLiteral("/P1/shard-00.json"),
                        shardBytes("P1", 0, {"24.009"}));

    const auto forced = sync.readPeers(true);
    EXPECT_EQ(forced.shardsRead, 1);
    EXPECT_EQ(forced.shardsUnchanged, 0);
    EXPECT_EQ(forced.legacyPeers, 1);
    // If force applied to P2.json as well, "24.051" would be listed here.
    EXPECT_EQ(numbers(forced), QStringList{"24.009"});
    EXPECT_EQ(forced.taskLists.size(), 1);
}

TEST_F(ReadPeersTest, UnreadableOrNewerFilesAreSkippedAndTriedAgain) {
    put("P1/meta.json", metaBytes("P1", "Studio Mac"));
    put("P1/shard-00.json", shardBytes("P1", 0, {"24.001"}, 2));
    put("P1/shard-01.json", "{\"version\": 1}");
    put("P1/tasks.json", "[]");
    put("P3.json", "{ broken");
    // The four are a shard of version 2, a shard with nothing but a version, a task list that is
    // an array, and a single file with broken JSON. The meta file is fine and does not count.
    EXPECT_EQ(sync.readPeers(false).skipped, 4);
    EXPECT_EQ(sync.readPeers(false).skipped, 4) << "failures are not cached";

    // A meta file that turns newer keeps the name learned before.
    put("P1/meta.json", metaBytes("P1", "Renamed", 2));
    const auto result = sync.readPeers(false);
    // The four from before and now the meta file of version 2, whose name "Renamed" is not taken
    // over.
    EXPECT_EQ(result.skipped, 5);
    EXPECT_EQ(sortedPeers(result), QStringList{"Studio Mac"});
}

TEST_F(ReadPeersTest, AnUnreadableTaskListKeepsItsLastStampWhileOtherFilesLoseTheirs) {
    put("P1/shard-00.json", shardBytes("P1", 0, {"24.001"}));
    put("P1/tasks.json", SharedTasks{1, "P1", TaskList(true, {"Design"}, kNow - 5)}.encoded());
    sync.readPeers(false);
    // A copy, so the next pass cannot change what it is compared with.
    const auto before = sync.seen();
    put("P1/tasks.json", "damaged");
    put("P1/shard-00.json", "damaged");
    EXPECT_EQ(sync.readPeers(false).skipped, 2);
    // The stamp that stays belongs to the last readable list, not to the damaged file, so the
    // damage is not recorded as read. The shard has no entry left at all.
    EXPECT_EQ(sync.seen().value(QStringLiteral("P1/tasks.json")),
              before.value(QStringLiteral("P1/tasks.json")));
    EXPECT_FALSE(sync.seen().contains(QStringLiteral("P1/shard-00.json")));
}

TEST_F(ReadPeersTest, FilesLargerThan32MiBAreSkippedWithoutBeingRead) {
    const QString big = put("P1/shard-00.json", shardBytes("P1", 0, {"24.001"}));
    // truncate makes the file longer by adding zero bytes, up to one byte above the limit, so the
    // test need not write 32 MiB itself.
    ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), SharedFolderSync::maximumFileSize + 1),
              0);
    const QString bigLegacy = put("P2.json", legacyBytes("P2", "Old Mac", {"24.050"}));
    ASSERT_EQ(
        ::truncate(QFile::encodeName(bigLegacy).constData(), SharedFolderSync::maximumFileSize + 1),
        0);
    const auto result = sync.readPeers(false);
    EXPECT_EQ(result.skipped, 2);
    EXPECT_EQ(result.shardsRead, 0);
    EXPECT_TRUE(result.projects.isEmpty());
}

TEST_F(ReadPeersTest, SymbolicLinksOnTheShareAreNeverFollowed) {
    const QString outside = temp.path() + QStringLiteral("/outside");
    // The files behind the links are valid, so following one would bring "24.666" or "24.667" into
    // the result.
    writeFile(outside + QStringLiteral("/shard-00.json"), shardBytes("X", 0, {"24.666"}));
    writeFile(outside + QStringLiteral("/X.json"), legacyBytes("X", "Linked", {"24.667"}));
    QDir().mkpath(peers + QStringLiteral("/P1"));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/shard-00.json"),
                            peers + QStringLiteral("/P1/shard-00.json")));
    ASSERT_TRUE(QFile::link(outside, peers + QStringLiteral("/P2")));
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("/X.json"), peers + QStringLiteral("/P3.json")));
    const auto result = sync.readPeers(true);
    EXPECT_TRUE(result.projects.isEmpty());
    EXPECT_EQ(result.shardsRead, 0);
    EXPECT_EQ(result.skipped, 2); // the two links with a "json" name
    EXPECT_TRUE(result.peers.isEmpty());
}

TEST_F(ReadPeersTest, WhatHasGoneLeavesTheCachesAndIsReadAgainWhenItComesBack) {
    put("P1/meta.json", metaBytes("P1", "Studio Mac"));
    const QString shard = put("P1/shard-00.json", shardBytes("P1", 0, {"24.001"}));
    sync.readPeers(false);
    const QByteArray bytes = readFile(shard);
    // Keeps the times of the file, to be put back when it returns.
    struct stat before {};
    ::lstat(QFile::encodeName(shard).constData(), &before);

    QFile::remove(shard);
    QFile::remove(peers + QStringLiteral("/P1/meta.json"));
    const auto gone = sync.readPeers(false);
    // The name came from meta.json and goes with it, instead of staying in the cache for a
    // computer that is no longer there.
    EXPECT_TRUE(gone.peers.isEmpty());
    EXPECT_TRUE(sync.seen().isEmpty());
    EXPECT_TRUE(sync.peerNames().isEmpty());

    writeFile(shard, bytes);
    // With the same bytes and the old times, the returned file has the size and date it had when
    // it was first read. It is read again only because its stamp was dropped while it was gone; a
    // stamp left behind would make it look unchanged.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, QFile::encodeName(shard).constData(), times, 0);
    EXPECT_EQ(sync.readPeers(false).shardsRead, 1);
}

TEST_F(ReadPeersTest, AFolderWithoutMetaIsReadButNamedOnlyByItsOlderSingleFile) {
    put("P1/shard-00.json", shardBytes("P1", 0, {"24.001"}));
    auto result = sync.readPeers(false);
    EXPECT_EQ(result.shardsRead, 1);
    // The projects of a folder without a meta file are taken, but there is no name to report for
    // it.
    EXPECT_TRUE(result.peers.isEmpty());

    put("P1.json", legacyBytes("P1", "Named Here", {"24.001"}));
    result = sync.readPeers(false);
    EXPECT_EQ(sortedPeers(result), QStringList{"Named Here"});
    // Names are kept under the path within the peers folder, here the single file's own name with
    // its extension.
    EXPECT_EQ(sync.peerNames().value(QStringLiteral("P1.json")), QStringLiteral("Named Here"));
}

TEST_F(ReadPeersTest, AMissingPeersFolderGivesAnEmptyResultAndEmptyCaches) {
    put("P1/meta.json", metaBytes("P1", "Studio Mac"));
    sync.readPeers(false);
    // Without names in the cache at this point, the empty caches below would prove nothing.
    ASSERT_FALSE(sync.peerNames().isEmpty());
    // The studio folder itself stays, so the share can still be reached. That nothing is published
    // there gives an empty result, not an error or a skipped file.
    QDir(studio + QStringLiteral("/.vok")).removeRecursively();
    const auto result = sync.readPeers(false);
    EXPECT_TRUE(result.peers.isEmpty());
    EXPECT_EQ(result.skipped, 0);
    EXPECT_TRUE(sync.seen().isEmpty());
    EXPECT_TRUE(sync.peerNames().isEmpty());
}

} // namespace
