/*
 * Keeps a set of mount points, built from the kernel's mount table and the subfolders of the GVfs
 * folder, and compares it with a fresh one whenever either source signals a change. The
 * constructor fills in missing options first, since the descriptor, the watcher and the bus
 * connection depend on them. One descriptor on the table stays open for the object's lifetime and
 * serves both the reading and the notifier. The file manager is asked over D-Bus without blocking,
 * and the desktop's URL handler is the fallback for revealing files and connecting drives.
 */
#include "app/desktop/LinuxWorkspace.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace vok {

namespace {

// A mount point as /proc/self/mountinfo writes it: blanks and backslashes octal-escaped.
QString unescapeMountPoint(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The bound makes sure three characters follow the backslash. In "My\040Disk" the digits
        // 040 are octal for 32, a blank; skipping three digits plus the loop's own step lands on
        // "D". Anything that is not octal is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    // Decoded only once all bytes are in place, since an escape yields a single byte and not a
    // character.
    return QString::fromUtf8(out);
}

// Reads from offset 0 without moving the descriptor's position, so the same open file can be read
// afresh at each change. A read error ends the loop like the end of the file and returns what was
// read so far.
QByteArray readWhole(int fd) {
    QByteArray all;
    char buffer[16384];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n <= 0)
            break;
        all.append(buffer, n);
        offset += n;
    }
    return all;
}

} // namespace

LinuxWorkspace::LinuxWorkspace()
    : LinuxWorkspace(Options{}) {}

LinuxWorkspace::LinuxWorkspace(Options options)
    : m_options(std::move(options)) {
    if (!m_options.sessionBus)
        m_options.sessionBus = QDBusConnection::sessionBus();
    if (!m_options.systemBus)
        m_options.systemBus = QDBusConnection::systemBus();
    if (!m_options.openWithDesktop)
        m_options.openWithDesktop = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (m_options.gioProgram.isEmpty())
        m_options.gioProgram = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (m_options.gvfsFolder.isEmpty())
        m_options.gvfsFolder = QStringLiteral("/run/user/%1/gvfs").arg(::getuid());

    m_mountInfo =
        ::open(QFile::encodeName(m_options.mountInfoPath).constData(), O_RDONLY | O_CLOEXEC);
    // The starting set is taken before the signals are connected, so drives mounted already are
    // not announced as new.
    m_mounts = currentMounts();
    if (m_mountInfo >= 0) {
        // The kernel raises an exceptional condition on the file at every mount or unmount.
        m_mountNotifier =
            std::make_unique<QSocketNotifier>(m_mountInfo, QSocketNotifier::Exception);
        connect(m_mountNotifier.get(), &QSocketNotifier::activated, this,
                &LinuxWorkspace::checkMounts);
    }
    if (QFileInfo(m_options.gvfsFolder).isDir())
        m_gvfsWatcher.addPath(m_options.gvfsFolder);
    connect(&m_gvfsWatcher, &QFileSystemWatcher::directoryChanged, this,
            &LinuxWorkspace::checkMounts);

    if (m_options.systemBus->isConnected())
        m_options.systemBus->connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
            this, SLOT(prepareForSleep(bool)));
}

LinuxWorkspace::~LinuxWorkspace() {
    // The notifier goes first, as it must not watch a descriptor that is closed.
    m_mountNotifier.reset();
    if (m_mountInfo >= 0)
        ::close(m_mountInfo);
}

QSet<QString> LinuxWorkspace::currentMounts() const {
    QSet<QString> mounts;
    if (m_mountInfo >= 0) {
        const QByteArray table = readWhole(m_mountInfo);
        for (const QByteArray& line : table.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            // The fifth field is the mount point: "29 1 8:2 / /home rw" gives "/home". The empty
            // piece after the last newline has one field and is skipped.
            if (fields.size() > 4)
                mounts.insert(unescapeMountPoint(fields[4]));
        }
    }
    const QDir gvfs(m_options.gvfsFolder);
    if (gvfs.exists())
        for (const QString& name : gvfs.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            mounts.insert(gvfs.filePath(name));
    return mounts;
}

void LinuxWorkspace::checkMounts() {
    const QSet<QString> now = currentMounts();
    // Only additions count: going from {/, /home} to {/} announces nothing, but the smaller set is
    // stored, so mounting /home again counts as new.
    const bool appeared = !(now - m_mounts).isEmpty();
    m_mounts = now;
    if (appeared)
        Q_EMIT didMount();
}

void LinuxWorkspace::prepareForSleep(bool starting) {
    // logind sends true before the sleep and false after it.
    if (!starting)
        Q_EMIT didWake();
}

void LinuxWorkspace::reveal(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    auto openFolder = [open = m_options.openWithDesktop, folder] {
        open(QUrl::fromLocalFile(folder));
    };
    if (!m_options.sessionBus->isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // A time-out after 5 s arrives as an error too, so a silent file manager also leads to the
    // opened folder.
    auto* watcher = new QDBusPendingCallWatcher(m_options.sessionBus->asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, openFolder] {
        if (watcher->isError())
            openFolder();
        watcher->deleteLater();
    });
}

bool LinuxWorkspace::openUrl(const QUrl& url) {
    return m_options.openWithDesktop(url);
}

void LinuxWorkspace::connectDrive(const QUrl& address) {
    // True here means only that gio was started; the outcome of the mount itself is not reported
    // back.
    if (!m_options.gioProgram.isEmpty() &&
        QProcess::startDetached(m_options.gioProgram,
                                {QStringLiteral("mount"), address.toString(QUrl::FullyEncoded)}))
        return;
    m_options.openWithDesktop(address);
}

} // namespace vok
