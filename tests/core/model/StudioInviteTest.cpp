#include "common/StudioTestSupport.h"

#include "model/StudioInvite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vok;
using namespace vok::studiotest;
using ReadError = StudioInvite::ReadError;

namespace {

StudioInvite sample() {
    StudioInvite invite;
    invite.name = QStringLiteral(" Tamwick Studio ");
    Administration::Scheme scheme;
    scheme.prefix = QStringLiteral("TW-");
    scheme.includesYear = true;
    scheme.digits = 3;
    invite.numbering = Administration::Numbering::automatic(scheme);
    invite.folderPath = QStringLiteral("/Volumes/Studio/Hours");
    invite.volumeAddress = QStringLiteral("smb://nas.local/Studio");
    invite.pathInVolume = QStringLiteral("Hours");
    invite.uploadsHours = true;
    invite.invitedBy = QStringLiteral("Sam");
    invite.createdAt = 1736152200;
    return invite;
}

// The failure of reading, or none.
std::optional<QString> failureOf(const QByteArray& data) {
    try {
        StudioInvite::read(data);
        return std::nullopt;
    } catch (const ReadError& error) {
        return error.description();
    }
}

std::optional<QString> failureOf(const StudioInvite& invite) {
    return failureOf(invite.encoded());
}

const QString kNotAnInvite = QStringLiteral("This is not a Vok studio invitation.");

} // namespace

TEST(StudioInvite, WritesSortedKeysWithoutEscapingOrAbsentFields) {
    const QByteArray data = sample().encoded();
    EXPECT_EQ(data, QByteArray(R"({
  "createdAt" : "2025-01-06T08:30:00Z",
  "folderPath" : "/Volumes/Studio/Hours",
  "format" : 1,
  "invitedBy" : "Sam",
  "kind" : "vok-studio-invite",
  "name" : " Tamwick Studio ",
  "numbering" : {
    "automatic" : {
      "_0" : {
        "digits" : 3,
        "includesYear" : true,
        "prefix" : "TW-"
      }
    }
  },
  "pathInVolume" : "Hours",
  "uploadsHours" : true,
  "volumeAddress" : "smb://nas.local/Studio"
})"));
    EXPECT_EQ(StudioInvite::read(data), sample());

    StudioInvite local = sample();
    local.volumeAddress.reset();
    local.pathInVolume.reset();
    local.invitedBy.reset();
    local.numbering = Administration::Numbering::open();
    const QByteArray localData = local.encoded();
    EXPECT_FALSE(localData.contains("volumeAddress"));
    EXPECT_FALSE(localData.contains("null"));
    EXPECT_TRUE(localData.contains("\"numbering\" : {\n    \"open\" : {\n\n    }\n  }") ||
                localData.contains("\"open\" : {\n\n"));
    EXPECT_EQ(StudioInvite::read(localData), local);
}

TEST(StudioInvite, RefusesWhatIsNotAnInvitation) {
    QByteArray atLimit = sample().encoded();
    atLimit.insert(1, QByteArray(65535 - atLimit.size(), ' '));
    ASSERT_EQ(atLimit.size(), 65535);
    EXPECT_EQ(failureOf(atLimit), std::nullopt);
    EXPECT_EQ(failureOf(atLimit.insert(1, ' ')), kNotAnInvite);

    const QByteArray hours = R"({"kind":"vok-hours","format":1})";
    QByteArray withoutDate = sample().encoded();
    withoutDate.replace("\"createdAt\"", "\"created\"");
    QByteArray fraction = sample().encoded();
    fraction.replace("08:30:00Z", "08:30:00.250Z");
    QByteArray wrongType = sample().encoded();
    wrongType.replace("\"uploadsHours\" : true", "\"uploadsHours\" : \"yes\"");
    QByteArray otherCase = sample().encoded();
    otherCase.replace("vok-studio-invite", "Vok-Studio-Invite");
    for (const QByteArray& data :
         {hours, QByteArray("[]"), QByteArray(), withoutDate, fraction, wrongType, otherCase})
        EXPECT_EQ(failureOf(data), kNotAnInvite) << data.constData();

    QByteArray newer = sample().encoded();
    newer.replace("\"format\" : 1", "\"format\" : 2");
    EXPECT_EQ(failureOf(newer),
              QStringLiteral("This invitation was made by a newer Vok. Update Vok, then open it "
                             "again."));
    QByteArray older = sample().encoded();
    older.replace("\"format\" : 1", "\"format\" : 0");
    EXPECT_EQ(StudioInvite::read(older).format, 0);
    QByteArray nulls = sample().encoded();
    nulls.replace("\"invitedBy\" : \"Sam\"", "\"invitedBy\" : null, \"extra\" : [1]");
    EXPECT_EQ(StudioInvite::read(nulls).invitedBy, std::nullopt);
}

