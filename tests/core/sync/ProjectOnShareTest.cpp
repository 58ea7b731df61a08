/*
 * Tests SharedFolderSync::projectOnShare, which looks up one project number in what computers
 * published below .vok/peers. The helpers shard and legacy write the two published forms straight
 * into that folder, and found turns the answer into a name to compare. The cases cover how a typed
 * number is matched, what is passed over, links, and which of several hits is returned.
 */
#include "SyncPassSupport.h"

#include "sync/CatalogShard.h"
#include "sync/LegacyCatalog.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace vok;
using namespace vok::syncpasstest;

namespace {

const QString kOwn = QStringLiteral("OWN-ID");

class ProjectOnShareTest : public testing::Test {
protected:
    ScopedClock clock{kNow};
    // Members are initialised in this order, and it matters: studio needs the path of temp, peers
    // needs studio, and sync needs both the store and studio.
    QTemporaryDir temp;
    QString studio = temp.path() + QStringLiteral("/Studio");
    QString peers = studio + QStringLiteral("/.vok/peers");
    std::shared_ptr<EntryStore> store = std::make_shared<EntryStore>(QStringLiteral(":memory:"));
    SharedFolderSync sync{store, studio, kOwn, QStringLiteral("Own Mac")};

    void SetUp() override { QDir().mkpath(peers); }

