/*
 * Covers the JSON records that machines exchange, and the static rules of SharedFolderSync that
 * decide their contents, order and file names. Decoding is lenient about a project's optional keys
 * but strict about the rest, and one bad project fails the whole file. Encoding is checked by
 * decoding its output and comparing with the original, which relies on the records' own equality;
 * that equality has its own test. The clock is fixed where a default depends on the current time.
 */
#include "SyncPassSupport.h"

#include "support/JsonRead.h"
#include "sync/CatalogShard.h"
#include "sync/LegacyCatalog.h"
#include "sync/PeerMeta.h"
#include "sync/SharedTasks.h"

#include <gtest/gtest.h>

using namespace vok;
using namespace vok::syncpasstest;

namespace {

TEST(SharedRecordsTest, AProjectWithOnlyNumberAndNameTakesTheDecodingDefaults) {
    // A project without an update time takes the current one, so the clock must stand still for
    // the comparison below to hold.
    const ScopedClock clock(kNow);
    const CatalogShard shard = CatalogShard::decode(
        R"({"version":1,"machineId":"M","shard":3,"extra":true,
            "projects":[{"number":"24.001","name":"Site"},
                        {"number":"24.002","name":"Print","isActive":null,"client":null}]})");
    ASSERT_EQ(shard.projects.size(), 2);
    EXPECT_EQ(shard.projects[0], SharedProject(QStringLiteral("24.001"), QStringLiteral("Site"),
                                               QString(), true, kNow, 0));
    // An explicit null counts as a missing key: the project is active and its client is empty,
    // rather than the file being refused.
    EXPECT_TRUE(shard.projects[1].isActive);
    EXPECT_TRUE(shard.projects[1].client.isEmpty());
}

TEST(SharedRecordsTest, AMissingKeyOrAnUnreadableDateMakesTheWholeFileUnreadable) {
    // In turn: a project without a name, a shard file without its shard, a date given as a number,
    // a version that is not a whole number, and an array where an object is expected.
    const char* broken[] = {
        R"({"version":1,"machineId":"M","shard":3,"projects":[{"number":"1"}]})",
        R"({"version":1,"machineId":"M","projects":[]})",
        R"({"version":1,"machineId":"M","shard":3,"projects":[{"number":"1","name":"n","updatedAt":5}]})",
        R"({"version":1.5,"machineId":"M","shard":3,"projects":[]})",
        R"([])",
    };
    for (const char* json : broken)
        EXPECT_THROW(CatalogShard::decode(json), DecodingError) << json;
    EXPECT_THROW(SharedTasks::decode(R"({"version":1,"machineId":"M"})"), DecodingError);
    EXPECT_THROW(LegacyCatalog::decode(R"({"version":1,"machineId":"M","machineName":"x",
                                           "projects":[]})"),
                 DecodingError);
    EXPECT_THROW(PeerMeta::decode(R"({"version":1,"machineId":"M","machineName":"x",
                                      "writtenAt":"2024-01-01T00:00:00Z","projectCount":1})"),
                 DecodingError);
}

TEST(SharedRecordsTest, RecordsSurviveARoundTrip) {
    // The slash and the letters beyond ASCII test the escaping, and the inactive state differs
    // from the decoding default, so losing it would show.
    SharedProject slash(QStringLiteral("24.015"), QStringLiteral("A/B"), QStringLiteral("Ünïcode"),
                        false, kNow, kNow - kDay);
    LegacyCatalog legacy{1, QStringLiteral("M"), QStringLiteral("Mac"), kNow, {slash}};
    EXPECT_EQ(LegacyCatalog::decode(legacy.encoded()), legacy);
    // 59 is the bucket that the number 24.015 falls in.
    CatalogShard shard{1, QStringLiteral("M"), 59, {slash}};
    EXPECT_EQ(CatalogShard::decode(shard.encoded()), shard);
    SharedTasks tasks{1, QStringLiteral("M"), TaskList(true, {QStringLiteral("Design")}, kNow)};
    EXPECT_EQ(SharedTasks::decode(tasks.encoded()), tasks);
    EXPECT_TRUE(tasks.encoded().contains("\"updatedAt\" : \"2024-06-01T00:00:00Z\""));
    // The distant past of a list never set survives the studio's date form.
    SharedTasks unset{1, QStringLiteral("M"), TaskList()};
    EXPECT_FALSE(SharedTasks::decode(unset.encoded()).list.hasBeenSet());
}

// An é as one code point equals an e followed by a combining accent, though a plain QString
// comparison would tell them apart. The other fields still count.
TEST(SharedRecordsTest, ProjectsCompareByCanonicalEquivalence) {
    SharedProject composed(QStringLiteral("1"), QStringLiteral("Caf\u00e9"), QString(), true, 1, 0);
    SharedProject decomposed = composed;
    decomposed.name = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(composed, decomposed);
    decomposed.updatedAt = 1.5;
    EXPECT_NE(composed, decomposed);
}

