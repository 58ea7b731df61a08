/*
 * Replaces one folder by another through renames alone, so no contents are copied. The single
 * exchange call is tried first; if the file system or kernel lacks it, the old folder steps aside
 * and the new one takes its name, with a short moment in between when the target name does not
 * exist.
 */
#include "update/FolderSwap.h"

#include "support/Fd.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vok {

SwapMethod swapFolders(const QString& replacement, const QString& target, const QString& aside,
                       bool tryExchange) {
    const QByteArray from = QFile::encodeName(replacement);
    const QByteArray to = QFile::encodeName(target);
    const QByteArray targetFolder = QFile::encodeName(QFileInfo(target).absolutePath());
    if (tryExchange) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) ==
            0) {
            // The exchange changed an entry in the target's parent folder, so the parent is what
            // gets synced.
            syncPath(targetFolder.constData(), O_DIRECTORY);
            return SwapMethod::exchange;
        }
        // Only a file system without the exchange falls back to two renames.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            throw std::system_error(errno, std::generic_category());
    }
    const QByteArray away = QFile::encodeName(aside);
    if (::rename(to.constData(), away.constData()) != 0)
        throw std::system_error(errno, std::generic_category());
    if (::rename(from.constData(), to.constData()) != 0) {
        // Saved first because the rename that moves the old folder back can overwrite errno.
        const int failure = errno;
        ::rename(away.constData(), to.constData());
        throw std::system_error(failure, std::generic_category());
    }
    syncPath(targetFolder.constData(), O_DIRECTORY);
    return SwapMethod::twoRenames;
}

} // namespace vok