TEST(StudioInvite, ValidatesInOrder) {
    const QString damaged = QStringLiteral("This invitation is damaged: ");
    const QString name = damaged + QStringLiteral("it has no usable studio name.");
    const QString folder = damaged + QStringLiteral("the folder is not a folder on a computer.");
    const QString drive = damaged + QStringLiteral("the drive's address is not a network drive.");
    const QString outside = damaged + QStringLiteral("the folder points outside its drive.");
    const QString numbers =
        damaged + QStringLiteral("its project numbers are not ones Vok can make.");
    const auto with = [](auto change) {
        StudioInvite invite = sample();
        change(invite);
        return failureOf(invite);
    };
    // 80 user-perceived characters, each a letter with a combining accent.
    QString eighty;
    for (int i = 0; i < 80; ++i)
        eighty += QStringLiteral("e\u0301");

    EXPECT_EQ(with([](auto& i) { i.name = QStringLiteral(" \n\t "); }), name);
    EXPECT_EQ(with([&](auto& i) { i.name = QStringLiteral("  ") + eighty + u' '; }), std::nullopt);
    EXPECT_EQ(with([&](auto& i) { i.name = eighty + u'x'; }), name);
    EXPECT_EQ(with([](auto& i) { i.folderPath = QStringLiteral("Volumes/Studio"); }), folder);
    EXPECT_EQ(with([](auto& i) { i.folderPath = u'/' + QString(1023, u'a'); }), std::nullopt);
    EXPECT_EQ(with([](auto& i) { i.folderPath = u'/' + QString(1024, u'a'); }), folder);
    EXPECT_EQ(with([](auto& i) { i.folderPath = QStringLiteral("/a") + QChar(0); }), folder);
    EXPECT_EQ(with([](auto& i) { i.volumeAddress = QStringLiteral("SMB://nas/Studio"); }),
              std::nullopt);
    EXPECT_EQ(with([](auto& i) { i.volumeAddress = QStringLiteral("nfs://nas/export"); }),
              std::nullopt);
    EXPECT_EQ(with([](auto& i) { i.volumeAddress = QStringLiteral("https://nas/Studio"); }), drive);
    EXPECT_EQ(with([](auto& i) { i.volumeAddress = QStringLiteral("nas/Studio"); }), drive);
    EXPECT_EQ(with([](auto& i) { i.pathInVolume = QStringLiteral("Hours/../../etc"); }), outside);
    EXPECT_EQ(with([](auto& i) { i.pathInVolume = QStringLiteral("..a/.../b//c"); }), std::nullopt);
    EXPECT_EQ(with([](auto& i) {
                  i.numbering = Administration::Numbering::automatic({QString(21, u'P'), false, 3});
              }),
              numbers);
    EXPECT_EQ(
        with([](auto& i) {
            i.numbering = Administration::Numbering::automatic({QString(20, u'P'), false, 99});
        }),
        std::nullopt);
    // The first failing check names the reason.
    EXPECT_EQ(with([](auto& i) {
                  i.folderPath = QStringLiteral("relative");
                  i.volumeAddress = QStringLiteral("https://x");
                  i.pathInVolume = QStringLiteral("..");
              }),
              folder);
}

