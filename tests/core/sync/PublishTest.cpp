/*
 * Tests what a sync pass writes to the computer's own place on the share: a shard file for each
 * bucket with projects, meta.json, tasks.json and the older single file. The tests change the
 * store of one Computer, run sync, and then look at the files, the summary counts and the sync's
 * own record of what it published. An unchanged inode means that a file was left alone, a new one
 * that it was replaced. Shards come before the meta and the single file, so a shard that fails
 * keeps those two from being written.
 */
#include "SyncPassSupport.h"

#include "support/Parallel.h"
#include "sync/CatalogShard.h"
#include "sync/LegacyCatalog.h"
#include "sync/PeerMeta.h"
#include "sync/SharedTasks.h"
#include "sync/StudioFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vok;
using namespace vok::syncpasstest;

namespace {

// The id is also the name of the database file in temp, which the last test opens through a second
// connection.
const QString kId = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");

// A file replaced by a new one gets another inode even when its bytes are the same, which a
// comparison of content would miss. lstat looks at the path itself and not at the target of a
// link, and info starts zeroed, so a failed call does not return leftover memory.
ino_t inode(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_ino;
}

class PublishTest : public testing::Test {
protected:
    ScopedClock clock{kNow};
    QTemporaryDir temp;
    QString studio = temp.path() + QStringLiteral("/Studio");
    // Null until SetUp has run; own goes through it as well.
    std::unique_ptr<Computer> mac;

