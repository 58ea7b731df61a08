/*
 * Tells whether the studio folder still leads where it did and lies on the same drive, and throws
 * when it doesn't. of() takes a fresh identity from the file system and the mount table, and
 * require() compares it with the one its caller remembered. encoded() and decode() turn an
 * identity into text and back. Nothing is stored here and the folder is only read, so the caller
 * keeps what require() returns for the next call and writes only after it.
 */
#include "sync/StudioFolderIdentity.h"

#include "model/StudioInvite.h"
#include "sync/StudioFiles.h"
#include "sync/StudioRecord.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace vok {

namespace {

// encoded() and decode() share these keys. With a changed key, decode() would give nothing for a
// text kept earlier, and its folder would count as not remembered.
const QString kFolder = QStringLiteral("folder");
const QString kPath = QStringLiteral("path");
const QString kVolume = QStringLiteral("volume");

// The slash at the end of the prefix keeps "/mnt/studio2" from counting as below "/mnt/studio".
// The root already ends in one, so "/mnt" is below "/". A folder is not below itself.
bool isBelow(const QString& path, const QString& folder) {
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.size() > prefix.size() && path.startsWith(prefix);
}

// Begins with a space because it is appended to a finished sentence. It holds only while require()
// runs before the first write of a pass.
QString nothingWritten() {
    return QStringLiteral(" Vok wrote nothing there.");
}

} // namespace

// A handler for NotTheStudio catches this as well, so one that asks the person for confirmation
// has to come first.
StudioFolderIdentity::Unconfirmed::Unconfirmed()
    : NotTheStudio(QStringLiteral("Studio folder empty: is its drive connected?")) {}

// Compares device numbers. stat() follows links, so a link on the local disk that leads to a
// mounted share is judged by the share. False also means that the folder could not be read.
bool StudioFolderIdentity::onSystemDrive(const QString& folder) {
    struct stat info {};
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    // The home folder may be on a file system of its own, so both are compared.
    for (const QString& system : {QStringLiteral("/"), QDir::homePath()}) {
        struct stat other {};
        if (::stat(QFile::encodeName(system).constData(), &other) == 0 &&
            other.st_dev == info.st_dev)
            return true;
    }
    return false;
}

QString StudioFolderIdentity::encoded() const {
    const QJsonObject object{{kFolder, folder}, {kPath, resolvedPath}, {kVolume, volumeRoot}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<StudioFolderIdentity> StudioFolderIdentity::decode(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue folder = object.value(kFolder);
    const QJsonValue path = object.value(kPath);
    const QJsonValue volume = object.value(kVolume);
    // A missing key gives an undefined value, which is not a string, so it is refused here too.
    // Only the path must be filled: an empty volume is what of() leaves when the mount table gave
    // no drive.
    if (!folder.isString() || !path.isString() || path.toString().isEmpty() || !volume.isString())
        return std::nullopt;
    return StudioFolderIdentity{folder.toString(), path.toString(), volume.toString()};
}

std::optional<StudioFolderIdentity> StudioFolderIdentity::of(const QString& folder,
                                                             const Volumes& volumes) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(folder);
    // The folder itself is the user's choice and may be a link to the share.
    if (folder.isEmpty() || ::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    char resolved[PATH_MAX];
    // Can still fail after the stat() above, for instance when the folder goes away in between.
    if (!::realpath(native.constData(), resolved))
        return std::nullopt;
    StudioFolderIdentity identity;
    identity.folder = folder;
    identity.resolvedPath = QFile::decodeName(resolved);
    // Looked up by the resolved path, so a link gets the drive it leads to and not the one it lies
    // on.
    if (const auto volume = volumes.volumeContaining(identity.resolvedPath))
        identity.volumeRoot = volume->root;
    return identity;
}

std::optional<StudioFolderIdentity> StudioFolderIdentity::require(
    const QString& folder, const std::optional<StudioFolderIdentity>& rememberedAny,
    const QString& rememberedAddress, const Volumes& volumes, EmptyLocalFolder localEmpty) {
    const std::optional<StudioFolderIdentity> found = of(folder, volumes);
    if (!found)
        return std::nullopt;
    const StudioFolderIdentity& now = *found;
    // The folders are compared as text: "/mnt/studio" and "/mnt/studio/" are different choices,
    // and the second finds nothing remembered.
    const std::optional<StudioFolderIdentity> remembered =
        rememberedAny && rememberedAny->folder == folder ? rememberedAny : std::nullopt;
    // A link named ".vok" does not count, as isDirectory() follows none.
    const bool holdsStudio = StudioFiles::isDirectory(folder + u'/' + StudioRecord::containerName);
    // Path, drive and ".vok" are checked in this order, and the first that fails gives the
    // message. With "/" remembered as the drive, a folder now on "/mnt/studio" passes the second
    // check; the other way round it throws.
    if (remembered) {
        if (now.resolvedPath != remembered->resolvedPath)
            throw NotTheStudio(
                QStringLiteral("The studio folder %1 now leads to %2, which is not the "
                               "studio folder.")
                    .arg(folder, now.resolvedPath) +
                nothingWritten());
        // A mount table that could not be read tells nothing about the drive. A drive mounted
        // below the remembered one is the share arriving where its bare mount point was
        // taken for the folder: that one is let through, to be remembered instead.
        if (!remembered->volumeRoot.isEmpty() && !now.volumeRoot.isEmpty() &&
            now.volumeRoot != remembered->volumeRoot &&
            !isBelow(now.volumeRoot, remembered->volumeRoot))
            throw NotTheStudio(
                QStringLiteral("The studio folder %1 is no longer on the drive it was on, "
                               "so that drive is probably not connected.")
                    .arg(folder) +
                nothingWritten());
        if (!holdsStudio)
            throw NotTheStudio(
                QStringLiteral("The studio folder %1 no longer holds the studio’s “.vok” "
                               "folder, so the drive behind it is probably not connected.")
                    .arg(folder) +
                nothingWritten());
        // The fresh identity and not the remembered one, so that a drive that arrived below the
        // old one is known the next time.
        return now;
    }
    // Nothing remembered yet (a folder just chosen, or settings from before identities were
    // kept): a folder with the studio in it is taken as it is, an empty one only where the
    // remembered share is.
    if (!holdsStudio && !rememberedAddress.isEmpty()) {
        const auto volume = volumes.volumeContaining(now.resolvedPath);
        // A mount table that could not be read tells nothing about the drive.
        const bool elsewhere = volume && (!volume->remountAddress ||
                                          StudioInvite::comparable(*volume->remountAddress) !=
                                              StudioInvite::comparable(rememberedAddress));
        // A drive without a remount address counts as elsewhere too, since it cannot be the
        // remembered share.
        if (elsewhere)
            throw NotTheStudio(
                QStringLiteral("The studio folder %1 is not on the drive %2, so that drive "
                               "is probably not connected.")
                    .arg(folder, rememberedAddress) +
                nothingWritten());
    }
    // Also reached after the address check has passed. onSystemDrive() is not asked here: the
    // caller passes its finding in `localEmpty`.
    if (!holdsStudio && localEmpty == EmptyLocalFolder::refused)
        throw Unconfirmed();
    return now;
}

} // namespace vok
