#include "sync/SharedFolderSync.h"

#include "support/Uuid.h"
#include "sync/PeerMeta.h"
#include "sync/StudioFiles.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vok {

namespace {

class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports the close's errno (0 when it succeeded).
    int reset() {
        int error = 0;
        if (m_fd >= 0 && ::close(m_fd) != 0)
            error = errno;
        m_fd = -1;
        return error;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const QByteArray& data, int* error) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

SharedFolderSync::SharedFolderSync(EntryStore& store, QString folder, QString machineId,
                                   QString machineName)
    : m_store(store)
    , m_folder(std::move(folder))
    , m_machineId(std::move(machineId))
    , m_machineName(std::move(machineName)) {}

QString SharedFolderSync::ownDirectory() const {
    return m_folder + u'/' + containerName + u'/' + peersFolderName + u'/' + m_machineId;
}

void SharedFolderSync::writeMetaIfNeeded(qint64 projectCount, bool force) {
    const std::lock_guard lock(m_mutex);
    writeMetaLocked(projectCount, force);
}

void SharedFolderSync::writeMetaLocked(qint64 projectCount, bool force) {
    const QString target = ownDirectory() + u'/' + metaFileName;
    if (!force && StudioFiles::exists(target))
        return;
    PeerMeta meta;
    meta.version = 1;
    meta.machineId = m_machineId;
    meta.machineName = m_machineName;
    meta.writtenAt = Clock::now();
    meta.projectCount = projectCount;
    meta.shardCount = shardCount;
    write(meta.encoded(), target);
}

void SharedFolderSync::write(const QByteArray& data, const QString& target) {
    const qsizetype slash = target.lastIndexOf(u'/');
    const QString folder = slash < 0    ? QStringLiteral(".")
                           : slash == 0 ? QStringLiteral("/")
                                        : target.left(slash);
    const QByteArray name = QFile::encodeName(target.mid(slash + 1));
    const QByteArray temporary = '.' + name + '.' + newUuidString().left(8).toLatin1() + ".tmp";

    // The folder is opened without following a link, and every later step works inside it.
    const Fd directory(::open(QFile::encodeName(folder).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.get() < 0)
        throw FileError(QStringLiteral("Could not write"), target, errno);

    {
        Fd file(::openat(directory.get(), temporary.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.get() < 0)
            throw FileError(QStringLiteral("Could not write"), target, errno);
        int error = 0;
        bool written = writeAll(file.get(), data, &error);
        if (written && ::fsync(file.get()) != 0) {
            error = errno;
            written = false;
        }
        if (const int closeError = file.reset(); written && closeError != 0) {
            error = closeError;
            written = false;
        }
        if (!written) {
            ::unlinkat(directory.get(), temporary.constData(), 0);
            throw FileError(QStringLiteral("Could not write"), target, error);
        }
    }

    if (::renameat(directory.get(), temporary.constData(), directory.get(), name.constData()) ==
        0) {
        ::fsync(directory.get());
        return;
    }
    const int replaceError = errno;
    struct stat info {};
    if (::fstatat(directory.get(), temporary.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throw FileError(QStringLiteral("Could not replace"), target, replaceError);

    // Some shares refuse to replace a file in place; the new file is complete, so make room.
    if (::unlinkat(directory.get(), name.constData(), 0) != 0 && errno == EISDIR)
        ::unlinkat(directory.get(), name.constData(), AT_REMOVEDIR);
    if (::renameat(directory.get(), temporary.constData(), directory.get(), name.constData()) !=
        0) {
        const int moveError = errno;
        ::unlinkat(directory.get(), temporary.constData(), 0);
        throw FileError(QStringLiteral("Could not replace"), target, moveError);
    }
    ::fsync(directory.get());
}

int SharedFolderSync::shardIndex(QStringView number) {
    const QByteArray bytes = number.toUtf8();
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return static_cast<int>(hash & 63);
}

QList<Project> SharedFolderSync::worthSharing(const QList<Project>& projects, Instant now) {
    QList<Project> shared;
    for (const Project& project : projects) {
        if (project.serial.isEmpty() || project.serial.startsWith(QLatin1String("INT:")) ||
            project.serial.startsWith(QLatin1String("LOCAL:")))
            continue;
        if (project.isActive || now - project.updatedAt < closedProjectGracePeriod)
            shared << project;
    }
    return shared;
}

QByteArray SharedFolderSync::encode(const JsonValue& value) {
    JsonFormat format;
    format.pretty = true;
    format.sortedKeys = true;
    format.escapeSlashes = true;
    return toJson(value, format);
}

} // namespace vok
