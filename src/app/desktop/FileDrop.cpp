#include "app/desktop/FileDrop.h"

#include "platform/OwnerOnly.h"
#include "support/Fd.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSaveFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vok {

namespace {

const QByteArray kDropSuffix = QByteArrayLiteral(".open");

// The bytes of a small regular file in the folder, never through a link and never blocking
// on a named pipe; nothing for anything else.
std::optional<QByteArray> readSmallFile(int folder, const char* name) {
    const Fd fd(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.isOpen())
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > FileDrop::mostBytes)
        return std::nullopt;
    // Never more than the limit, also from a file that grows meanwhile.
    QByteArray bytes(FileDrop::mostBytes + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > FileDrop::mostBytes)
        return std::nullopt;
    bytes.truncate(filled);
    return bytes;
}

} // namespace

FileDrop::FileDrop(QString folder, QObject* parent, QThreadPool* pool)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_pool(pool) {
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileDrop::takeIn);
}

FileDrop::~FileDrop() = default;

std::optional<QString> FileDrop::leave(const QString& folder, const QStringList& paths) {
    // An older Vok made the folder open to all.
    if (!OwnerOnly::makeFolder(folder, OwnerOnly::Existing::tighten))
        return QStringLiteral("The folder %1 could not be made.").arg(folder);
    // A name never holds a NUL. The paths go in files of at most mostBytes; a path is never
    // longer than a few KiB.
    std::vector<QByteArray> parts(1);
    for (const QString& path : paths) {
        const QByteArray line = QFile::encodeName(QFileInfo(path).absoluteFilePath()) + '\0';
        if (!parts.back().isEmpty() && parts.back().size() + line.size() > mostBytes)
            parts.emplace_back();
        parts.back() += line;
    }
    // Named by time and part first, so the running one opens them in the order they came;
    // each written whole before its name appears.
    const QString stamp =
        QStringLiteral("%1").arg(QDateTime::currentMSecsSinceEpoch(), 16, 10, QLatin1Char('0'));
    const QString launch = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const QString name =
            QStringLiteral("%1-%2-%3").arg(stamp).arg(k, 4, 10, QLatin1Char('0')).arg(launch) +
            QString::fromLatin1(kDropSuffix);
        QSaveFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnly::filePermissions) ||
            file.write(parts[k]) != parts[k].size() || !file.commit())
            return file.errorString();
    }
    return std::nullopt;
}

void FileDrop::watch() {
    if (!OwnerOnly::makeFolder(m_folder, OwnerOnly::Existing::tighten))
        return; // no launch can leave anything there either
    m_watcher.addPath(m_folder);
    takeIn();
}

void FileDrop::takeIn() {
    // One pass at a time; what is left meanwhile is taken by one more pass.
    if (m_reading) {
        m_again = true;
        return;
    }
    m_reading = true;
    m_again = false;
    auto* watcher = new QFutureWatcher<std::vector<Drop>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_reading = false;
        taken(watcher->result());
        if (m_again)
            takeIn();
        else
            Q_EMIT takenIn();
    });
    watcher->setFuture(QtConcurrent::run(m_pool, &FileDrop::collect, m_folder));
}

void FileDrop::taken(const std::vector<Drop>& drops) {
    for (const Drop& paths : drops) {
        if (paths.isEmpty())
            Q_EMIT activateRequested();
        else
            Q_EMIT filesOpened(paths);
    }
}

std::vector<FileDrop::Drop> FileDrop::collect(const QString& folderPath) {
    std::vector<Drop> drops;
    // The folder itself is not followed either.
    const Fd folder(::open(QFile::encodeName(folderPath).constData(),
                           O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW));
    if (!folder.isOpen())
        return drops;
    const int listed = ::dup(folder.get());
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return drops;
    }
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.endsWith(kDropSuffix) && name.size() > kDropSuffix.size())
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names) {
        struct stat status {};
        if (::fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISDIR(status.st_mode))
            continue;
        const std::optional<QByteArray> lines = readSmallFile(folder.get(), name.constData());
        // Taken once: a second pass finds nothing left. Whatever no launch leaves goes unread.
        if (::unlinkat(folder.get(), name.constData(), 0) != 0 || !lines)
            continue;
        Drop paths;
        for (const QByteArray& line : lines->split('\0'))
            if (!line.isEmpty())
                paths.append(QFile::decodeName(line));
        drops.push_back(paths);
    }
    return drops;
}

} // namespace vok