    void SetUp() override {
        QDir().mkpath(studio);
        mac = std::make_unique<Computer>(temp.path(), studio, kId, QStringLiteral("Anna's Mac"));
    }
    QString own(const QString& name) const { return mac->folder() + u'/' + name; }
};

TEST_F(PublishTest, AShardFileHoldsItsBucketsProjectsSortedWithSlashesEscaped) {
    // "A" and "A/B"... fall in various buckets; pick numbers of one bucket by search.
    QStringList sameBucket;
    for (int i = 0; sameBucket.size() < 3; ++i) {
        const QString number = QStringLiteral("N%1").arg(i);
        if (SharedFolderSync::shardIndex(number) == 10)
            sameBucket << number;
    }
    // Added as third, first, second, so the sorted order in the file cannot come from the order of
    // adding.
    for (const QString& number : {sameBucket[2], sameBucket[0], sameBucket[1]})
        mac->store->addManualProject(project({.serial = number,
                                              .name = QStringLiteral("A/B ") + number,
                                              .updatedAt = kNow - 0.75,
                                              .createdAt = kNow - 5 * kDay}));
    mac->sync->sync(false);

    // File names carry the bucket as two hexadecimal digits: bucket 10 is 0a.
    const QByteArray bytes = readFile(own(QStringLiteral("shard-0a.json")));
    const CatalogShard shard = CatalogShard::decode(bytes);
    EXPECT_EQ(shard.shard, 10);
    EXPECT_EQ(shard.machineId, kId);
    ASSERT_EQ(shard.projects.size(), 3);
    QStringList order;
    for (const SharedProject& p : shard.projects)
        order << p.number;
    QStringList sorted = sameBucket;
    sorted.sort();
    EXPECT_EQ(order, sorted);
    EXPECT_EQ(shard.projects[0].name, QStringLiteral("A/B ") + sorted[0]);
    // Checked on the raw bytes, because the decoded name is the same whether or not the slash was
    // escaped.
    EXPECT_TRUE(bytes.contains("\"name\" : \"A\\/B "));
    // Whole seconds in the file: the copy read back differs from the store by the fraction.
    EXPECT_EQ(shard.projects[0].updatedAt, kNow - 1);
    // The keys are expected in alphabetical order. indexOf finds the first occurrence of a key, so
    // the check is about the first project in the file.
    const qsizetype client = bytes.indexOf("\"client\""), created = bytes.indexOf("\"createdAt\""),
                    active = bytes.indexOf("\"isActive\""), name = bytes.indexOf("\"name\""),
                    number = bytes.indexOf("\"number\""), updated = bytes.indexOf("\"updatedAt\"");
    EXPECT_TRUE(client < created && created < active && active < name && name < number &&
                number < updated);
}

TEST_F(PublishTest, OnlyWhatChangedIsWrittenAgain) {
    // "A" falls in bucket 44, which is shard-2c.json, and "24.015" in bucket 59, which is
    // shard-3b.json. Two projects thus give two files, and one can change without the other.
    mac->store->addManualProject(
        project({.serial = QStringLiteral("A"), .name = QStringLiteral("Alpha")}));
    mac->store->addManualProject(
        project({.serial = QStringLiteral("24.015"), .name = QStringLiteral("Beta")}));
    mac->store->saveTaskList(TaskList(true, {QStringLiteral("Design")}, kNow - 50));
    EXPECT_EQ(mac->sync->sync(false).shardsWritten, 2);
    EXPECT_EQ(mac->sync->sync(false).shardsWritten, 0);

    const QString meta = own(QStringLiteral("meta.json")),
                  tasks = own(QStringLiteral("tasks.json"));
    const QString legacy = mac->sync->ownLegacyFile();
    const ino_t metaBefore = inode(meta), tasksBefore = inode(tasks), legacyBefore = inode(legacy);
    const ino_t untouched = inode(own(QStringLiteral("shard-3b.json")));

    // A shard removed on the share comes back, and with it the meta and older single file.
    QFile::remove(own(QStringLiteral("shard-2c.json")));
    EXPECT_EQ(mac->sync->sync(false).shardsWritten, 1);
    EXPECT_TRUE(exists(own(QStringLiteral("shard-2c.json"))));
    EXPECT_EQ(inode(own(QStringLiteral("shard-3b.json"))), untouched);
    EXPECT_NE(inode(meta), metaBefore);
    EXPECT_NE(inode(legacy), legacyBefore);
    // The task list has not changed, and a rewritten shard alone is no reason to write tasks.json
    // again.
    EXPECT_EQ(inode(tasks), tasksBefore);

    // A change of a fraction of a second is a change; the other bucket stays.
    mac->store->addManualProject(project({.serial = QStringLiteral("A"),
                                          .name = QStringLiteral("Alpha"),
                                          .updatedAt = kNow - 10 * kDay + 0.25,
                                          .createdAt = kNow - 100 * kDay}));
    // The file holds whole seconds, where the added quarter of a second is lost. The pass
    // therefore has to compare with the exact values it published last, not with what the file
    // says.
    EXPECT_EQ(mac->sync->sync(false).shardsWritten, 1);
    EXPECT_EQ(inode(own(QStringLiteral("shard-3b.json"))), untouched);

    // Forced: every bucket with projects, meta, older single file and tasks.
    const ino_t tasksNow = inode(tasks);
    // The count covers the two shard files only, not the meta, the single file or the tasks
    // written with them.
    EXPECT_EQ(mac->sync->sync(true).shardsWritten, 2);
    EXPECT_NE(inode(tasks), tasksNow);
    EXPECT_NE(inode(own(QStringLiteral("shard-3b.json"))), untouched);
}

TEST_F(PublishTest, AShardThatCannotBeWrittenFailsThePassAndTheOthersStayWritten) {
    mac->store->addManualProject(
        project({.serial = QStringLiteral("A"), .name = QStringLiteral("Alpha")}));
    mac->store->addManualProject(
        project({.serial = QStringLiteral("24.015"), .name = QStringLiteral("Beta")}));
    // A folder with something in it where bucket 44's file belongs cannot be replaced.
    writeFile(own(QStringLiteral("shard-2c.json/inner")), "x");
    // The failure of bucket 44 does not stop bucket 59, which is written and recorded as
    // published. Bucket 44 stays out of the record, so the next pass still has it to do.
    EXPECT_THROW(mac->sync->sync(false), FileError);
    EXPECT_TRUE(exists(own(QStringLiteral("shard-3b.json"))));
    EXPECT_EQ(mac->sync->publishedShards().keys(), QList<int>{59});
    EXPECT_FALSE(exists(own(QStringLiteral("meta.json"))));
    EXPECT_FALSE(exists(mac->sync->ownLegacyFile()));
    // A failed replacement must not leave its temporary file on the share.
    EXPECT_TRUE(entries(mac->folder()).filter(QStringLiteral(".tmp")).isEmpty());

    QDir(own(QStringLiteral("shard-2c.json"))).removeRecursively();
    // Only the bucket that failed is written now, and with that write the meta file follows.
    EXPECT_EQ(mac->sync->sync(false).shardsWritten, 1);
    EXPECT_TRUE(exists(own(QStringLiteral("meta.json"))));
}

TEST_F(PublishTest, EveryShardIsWrittenWhenWriterThreadsCannotStart) {
    // The numbers run from 24.000 to 24.039 and spread over more than twenty buckets, which gives
    // several writers something to do.
    for (int i = 0; i < 40; ++i)
        mac->store->addManualProject(
            project({.serial = QStringLiteral("24.%1").arg(i, 3, 10, QLatin1Char('0')),
                     .name = QStringLiteral("P")}));
    {
        // One writer starts, the next start fails: the pass neither aborts nor drops a shard.
        const Parallel::FailingStarts failing(1);
        const auto summary = mac->sync->sync(false);
        // More than one try means that a second start was asked for and refused; otherwise the
        // test would say nothing about the failure.
        EXPECT_GT(failing.tried(), 1U);
        EXPECT_EQ(summary.shardsWritten, mac->sync->publishedShards().size());
        EXPECT_GT(summary.shardsWritten, 20);
    }
    for (const int shard : mac->sync->publishedShards().keys())
        EXPECT_TRUE(exists(own(SharedFolderSync::shardFileName(shard)))) << shard;
}

TEST_F(PublishTest, ArchivedProjectsLeaveTheShareNinetyDaysAfterTheirLastChange) {
    // The limit is exact: 89 days after the last change the project is still shared, at 90 days it
    // is not. Its age since creation, 200 days in both cases, plays no part.
    mac->store->addManualProject(project({.serial = QStringLiteral("A"),
                                          .name = QStringLiteral("Alpha"),
                                          .isActive = false,
                                          .updatedAt = kNow - 89 * kDay,
                                          .createdAt = kNow - 200 * kDay}));
    SharedFolderSync::Summary summary = mac->sync->sync(false);
    EXPECT_EQ(summary.projectsShared, 1);
    EXPECT_TRUE(exists(own(QStringLiteral("shard-2c.json"))));

    mac->store->addManualProject(project({.serial = QStringLiteral("A"),
                                          .name = QStringLiteral("Alpha"),
                                          .isActive = false,
                                          .updatedAt = kNow - 90 * kDay,
                                          .createdAt = kNow - 200 * kDay}));
    summary = mac->sync->sync(false);
    EXPECT_EQ(summary.projectsShared, 0);
    // Taking away the file of an emptied bucket does not count as a write, though the file and its
    // entry in the record are both gone.
    EXPECT_EQ(summary.shardsWritten, 0);
    EXPECT_FALSE(exists(own(QStringLiteral("shard-2c.json"))));
    EXPECT_TRUE(mac->sync->publishedShards().isEmpty());
    // The older single file is not rewritten without a written shard: it still lists Alpha
    // until a forced pass.
    EXPECT_EQ(LegacyCatalog::decode(readFile(mac->sync->ownLegacyFile())).projects.size(), 1);
    // A forced pass writes the single file and the meta even with no project left to share, which
    // brings both down to zero.
    mac->sync->sync(true);
    EXPECT_TRUE(LegacyCatalog::decode(readFile(mac->sync->ownLegacyFile())).projects.isEmpty());
    EXPECT_EQ(PeerMeta::decode(readFile(own(QStringLiteral("meta.json")))).projectCount, 0);
}

TEST_F(PublishTest, ATaskListNeverSetIsNotPublishedEvenWhenForced) {
    mac->sync->sync(true);
    EXPECT_FALSE(exists(own(QStringLiteral("tasks.json"))));
    EXPECT_FALSE(mac->sync->publishedTasks().has_value());

    // The half second shows the rounding: kNow - 50.5 is published as kNow - 51, down to the whole
    // second. publishedTasks keeps the fraction and equals the list as it was saved.
    const TaskList list(true, {QStringLiteral("Design")}, kNow - 50.5);
    mac->store->saveTaskList(list);
    mac->sync->sync(false);
    const SharedTasks written = SharedTasks::decode(readFile(own(QStringLiteral("tasks.json"))));
    EXPECT_EQ(written.machineId, kId);
    EXPECT_EQ(written.list.tasks(), QStringList{"Design"});
    EXPECT_EQ(written.list.updatedAt(), kNow - 51);
    EXPECT_EQ(mac->sync->publishedTasks(), list);
}

TEST_F(PublishTest, ProjectsNotWorthSharingStayOnThisComputer) {
    // Prefixes are matched with their case: "INT:1" and "LOCAL:ABC" stay here, while "int:2" goes
    // out like an ordinary number, which makes two of four.
    for (const char* number : {"INT:1", "LOCAL:ABC", "int:2", "24.020"})
        mac->store->addManualProject(
            project({.serial = QString::fromUtf8(number), .name = QStringLiteral("P")}));
    const SharedFolderSync::Summary summary = mac->sync->sync(false);
    EXPECT_EQ(summary.projectsShared, 2);
    QStringList published;
    for (const SharedProject& p :
         LegacyCatalog::decode(readFile(mac->sync->ownLegacyFile())).projects)
        published << p.number;
    // "int:2" was added before "24.020", so the file does not follow the order of adding.
    EXPECT_EQ(published, (QStringList{"24.020", "int:2"}));
}

} // namespace

