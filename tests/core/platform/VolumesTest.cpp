/*
 * Tests how mounts are recognised and given network addresses. Mount table text is parsed into
 * mounts, whose type and source yield an smb or nfs address, while gvfs folder names are decoded
 * by a route of their own. A Volumes object built from such mounts then answers which volume holds
 * a path and which network shares are reachable.
 */
#include "platform/Volumes.h"

#include <gtest/gtest.h>

using namespace vok;
using Mount = Volumes::Mount;

TEST(Volumes, ParsesTheMountTable) {
    // The optional fields before the lone dash vary in number: "shared:5", "master:2" or none.
    // Type and source must therefore be counted from the dash. A blank in a path is written as
    // octal \040.
    const QByteArray text =
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "90 27 0:50 / /media/sam/Studio\\040Share rw,nosuid shared:5 - cifs //nas.local/Studio "
        "rw,vers=3.1.1\n"
        "91 27 0:51 / /mnt/export rw master:2 - nfs4 [fe80::1]:/export/hours rw\n"
        "92 27 0:52 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
        "malformed line\n";
    const std::vector<Mount> mounts = Volumes::parseMountInfo(text);
    // Four of the five lines count; the malformed one is skipped without losing the rest.
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[1], (Mount{"/media/sam/Studio Share", "cifs", "//nas.local/Studio"}));
    EXPECT_EQ(mounts[2], (Mount{"/mnt/export", "nfs4", "[fe80::1]:/export/hours"}));
    EXPECT_EQ(Volumes::networkAddress(mounts[0]), std::nullopt);
    EXPECT_EQ(Volumes::networkAddress(mounts[1]), QStringLiteral("smb://nas.local/Studio"));
    // The colons inside the brackets belong to the IPv6 address. Cutting at the first one would
    // leave "[fe80" as the host.
    EXPECT_EQ(Volumes::networkAddress(mounts[2]), QStringLiteral("nfs://[fe80::1]/export/hours"));
    EXPECT_EQ(Volumes::networkAddress(Mount{"/mnt/n", "nfs", "nas:/export"}),
              QStringLiteral("nfs://nas/export"));
    EXPECT_EQ(Volumes::networkAddress(Mount{"/mnt/s", "smb3", "//nas/Studio Files"}),
              QStringLiteral("smb://nas/Studio%20Files"));
}

TEST(Volumes, ReadsGvfsFolderNames) {
    EXPECT_EQ(Volumes::gvfsAddress("smb-share:server=nas.local,share=studio,user=sam"),
              QStringLiteral("smb://nas.local/studio"));
    // Here the user stands between host and volume, so fields are found by key and not by
    // position. The user name doesn't enter the address.
    EXPECT_EQ(Volumes::gvfsAddress("afp-volume:host=nas.local,user=sam,volume=Studio"),
              QStringLiteral("afp://nas.local/Studio"));
    // The decoded prefix already begins with a slash, so no second one may be put after the host.
    EXPECT_EQ(Volumes::gvfsAddress("nfs:host=nas,prefix=%2Fexport%2Fhours"),
              QStringLiteral("nfs://nas/export/hours"));
    EXPECT_EQ(Volumes::gvfsAddress("sftp:host=nas"), std::nullopt);
    EXPECT_EQ(Volumes::gvfsAddress("plain folder"), std::nullopt);
}

TEST(Volumes, TheDeepestMountHoldsAPath) {
    const Volumes volumes({{"/", "ext4", "/dev/vda"},
                           {"/media/sam/Studio", "cifs", "//nas/Studio"},
                           {"/media/sam/Studio/inner", "nfs", "nas2:/inner"}},
                          {"/media/sam"}, "/run/user/1000/gvfs");
    EXPECT_EQ(volumes.volumeContaining("/media/sam/Studio/Hours/x"),
              (Volumes::Volume{"/media/sam/Studio", QStringLiteral("smb://nas/Studio")}));
    // A mount point belongs to its own volume, not to the one around it.
    EXPECT_EQ(volumes.volumeContaining("/media/sam/Studio/inner"),
              (Volumes::Volume{"/media/sam/Studio/inner", QStringLiteral("nfs://nas2/inner")}));
    // Matching stops at whole folder names: "StudioX" begins with "Studio" but lies outside it, so
    // the path falls back to the root mount.
    EXPECT_EQ(volumes.volumeContaining("/media/sam/StudioX"), (Volumes::Volume{"/", std::nullopt}));
    EXPECT_EQ(volumes.volumeContaining("relative/path"), std::nullopt);
    // The mount list has no entry for this share; the first folder below the gvfs directory serves
    // as the volume, and its name supplies the address.
    EXPECT_EQ(volumes.volumeContaining("/run/user/1000/gvfs/smb-share:server=nas,share=s/Hours"),
              (Volumes::Volume{"/run/user/1000/gvfs/smb-share:server=nas,share=s",
                               QStringLiteral("smb://nas/s")}));
    EXPECT_EQ(volumes.roots(), (QStringList{"/media/sam", "/run/user/1000/gvfs"}));
}

TEST(Volumes, NetworkSharesAreFoundWhereverTheyAreMounted) {
    // Two shares are hidden by later mounts: /srv/old by a tmpfs on the same point,
    // /srv/deep/share by one on its parent folder. Neither can be reached by path any more, so
    // both must be missing from the result.
    const Volumes volumes(
        Volumes::parseMountInfo("27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                                "95 27 0:60 / /srv/nas rw shared:7 - cifs //nas.local/Studio rw\n"
                                "96 27 0:61 / /data/hours rw - nfs nas:/export/hours rw\n"
                                "97 27 0:62 / /srv/old rw - nfs4 nas:/export/old rw\n"
                                "98 97 0:63 / /srv/old rw - tmpfs tmpfs rw\n"
                                "99 27 0:64 / /srv/deep/share rw - cifs //nas/deep rw\n"
                                "100 27 0:65 / /srv/deep rw - tmpfs tmpfs rw\n"),
        {"/media/sam"}, QString());
    EXPECT_EQ(
        volumes.networkVolumes(),
        (std::vector<Volumes::Volume>{{"/srv/nas", QStringLiteral("smb://nas.local/Studio")},
                                      {"/data/hours", QStringLiteral("nfs://nas/export/hours")}}));
}
