#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vok {

// The drives mounted on this computer: local disks, network shares mounted by the kernel
// (cifs/smb3, nfs) and GVfs mounts. Built from a mount table so tests can hand in their own.
class Volumes {
public:
    // One line of /proc/self/mountinfo, paths decoded.
    struct Mount {
        QString mountPoint;
        QString fsType;
        QString source;

        bool operator==(const Mount&) const = default;
    };

    // The mounted drive that holds a path: its root folder and the address it can be mounted
    // again from (network drives only).
    struct Volume {
        QString root;
        std::optional<QString> remountAddress;

        bool operator==(const Volume&) const = default;
    };

    // `roots` are the folders whose entries are mount points of removable and network drives;
    // `gvfsRoot` is the folder under which GVfs shows its mounts (may be empty).
    Volumes(std::vector<Mount> mounts, QStringList roots, QString gvfsRoot);

    // This computer's mounts and volume folders: /media/$USER, /run/media/$USER, /mnt and
    // /run/user/UID/gvfs.
    static Volumes system();

    static std::vector<Mount> parseMountInfo(QByteArrayView text);
    // "smb://host/share" for cifs and smb3, "nfs://host/export" for nfs; absent for the rest.
    static std::optional<QString> networkAddress(const Mount& mount);
    // The address of a GVfs mount from its folder name ("smb-share:server=nas,share=studio").
    static std::optional<QString> gvfsAddress(const QString& folderName);

    const std::vector<Mount>& mounts() const { return m_mounts; }
    // The folders to look in for mounted drives, GVfs's included when set.
    QStringList roots() const;

    // The drive that holds the path (the deepest mount point above it); absent for a path that
    // is not absolute.
    std::optional<Volume> volumeContaining(const QString& path) const;

    // Every network share of the mount table where it is mounted, wherever that is (a share
    // mounted through fstab at /srv/nas too), in the table's order; a share hidden by a later
    // mount on or above its mount point is left out.
    std::vector<Volume> networkVolumes() const;

private:
    std::vector<Mount> m_mounts;
    QStringList m_roots;
    QString m_gvfsRoot;
};

} // namespace vok
