/*
 * Exercises what a machine publishes to a shared studio folder: which projects are shared, which
 * shard a number falls in, and how files land on disk. The write tests run in a temporary folder
 * and look at both the target's bytes and the folder's full listing, so a leftover file fails them
 * as surely as wrong contents. The meta tests go one level up, from SharedFolderSync through the
 * written JSON and back through PeerMeta::decode, with the clock fixed so that the bytes can be
 * compared exactly.
 */
#include "common/Records.h"
#include "common/StudioTestSupport.h"

#include "store/EntryStore.h"
#include "support/JsonRead.h"
#include "sync/PeerMeta.h"
#include "sync/SharedFolderSync.h"
#include "sync/StudioFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vok;
using namespace vok::studiotest;

namespace {

// Hidden and system entries are listed too, so that a temporary file with a leading dot or a
// dangling link can't go unnoticed. Sorting makes the result independent of the order the file
// system gives.
QStringList entriesOf(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

// The shard is the 64-bit hash modulo 64, so only the low bits matter. For "é" the bytes are C3
// A9: 0x25 ^ 0xC3 = 230, times 0xB3 leaves 0xD2 in the low byte; 0xD2 ^ 0xA9 = 123, times 0xB3 is
// 22017, and modulo 64 that is 1. Hashing the single Latin-1 byte would give 36. The leading space
// in " 2025-014" counts, as numbers aren't trimmed.
TEST(SharedFolderSync, ShardIndexIsFnv1aOfTheUtf8Bytes) {
    const struct {
        const char16_t* number;
        int shard;
    } cases[] = {{u"", 37},         {u"a", 12},         {u"abc", 11},
                 {u"2025-014", 22}, {u" 2025-014", 24}, {u"\u00E9", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(SharedFolderSync::shardIndex(QString::fromUtf16(c.number)), c.shard);
}

// An active project is shared however old it is; a closed one only while its last update is less
// than 90 days ago. Exactly 90 days is out and one second less is in. The prefixes INT: and LOCAL:
// keep a project out only in upper case, and the result keeps the order of the input.
TEST(SharedFolderSync, PublishesNumberedProjectsThatAreActiveOrRecentlyClosed) {
    const Instant now = 1.75e9;
    const double day = 86400;
    const QList<Project> projects{
        test::project({.serial = "2025-001", .isActive = true, .updatedAt = now - 900 * day}),
        test::project({.serial = "INT:admin", .isActive = true, .updatedAt = now}),
        test::project({.serial = "", .isActive = true, .updatedAt = now}),
        test::project({.serial = "LOCAL:1234", .isActive = true, .updatedAt = now}),
        test::project({.serial = "int:admin", .isActive = true, .updatedAt = now}),
        test::project({.serial = "local:5", .isActive = true, .updatedAt = now}),
        test::project({.serial = "2025-002", .isActive = false, .updatedAt = now - 89 * day}),
        test::project({.serial = "2025-003", .isActive = false, .updatedAt = now - 90 * day}),
        test::project({.serial = "2025-004", .isActive = false, .updatedAt = now - 90 * day + 1}),
    };
    QStringList shared;
    for (const Project& p : SharedFolderSync::worthSharing(projects, now))
        shared << p.serial;
    EXPECT_EQ(shared, (QStringList{"2025-001", "int:admin", "local:5", "2025-002", "2025-004"}));
}

TEST(SharedFolderSync, RecordsCompareFieldByField) {
    SharedFolderSync::Summary a;
    a.peerNames = QStringList{"Ann", "Bob"};
    SharedFolderSync::Summary b = a;
    EXPECT_EQ(a, b);
    b.peerNames = QStringList{"Bob", "Ann"};
    EXPECT_NE(a, b);
    // Two stamps without a time are equal when their other field is, but a missing time never
    // equals a known one, even beside the same 10.
    EXPECT_EQ((SharedFolderSync::FileStamp{std::nullopt, 10}),
              (SharedFolderSync::FileStamp{std::nullopt, 10}));
    EXPECT_NE((SharedFolderSync::FileStamp{1.0, 10}),
              (SharedFolderSync::FileStamp{std::nullopt, 10}));
}

// Each test gets a fresh folder that is removed with the fixture. The members must stay in this
// order, since each path is built from the one declared before it.
class AtomicWriteTest : public testing::Test {
protected:
    QTemporaryDir temp;
    QString folder = temp.path() + QStringLiteral("/peers/M1");
    QString target = folder + QStringLiteral("/meta.json");

    // The write does not make missing parent folders, so the target's folder has to exist first.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder)); }
};

TEST_F(AtomicWriteTest, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    StudioFiles::write("first", target);
    EXPECT_EQ(readFile(target), QByteArray("first"));
    StudioFiles::write("second", target);
    EXPECT_EQ(readFile(target), QByteArray("second"));
    EXPECT_EQ(entriesOf(folder), QStringList{"meta.json"});
}

// The link itself is what gets replaced: afterwards the target is a regular file, and the file it
// pointed to still holds its old bytes.
TEST_F(AtomicWriteTest, ReplacesALinkRatherThanWritingThroughIt) {
    const QString outside = temp.path() + QStringLiteral("/outside.txt");
    writeFile(outside, "mine");
    ASSERT_TRUE(QFile::link(outside, target));
    StudioFiles::write("record", target);
    EXPECT_EQ(StudioFiles::type(target), StudioFiles::Type::regular);
    EXPECT_EQ(readFile(target), QByteArray("record"));
    EXPECT_EQ(readFile(outside), QByteArray("mine"));
}

// A link in place of the parent folder is refused, unlike a link in place of the target, because
// following it would put the file outside the studio. A parent that doesn't exist fails as well
// and is not created.
TEST_F(AtomicWriteTest, NeverWritesThroughALinkedFolder) {
    const QString outside = temp.path() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, temp.path() + QStringLiteral("/peers/M2")));
    EXPECT_THROW(StudioFiles::write("x", temp.path() + QStringLiteral("/peers/M2/meta.json")),
                 FileError);
    EXPECT_TRUE(entriesOf(outside).isEmpty());
    EXPECT_THROW(StudioFiles::write("x", temp.path() + QStringLiteral("/missing/meta.json")),
                 FileError);
    EXPECT_FALSE(QFile::exists(temp.path() + QStringLiteral("/missing")));
}

TEST_F(AtomicWriteTest, FallsBackToRemovingWhatCannotBeReplaced) {
    // A rename cannot replace a folder; an empty one makes room, a full one stays.
    QDir().mkpath(target);
    StudioFiles::write("record", target);
    EXPECT_EQ(readFile(target), QByteArray("record"));
    EXPECT_EQ(entriesOf(folder), QStringList{"meta.json"});

    const QString full = folder + QStringLiteral("/tasks.json");
    writeFile(full + QStringLiteral("/keep.txt"), "keep");
    try {
        StudioFiles::write("tasks", full);
        FAIL() << "a folder with contents must not be replaced";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Could not replace ")));
    }
    EXPECT_EQ(readFile(full + QStringLiteral("/keep.txt")), QByteArray("keep"));
    // The failed write has to clear up its temporary file too, so only the two targets may be
    // listed.
    EXPECT_EQ(entriesOf(folder), (QStringList{"meta.json", "tasks.json"}));
}

TEST_F(AtomicWriteTest, MetaIsWrittenOnceUnlessForced) {
    const std::shared_ptr<EntryStore> store = EntryStore::inMemory();
    const QString studio = temp.path() + QStringLiteral("/Studio");
    const QString own = studio + QStringLiteral("/.vok/peers/M1");
    QDir().mkpath(own);
    {
        // The inner scope ends this clock before the later one starts. 1736152200 is 2025-01-06
        // 08:30:00 UTC, the time expected in the file below.
        const ScopedClock clock(1736152200);
        SharedFolderSync sync(store, studio, QStringLiteral("M1"), QStringLiteral("Sam/Mac"));
        EXPECT_EQ(sync.ownDirectory(), own);
        sync.writeMetaIfNeeded(12, false);
    }
    const QByteArray written = readFile(own + QStringLiteral("/meta.json"));
    // The exact bytes matter here: sorted keys, a space on both sides of the colon, an escaped
    // slash and no line break at the end.
    EXPECT_EQ(written,
              QByteArray("{\n  \"machineId\" : \"M1\",\n  \"machineName\" : \"Sam\\/Mac\",\n"
                         "  \"projectCount\" : 12,\n  \"shardCount\" : 64,\n"
                         "  \"version\" : 1,\n  \"writtenAt\" : \"2025-01-06T08:30:00Z\"\n}"));
    EXPECT_EQ(PeerMeta::decode(written), (PeerMeta{1, "M1", "Sam/Mac", 1736152200, 12, 64}));

    const ScopedClock later(1736160000);
    SharedFolderSync renamed(store, studio, QStringLiteral("M1"), QStringLiteral("Samuel"));
    renamed.writeMetaIfNeeded(20, false);
    // Without force an existing file is enough to skip the write, even though the name, the count
    // and the clock have all changed.
    EXPECT_EQ(readFile(own + QStringLiteral("/meta.json")), written);
    renamed.writeMetaIfNeeded(20, true);
    const PeerMeta forced = PeerMeta::decode(readFile(own + QStringLiteral("/meta.json")));
    EXPECT_EQ(forced.machineName, QStringLiteral("Samuel"));
    EXPECT_EQ(forced.projectCount, 20);
    EXPECT_EQ(forced.writtenAt, 1736160000);
    EXPECT_EQ(entriesOf(own), QStringList{"meta.json"});
}

// A missing version gets no default, and a date given as a number of seconds is refused: it has to
// be text.
TEST(PeerMeta, AllSixKeysAreRequired) {
    const QByteArray complete = R"({"machineId":"M","machineName":"N","projectCount":1,
        "shardCount":64,"version":1,"writtenAt":"2025-01-06T08:30:00Z"})";
    EXPECT_EQ(PeerMeta::decode(complete).machineName, QStringLiteral("N"));
    EXPECT_THROW(PeerMeta::decode(R"({"machineId":"M","machineName":"N","projectCount":1,
        "shardCount":64,"writtenAt":"2025-01-06T08:30:00Z"})"),
                 DecodingError);
    EXPECT_THROW(PeerMeta::decode(R"({"machineId":"M","machineName":"N","projectCount":1,
        "shardCount":64,"version":1,"writtenAt":1736152200})"),
                 DecodingError);
}