// The empty number gives the low six bits of the hash's starting value, 0x25 = 37. For "A", 0x25 ^
// 0x41 = 100, times the prime's low byte 0xB3 is 17900, and modulo 64 that is 44.
TEST(SharedRecordsTest, BucketsFollowFnv1aOfTheNumberAsStored) {
    const struct {
        const char* number;
        int bucket;
    } cases[] = {{"", 37}, {"A", 44}, {"24.015", 59}};
    for (const auto& c : cases)
        EXPECT_EQ(SharedFolderSync::shardIndex(QString::fromUtf8(c.number)), c.bucket) << c.number;
    // File names carry the bucket as two lower-case hex digits, padded with a zero, so 10 becomes
    // 0a and the last bucket, 63, becomes 3f.
    EXPECT_EQ(SharedFolderSync::shardFileName(10), QStringLiteral("shard-0a.json"));
    EXPECT_EQ(SharedFolderSync::shardFileName(63), QStringLiteral("shard-3f.json"));
    EXPECT_EQ(SharedFolderSync::shardFileName(0), QStringLiteral("shard-00.json"));
}

TEST(SharedRecordsTest, SortingByNumberUsesCodePointsAndKeepsTies) {
    QList<SharedProject> projects;
    // Each name is the project's position in the input, which makes the order of the two projects
    // numbered B visible after sorting.
    for (const QString& number :
         {QStringLiteral("b"), QStringLiteral("\U0001F600"), QStringLiteral("\uFF21"),
          QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("B")})
        projects << SharedProject(number, QString::number(projects.size()), QString(), true, 0, 0);
    SharedFolderSync::sortByNumber(projects);
    QStringList order;
    for (const SharedProject& p : projects)
        order << p.number + u':' + p.name;
    // U+1F600 comes after U+FF21 by code point, but its first UTF-16 unit, 0xD83D, is smaller than
    // 0xFF21, so comparing units would swap the last two. B:3 before B:5 shows that the sort is
    // stable.
    EXPECT_EQ(order, (QStringList{"B:3", "B:5", "a:4", "b:0", "\uFF21:2", "\U0001F600:1"}));
}

// Being active outweighs age, so 400 days without a change is no bar. For an archived project 89
// days is recent enough and 90 is not. The number's prefix is matched by case, which lets
// "local:1" through.
TEST(SharedRecordsTest, WorthSharingKeepsNumberedProjectsActiveOrRecentlyChanged) {
    const QList<Project> all{
        project({.serial = "24.001",
                 .name = "active",
                 .isActive = true,
                 .updatedAt = kNow - 400 * kDay,
                 .createdAt = 0}),
        project({.serial = "24.002",
                 .name = "archived 89 days",
                 .isActive = false,
                 .updatedAt = kNow - 89 * kDay,
                 .createdAt = 0}),
        project({.serial = "24.003",
                 .name = "archived 90 days",
                 .isActive = false,
                 .updatedAt = kNow - 90 * kDay,
                 .createdAt = 0}),
        project({.serial = "", .name = "no number"}),
        project({.serial = "INT:x", .name = "internal"}),
        project({.serial = "LOCAL:1234", .name = "waiting"}),
        project({.serial = "local:1", .name = "lower-case prefix"}),
    };
    QStringList kept;
    for (const Project& p : SharedFolderSync::worthSharing(all, kNow))
        kept << p.name;
    EXPECT_EQ(kept, (QStringList{"active", "archived 89 days", "lower-case prefix"}));
}

TEST(SharedRecordsTest, PathsFollowTheStudioLayout) {
    const auto store = std::make_shared<EntryStore>(QStringLiteral(":memory:"));
    SharedFolderSync sync(store, QStringLiteral("/tmp/S"), QStringLiteral("ID"),
                          QStringLiteral("Mac"));
    EXPECT_EQ(SharedFolderSync::container(QStringLiteral("/tmp/S")), QStringLiteral("/tmp/S/.vok"));
    EXPECT_EQ(sync.ownDirectory(), QStringLiteral("/tmp/S/.vok/peers/ID"));
    // The legacy file sits beside the machine's own folder, not in it, and shares its name apart
    // from the extension.
    EXPECT_EQ(sync.ownLegacyFile(), QStringLiteral("/tmp/S/.vok/peers/ID.json"));
    // No sync pass has run on this object, so it has seen nothing and has no published tasks to
    // report.
    EXPECT_TRUE(sync.seen().isEmpty());
    EXPECT_FALSE(sync.publishedTasks().has_value());
}

} // namespace