    // Puts the project in the shard file of its own bucket in the peer's folder.
    void shard(const QString& peer, const QString& number, const QString& name,
               long long version = 1, const QString& fileName = {}) {
        // The number goes to shardIndex untouched, blanks included, so a test can put a project in
        // a bucket where a lookup by the trimmed number does not go.
        const int bucket = SharedFolderSync::shardIndex(number);
        CatalogShard record{
            version, peer, bucket, {SharedProject(project({.serial = number, .name = name}))}};
        writeFile(peers + u'/' + peer + u'/' +
                      (fileName.isEmpty() ? SharedFolderSync::shardFileName(bucket) : fileName),
                  record.encoded());
    }
    void legacy(const QString& fileName, const QString& number, const QString& name,
                long long version = 1) {
        LegacyCatalog record{version,
                             fileName,
                             QStringLiteral("Mac"),
                             kNow,
                             {SharedProject(project({.serial = number, .name = name}))}};
        writeFile(peers + u'/' + fileName, record.encoded());
    }
    // No project in these tests is named "(absent)", so a hit and a miss can be checked with the
    // same comparison.
    QString found(const QString& number) {
        const std::optional<Project> p = sync.projectOnShare(number);
        return p ? p->name : QStringLiteral("(absent)");
    }
};

TEST_F(ProjectOnShareTest, FindsANumberByItsTrimmedUpperCaseKey) {
    shard(QStringLiteral("P1"), QStringLiteral("AB-1"), QStringLiteral("Upper"));
    // Both typed forms, "ab-1" and "  AB-1\n", become "AB-1" and so lead to the bucket of the
    // stored project.
    EXPECT_EQ(found(QStringLiteral("ab-1")), QStringLiteral("Upper"));
    EXPECT_EQ(found(QStringLiteral("  AB-1\n")), QStringLiteral("Upper"));
    EXPECT_EQ(found(QStringLiteral("AB-2")), QStringLiteral("(absent)"));
    const std::optional<Project> p = sync.projectOnShare(QStringLiteral("AB-1"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->serial, QStringLiteral("AB-1"));
    EXPECT_EQ(p->clientName, QStringLiteral("Acme"));
}

TEST_F(ProjectOnShareTest, ABlankNumberIsAbsentEvenWhenTheFolderIsGoneAndAGoneFolderFails) {
    SharedFolderSync gone(store, temp.path() + QStringLiteral("/Gone"), kOwn, QStringLiteral("M"));
    // A blank number is answered before the folder is looked at: on the same missing folder " \t"
    // gives no value, while "24.001" throws.
    EXPECT_FALSE(gone.projectOnShare(QStringLiteral(" \t")).has_value());
    // Caught by hand because the text of the error is compared too, path included.
    try {
        gone.projectOnShare(QStringLiteral("24.001"));
        ADD_FAILURE() << "no error";
    } catch (const SharedFolderSync::SyncError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("Cannot reach the shared folder at ") +
                                           temp.path() +
                                           QStringLiteral("/Gone. Is the NAS mounted?"));
    }
}

TEST_F(ProjectOnShareTest, AStoredNumberWithABlankIsFoundOnlyInOlderSingleFiles) {
    shard(QStringLiteral("P1"), QStringLiteral(" 24.015"), QStringLiteral("In a shard"));
    // The lookup goes to the bucket of "24.015", but the project lies in that of " 24.015". A
    // single file has no buckets, and there the stored number matches despite its blank.
    EXPECT_EQ(found(QStringLiteral("24.015")), QStringLiteral("(absent)"));
    legacy(QStringLiteral("P2.json"), QStringLiteral(" 24.015"),
           QStringLiteral("In a single file"));
    EXPECT_EQ(found(QStringLiteral("24.015")), QStringLiteral("In a single file"));
}

TEST_F(ProjectOnShareTest, ANumberInAnotherCanonicalFormMatchesTheTypedOne) {
    // Published decomposed ("E" and a combining acute), typed composed: the same text. The
    // two forms fall in different buckets, so the older single file is where it turns up.
    legacy(QStringLiteral("P2.json"), QStringLiteral("E\u0301-1"), QStringLiteral("Decomposed"));
    // The typed letter is also in lower case, so the match needs upper-casing as well as canonical
    // equivalence.
    EXPECT_EQ(found(QStringLiteral("\u00E9-1")), QStringLiteral("Decomposed"));
}

TEST_F(ProjectOnShareTest, SkipsWhatItMustNotSearch) {
    shard(QStringLiteral("P1"), QStringLiteral("LOCAL:X"), QStringLiteral("placeholder"));
    // Found, unlike the LOCAL: number stored the same way: of these two prefixes only the
    // placeholder's is left out of the search.
    shard(QStringLiteral("P1"), QStringLiteral("INT:7"), QStringLiteral("internal"));
    shard(QStringLiteral("P1"), QStringLiteral("N-2"), QStringLiteral("newer shard"), 2);
    // Version 2 again, but here the project is found: a newer version rules out a shard, not an
    // older single file.
    legacy(QStringLiteral("P2.json"), QStringLiteral("N-3"), QStringLiteral("newer single file"),
           2);
    legacy(kOwn + QStringLiteral(".json"), QStringLiteral("N-4"),
           QStringLiteral("own single file"));
    // The own id is passed over as a single file yet searched as a folder, hence N-4 is absent and
    // N-5 is found.
    shard(kOwn, QStringLiteral("N-5"), QStringLiteral("own folder"));
    legacy(QStringLiteral(".hidden.json"), QStringLiteral("N-6"), QStringLiteral("hidden"));
    legacy(QStringLiteral("P3.JSON"), QStringLiteral("N-7"), QStringLiteral("capitals"));
    const QString outside = temp.path() + QStringLiteral("/outside");
    // The file carries the name of N-8's bucket, so it is the one a lookup would open if the link
    // P4 were followed.
    writeFile(outside + u'/' +
                  SharedFolderSync::shardFileName(SharedFolderSync::shardIndex(u"N-8")),
              CatalogShard{1, "X", 0, {SharedProject(project({.serial = "N-8", .name = "linked"}))}}
                  .encoded());
    ASSERT_TRUE(QFile::link(outside, peers + QStringLiteral("/P4")));

    const struct {
        const char* number;
        const char* expected;
    } cases[] = {{"LOCAL:X", "(absent)"},      {"INT:7", "internal"}, {"N-2", "(absent)"},
                 {"N-3", "newer single file"}, {"N-4", "(absent)"},   {"N-5", "own folder"},
                 {"N-6", "(absent)"},          {"N-7", "(absent)"},   {"N-8", "(absent)"}};
    for (const auto& c : cases)
        EXPECT_EQ(found(QString::fromUtf8(c.number)), QString::fromUtf8(c.expected)) << c.number;
}

TEST_F(ProjectOnShareTest, NothingIsReadThroughALinkInPlaceOfTheDataOrPeersFolder) {
    shard(QStringLiteral("P1"), QStringLiteral("24.001"), QStringLiteral("Behind a link"));
    // Shows that the project is found by the real path, so the empty answers below come from the
    // links.
    ASSERT_EQ(found(QStringLiteral("24.001")), QStringLiteral("Behind a link"));
    const QString linkedData = temp.path() + QStringLiteral("/LinkedData");
    const QString linkedPeers = temp.path() + QStringLiteral("/LinkedPeers");
    QDir().mkpath(linkedData);
    QDir().mkpath(linkedPeers + QStringLiteral("/.vok"));
    // One folder has a link in place of .vok, the other a real .vok with a link in place of peers,
    // so each level is tested by itself.
    ASSERT_TRUE(
        QFile::link(studio + QStringLiteral("/.vok"), linkedData + QStringLiteral("/.vok")));
    ASSERT_TRUE(QFile::link(peers, linkedPeers + QStringLiteral("/.vok/peers")));
    for (const QString& folder : {linkedData, linkedPeers}) {
        SharedFolderSync other(store, folder, kOwn, QStringLiteral("Own Mac"));
        EXPECT_FALSE(other.projectOnShare(QStringLiteral("24.001")).has_value())
            << folder.toStdString();
        EXPECT_TRUE(other.readPeers(true).projects.isEmpty()) << folder.toStdString();
    }
}

TEST_F(ProjectOnShareTest, TheFirstEntryInListingOrderWins) {
    shard(QStringLiteral("P1"), QStringLiteral("24.001"), QStringLiteral("P1"));
    shard(QStringLiteral("P2"), QStringLiteral("24.001"), QStringLiteral("P2"));
    // The order of a listing depends on the file system, so the test lists the folder itself. Each
    // project is named after its peer folder, which lets the first entry's file name serve as the
    // expected project name.
    QDirIterator listing(peers, QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_TRUE(listing.hasNext());
    EXPECT_EQ(found(QStringLiteral("24.001")), QFileInfo(listing.next()).fileName());
}

} // namespace