TEST_F(PublishTest, AQuietPassStillSeesChangesMadeElsewhereAndTheTimePassing) {
    // The clock function captures this variable by reference, so assigning to it moves the time
    // for the next pass.
    Instant now = kNow;
    Clock::set([&] { return now; });
    // Alpha, archived, leaves the share after 90 days; it is alone in its bucket.
    mac->store->addManualProject(project({.serial = QStringLiteral("A"),
                                          .name = QStringLiteral("Alpha"),
                                          .isActive = false,
                                          .updatedAt = kNow - 89.5 * kDay,
                                          .createdAt = kNow - 200 * kDay}));
    mac->store->addManualProject(
        project({.serial = QStringLiteral("24.015"), .name = QStringLiteral("Beta")}));
    EXPECT_EQ(mac->sync->sync(false).projectsShared, 2);
    // With nothing left to write after this pass, the later ones have to notice each change by
    // themselves.
    EXPECT_EQ(mac->sync->sync(false).shardsWritten, 0);

    // A project added through another connection to the same books.
    {
        // This opens the same database file as the Computer does, so the new project does not pass
        // through mac->store. The block closes the connection again before the next pass.
        EntryStore other(temp.path() + u'/' + kId + QStringLiteral(".sqlite3"));
        other.addManualProject(
            project({.serial = QStringLiteral("N3"), .name = QStringLiteral("Gamma")}));
    }
    SharedFolderSync::Summary summary = mac->sync->sync(false);
    EXPECT_EQ(summary.projectsShared, 3);
    EXPECT_EQ(summary.shardsWritten, 1);

    // A day later Alpha's ninety days are over, though nothing in the books changed.
    now = kNow + kDay;
    // Alpha's last change is now 89.5 + 1 = 90.5 days old. Being alone in its bucket, it takes the
    // shard file with it.
    summary = mac->sync->sync(false);
    EXPECT_EQ(summary.projectsShared, 2);
    EXPECT_FALSE(exists(own(QStringLiteral("shard-2c.json"))));

    // A clock set back brings it in again.
    now = kNow;
    summary = mac->sync->sync(false);
    EXPECT_EQ(summary.projectsShared, 3);
    // Alpha is back at 89.5 days, and since its file was removed, the shard has to be written
    // anew.
    EXPECT_EQ(summary.shardsWritten, 1);
    EXPECT_TRUE(exists(own(QStringLiteral("shard-2c.json"))));
}
