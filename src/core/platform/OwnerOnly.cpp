#include "platform/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vok::OwnerOnly {

bool makeFolder(const QString& path, Existing existing) {
    const bool made = !QFileInfo::exists(path);
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        return false;
    if (made || existing == Existing::tighten)
        tighten(path);
    return true;
}

void makeFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    else
        tighten(path);
}

void tighten(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat seen = {};
    if (::lstat(name.constData(), &seen) != 0 || !(S_ISREG(seen.st_mode) || S_ISDIR(seen.st_mode)))
        return;
    // Opened rather than named, so what is changed is what was looked at; a pipe is not waited
    // on and a link is not followed.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fstat(fd, &seen) == 0 && seen.st_uid == ::geteuid() &&
        (S_ISREG(seen.st_mode) || S_ISDIR(seen.st_mode)) && (seen.st_mode & 077) != 0)
        ::fchmod(fd, seen.st_mode & 0700);
    ::close(fd);
}

} // namespace vok::OwnerOnly
