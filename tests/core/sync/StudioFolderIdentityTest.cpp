// Telling the studio folder from what may stand in its place: the bare mount point a share
// leaves when it goes away, and a link put where the folder was. Temporary folders stand in
// for the mount point, the share and the link.
#include "sync/StudioFolderIdentity.h"
#include "sync/SharedFolderSync.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace vok;

// How a check ends: the folder taken, refused, or not there to look at.
enum class FailureKind { notTheStudio, notThere };

namespace {

class StudioFolderIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        mountPoint = root.filePath(QStringLiteral("mnt/nas"));
        elsewhere = root.filePath(QStringLiteral("elsewhere"));
        ASSERT_TRUE(QDir().mkpath(mountPoint + QStringLiteral("/.vok/peers")));
        ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/.vok")));
    }

    // The local disk alone, or with the share mounted at the mount point.
    Volumes volumes(bool shareMounted) const {
        std::vector<Volumes::Mount> mounts{
            {QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")}};
        if (shareMounted)
            mounts.push_back({mountPoint, QStringLiteral("cifs"), QStringLiteral("//nas/studio")});
        return Volumes(mounts, {}, QString());
    }

    // The share goes away and leaves its mount point empty.
    void unmount() const {
        ASSERT_TRUE(QDir(mountPoint + QStringLiteral("/.vok")).removeRecursively());
    }

    // What throws the check, or nothing when it lets the folder through.
    static std::optional<FailureKind> refusal(const QString& folder,
                                              const std::optional<StudioFolderIdentity>& remembered,
                                              const QString& address, const Volumes& table,
                                              QString* sentence = nullptr,
                                              StudioFolderIdentity::EmptyLocalFolder localEmpty =
                                                  StudioFolderIdentity::EmptyLocalFolder::taken) {
        try {
            if (!StudioFolderIdentity::require(folder, remembered, address, table, localEmpty))
                return FailureKind::notThere;
            return std::nullopt;
        } catch (const StudioFolderIdentity::NotTheStudio& error) {
            if (sentence)
                *sentence = error.description();
            return FailureKind::notTheStudio;
        }
    }

    QTemporaryDir root;
    QString mountPoint;
    QString elsewhere;
};

TEST_F(StudioFolderIdentityTest, ItIsTheResolvedFolderAndTheDriveThatHoldsIt) {
    const QString link = root.filePath(QStringLiteral("studio-link"));
    ASSERT_TRUE(QFile::link(mountPoint, link));
    const StudioFolderIdentity identity = *StudioFolderIdentity::of(link, volumes(true));
    EXPECT_EQ(identity.folder, link);
    EXPECT_EQ(identity.resolvedPath, QDir(mountPoint).canonicalPath());
    EXPECT_EQ(identity.volumeRoot, QDir(mountPoint).canonicalPath());

    EXPECT_EQ(StudioFolderIdentity::decode(identity.encoded()), identity);
    for (const char* damaged : {"", "{}", "[]", "{\"folder\":\"/a\",\"path\":\"\",\"volume\":\"\"}",
                                "{\"folder\":\"/a\",\"path\":\"/a\",\"volume\":3}", "not json"})
        EXPECT_EQ(StudioFolderIdentity::decode(QString::fromUtf8(damaged)), std::nullopt)
            << damaged;
}

TEST_F(StudioFolderIdentityTest, AFolderThatIsNoLongerTheStudioFolderItWasIsRefused) {
    // Mount points are compared as the mount table names them, resolved like the folder.
    ASSERT_EQ(QDir(mountPoint).canonicalPath(), mountPoint) << "the temporary folder is a link";
    const StudioFolderIdentity remembered = *StudioFolderIdentity::of(mountPoint, volumes(true));

    struct Case {
        const char* name;
        bool shareMounted;
        bool studioGone;
        bool replacedByLink;
        std::optional<FailureKind> expected;
        const char* says;
    };
    const Case cases[] = {
        {"the share as it was", true, false, false, std::nullopt, ""},
        {"the share gone, its mount point empty", false, true, false, FailureKind::notTheStudio,
         "is no longer on the drive it was on"},
        {"the share gone, an old copy of the studio left in its mount point", false, false, false,
         FailureKind::notTheStudio, "is no longer on the drive it was on"},
        {"the studio's folder gone from the share", true, true, false, FailureKind::notTheStudio,
         "no longer holds the studio’s “.vok” folder"},
        {"a link to another studio put in the folder's place", true, false, true,
         FailureKind::notTheStudio, "now leads to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.studioGone)
            unmount();
        QString folder = mountPoint;
        if (c.replacedByLink) {
            folder = root.filePath(QStringLiteral("mnt/linked"));
            ASSERT_TRUE(QFile::link(elsewhere, folder));
        }
        StudioFolderIdentity rememberedHere = remembered;
        rememberedHere.folder = folder;
        QString sentence;
        EXPECT_EQ(refusal(folder, rememberedHere, QString(), volumes(c.shareMounted), &sentence),
                  c.expected);
        EXPECT_TRUE(sentence.contains(QString::fromUtf8(c.says))) << sentence.toStdString();
        if (c.expected) {
            EXPECT_TRUE(sentence.endsWith(QStringLiteral("Vok wrote nothing there.")));
        }
        QFile::remove(root.filePath(QStringLiteral("mnt/linked")));
    }

    // Taken while the share was away, the bare mount point's identity gives way to the share
    // once it is mounted over it.
    const StudioFolderIdentity bare = *StudioFolderIdentity::of(mountPoint, volumes(false));
    EXPECT_EQ(refusal(mountPoint, bare, QString(), volumes(true)), std::nullopt);
    EXPECT_EQ(StudioFolderIdentity::require(mountPoint, bare, QString(), volumes(true)),
              remembered);

    // A folder that is not there at all is left to the pass, which finds it unreachable.
    EXPECT_EQ(
        refusal(root.filePath(QStringLiteral("missing")), remembered, QString(), volumes(true)),
        FailureKind::notThere);
}

TEST_F(StudioFolderIdentityTest,
       WithNothingRememberedOnlyAnEmptyFolderOffTheRememberedShareIsRefused) {
    const QString address = QStringLiteral("smb://nas/studio");
    struct Case {
        const char* name;
        bool shareMounted;
        bool studioGone;
        QString address;
        bool rememberedForAnotherFolder;
        std::optional<FailureKind> expected;
    };
    const Case cases[] = {
        {"the studio found where expected", true, false, address, false, std::nullopt},
        {"the studio found, the address stale", false, false, address, false, std::nullopt},
        {"an empty mount point where the share was", false, true, address, false,
         FailureKind::notTheStudio},
        {"the same, the address written otherwise", false, true,
         QStringLiteral("SMB://NAS/studio/"), false, FailureKind::notTheStudio},
        {"a new studio on the remembered share", true, true, QStringLiteral("SMB://NAS/studio/"),
         false, std::nullopt},
        {"a new studio, no share remembered", false, true, QString(), false, std::nullopt},
        {"an identity kept for another folder counts as none", true, true, address, true,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.studioGone)
            unmount();
        std::optional<StudioFolderIdentity> remembered;
        if (c.rememberedForAnotherFolder)
            remembered = *StudioFolderIdentity::of(elsewhere, volumes(true));
        EXPECT_EQ(refusal(mountPoint, remembered, c.address, volumes(c.shareMounted)), c.expected);
    }

    // A mount table that could not be read refuses nothing on the drive's account.
    unmount();
    EXPECT_EQ(refusal(mountPoint, std::nullopt, address, Volumes({}, {}, QString())), std::nullopt);
}

TEST_F(StudioFolderIdentityTest, AnUnconfirmedEmptyLocalFolderIsRefusedWhileNothingIsRemembered) {
    using Empty = StudioFolderIdentity::EmptyLocalFolder;
    const StudioFolderIdentity remembered = *StudioFolderIdentity::of(mountPoint, volumes(false));
    struct Case {
        const char* name;
        bool studioGone;
        bool remembers;
        Empty localEmpty;
        std::optional<FailureKind> expected;
    };
    const Case cases[] = {
        {"empty, nothing remembered, not confirmed", true, false, Empty::refused,
         FailureKind::notTheStudio},
        {"empty, nothing remembered, confirmed", true, false, Empty::taken, std::nullopt},
        {"the studio there, not confirmed", false, false, Empty::refused, std::nullopt},
        {"the studio there and remembered", false, true, Empty::refused, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.studioGone)
            unmount();
        QString sentence;
        EXPECT_EQ(refusal(mountPoint, c.remembers ? std::optional(remembered) : std::nullopt,
                          QString(), volumes(false), &sentence, c.localEmpty),
                  c.expected);
        if (c.expected) {
            EXPECT_EQ(sentence, QStringLiteral("Studio folder empty: is its drive connected?"));
        }
    }

    // The home folder's own file system counts as this computer's disk; a folder that is not
    // there is on none.
    EXPECT_TRUE(StudioFolderIdentity::onSystemDrive(QDir::homePath()));
    EXPECT_FALSE(StudioFolderIdentity::onSystemDrive(root.filePath(QStringLiteral("missing"))));
}

} // namespace