TEST(StudioInvite, DriveAddressesAndShareNames) {
    EXPECT_EQ(StudioInvite::comparable(QStringLiteral("SMB://sam:secret@NAS.local/Studio/")),
              StudioInvite::comparable(QStringLiteral("smb://nas.local/Studio")));
    // Only the scheme and the host ignore case; two shares or folders differing in case are two.
    EXPECT_EQ(StudioInvite::comparable(QStringLiteral("smb://NAS.local/Studio/Hours")),
              QStringLiteral("smb://nas.local/Studio/Hours"));
    EXPECT_NE(StudioInvite::comparable(QStringLiteral("smb://nas.local/Studio")),
              StudioInvite::comparable(QStringLiteral("smb://nas.local/studio")));
    EXPECT_NE(StudioInvite::comparable(QStringLiteral("nfs://nas/Export/Hours")),
              StudioInvite::comparable(QStringLiteral("nfs://nas/export/hours")));
    EXPECT_NE(StudioInvite::comparable(QStringLiteral("smb://nas.local/Studio")),
              StudioInvite::comparable(QStringLiteral("afp://nas.local/Studio")));
    EXPECT_EQ(StudioInvite::comparable(QStringLiteral("not a url//")),
              QStringLiteral("not a url//"));

    const auto nameOf = [](std::optional<QString> address) {
        StudioInvite invite = sample();
        invite.volumeAddress = address;
        return invite.volumeName();
    };
    EXPECT_EQ(nameOf(QStringLiteral("smb://nas.local/Studio%20Files")),
              QStringLiteral("Studio Files"));
    EXPECT_EQ(nameOf(QStringLiteral("smb://nas.local/Studio/Hours/")), QStringLiteral("Hours"));
    EXPECT_EQ(nameOf(QStringLiteral("smb://nas.local/")), QStringLiteral("nas.local"));
    EXPECT_EQ(nameOf(QStringLiteral("smb://nas.local")), QStringLiteral("nas.local"));
    // Escapes that do not decode to UTF-8 text stay as written.
    EXPECT_EQ(nameOf(QStringLiteral("smb://nas.local/Studio%E2%82")),
              QStringLiteral("Studio%E2%82"));
    EXPECT_EQ(nameOf(std::nullopt), std::nullopt);
}

class InviteOnDrivesTest : public testing::Test {
protected:
    QTemporaryDir temp;
    QString media = temp.path() + QStringLiteral("/media/sam");

    Volumes volumes(std::vector<Volumes::Mount> mounts) {
        mounts.insert(mounts.begin(), Volumes::Mount{"/", "ext4", "/dev/vda"});
        return Volumes(std::move(mounts), {media}, QString());
    }
};

TEST_F(InviteOnDrivesTest, MakesTheDriveAddressAndPathFromTheMountTable) {
    const QString mount = media + QStringLiteral("/Studio");
    QDir().mkpath(mount + QStringLiteral("/Projects/Hours"));
    const Volumes table = volumes({{mount, "cifs", "//nas.local/Studio"}});
    Administration administration;
    administration.name = QStringLiteral("Tamwick");
    const ScopedClock clock(1736152200);

    const StudioInvite invite =
        StudioInvite::make(administration, mount + QStringLiteral("/Projects/Hours"), false,
                           QStringLiteral("Sam"), table);
    EXPECT_EQ(invite.volumeAddress, QStringLiteral("smb://nas.local/Studio"));
    EXPECT_EQ(invite.pathInVolume, QStringLiteral("Projects/Hours"));
    EXPECT_EQ(invite.folderPath, mount + QStringLiteral("/Projects/Hours"));
    EXPECT_EQ(invite.name, QStringLiteral("Tamwick"));
    EXPECT_FALSE(invite.uploadsHours);
    EXPECT_EQ(invite.createdAt, 1736152200);
    EXPECT_EQ(invite.kind, QStringLiteral("vok-studio-invite"));

    const StudioInvite local =
        StudioInvite::make(administration, temp.path(), true, std::nullopt, table);
    EXPECT_EQ(local.volumeAddress, std::nullopt);
}

TEST_F(InviteOnDrivesTest, FindsTheFolderOnADriveMountedUnderAnotherName) {
    // Two mounts of the same share: the first lacks the folder, the second has it.
    const QString first = media + QStringLiteral("/Studio");
    const QString second = media + QStringLiteral("/Studio-1");
    QDir().mkpath(first);
    QDir().mkpath(second + QStringLiteral("/Projects/Hours"));
    QDir().mkpath(media + QStringLiteral("/USB"));
    const Volumes table = volumes({{first, "cifs", "//NAS.local/Studio"},
                                   {second, "smb3", "//nas.local/Studio"},
                                   {media + QStringLiteral("/USB"), "vfat", "/dev/sdb1"}});

    StudioInvite invite = sample();
    invite.folderPath = QStringLiteral("/Volumes/Studio/Projects/Hours");
    invite.volumeAddress = QStringLiteral("smb://sam@nas.local/Studio/");
    invite.pathInVolume = QStringLiteral("/Projects/Hours");
    EXPECT_EQ(invite.folderHere(table), second + QStringLiteral("/Projects/Hours"));

    invite.pathInVolume = QStringLiteral("Projects/../../..");
    EXPECT_EQ(invite.folderHere(table), std::nullopt);
    invite.volumeAddress = QStringLiteral("smb://nas.local/Other");
    invite.pathInVolume = QStringLiteral("Projects/Hours");
    EXPECT_EQ(invite.folderHere(table), std::nullopt);

    // Its own path wins when that folder exists here, whatever the drive.
    invite.folderPath = first;
    EXPECT_EQ(invite.folderHere(table), first);
}

TEST_F(InviteOnDrivesTest, NeverFollowsALinkOutOfTheDrive) {
    const QString mount = media + QStringLiteral("/Studio");
    QDir().mkpath(mount);
    QDir().mkpath(temp.path() + QStringLiteral("/private"));
    ASSERT_TRUE(
        QFile::link(temp.path() + QStringLiteral("/private"), mount + QStringLiteral("/Hours")));
    StudioInvite invite = sample();
    invite.pathInVolume = QStringLiteral("Hours");
    EXPECT_EQ(invite.folderHere(volumes({{mount, "cifs", "//nas.local/Studio"}})), std::nullopt);
}

TEST_F(InviteOnDrivesTest, FindsTheFolderOnANetworkMountOutsideTheVolumeFolders) {
    // Shares mounted through fstab, nowhere near the volume folders.
    const QString smbMount = temp.path() + QStringLiteral("/srv/nas");
    const QString nfsMount = temp.path() + QStringLiteral("/srv/export");
    const QString hidden = temp.path() + QStringLiteral("/srv/hidden");
    QDir().mkpath(smbMount + QStringLiteral("/Projects/Hours"));
    QDir().mkpath(nfsMount + QStringLiteral("/Sam"));
    QDir().mkpath(hidden + QStringLiteral("/Sam"));
    QDir().mkpath(media);
    const QByteArray mountInfo = "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                                 "95 27 0:60 / " +
                                 QFile::encodeName(smbMount) +
                                 " rw,relatime shared:7 - cifs //NAS.local/Studio rw,vers=3.1.1\n"
                                 "96 27 0:61 / " +
                                 QFile::encodeName(nfsMount) +
                                 " rw shared:8 - nfs4 nas.local:/export/hours rw\n"
                                 "97 27 0:62 / " +
                                 QFile::encodeName(hidden) +
                                 " rw - nfs nas.local:/export/old rw\n"
                                 "98 97 0:63 / " +
                                 QFile::encodeName(hidden) + " rw - tmpfs tmpfs rw\n";
    const Volumes table(Volumes::parseMountInfo(mountInfo), {media}, QString());

    StudioInvite invite = sample();
    invite.folderPath = QStringLiteral("/Volumes/Studio/Projects/Hours");
    invite.volumeAddress = QStringLiteral("smb://nas.local/Studio");
    invite.pathInVolume = QStringLiteral("Projects/Hours");
    EXPECT_EQ(invite.folderHere(table), smbMount + QStringLiteral("/Projects/Hours"));

    invite.volumeAddress = QStringLiteral("nfs://nas.local/export/hours");
    invite.pathInVolume = QStringLiteral("Sam");
    EXPECT_EQ(invite.folderHere(table), nfsMount + QStringLiteral("/Sam"));
    // A share with something else mounted over it is not there.
    invite.volumeAddress = QStringLiteral("nfs://nas.local/export/old");
    EXPECT_EQ(invite.folderHere(table), std::nullopt);
}

TEST_F(InviteOnDrivesTest, FoldersThatDifferOnlyInCaseAreTwoFolders) {
    const QString lower = media + QStringLiteral("/studio");
    QDir().mkpath(lower + QStringLiteral("/hours"));
    const Volumes table = volumes({{lower, "cifs", "//nas.local/studio"}});
    StudioInvite invite = sample();
    invite.volumeAddress = QStringLiteral("smb://NAS.local/Studio");
    invite.pathInVolume = QStringLiteral("hours");
    EXPECT_EQ(invite.folderHere(table), std::nullopt);
    invite.volumeAddress = QStringLiteral("smb://NAS.local/studio");
    EXPECT_EQ(invite.folderHere(table), lower + QStringLiteral("/hours"));
}
