#include "app/desktop/SingleInstance.h"

#include "app/desktop/FileDrop.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vok {

// The interface a second launch calls.
class SingleInstanceAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "nl.tamwick.Vok")

public:
    explicit SingleInstanceAdaptor(SingleInstance* owner)
        : QDBusAbstractAdaptor(owner)
        , m_owner(owner) {}

public Q_SLOTS:
    void Open(const QStringList& paths) { Q_EMIT m_owner->filesOpened(paths); }
    void Activate() { Q_EMIT m_owner->activateRequested(); }

private:
    SingleInstance* m_owner;
};

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus)) {}

SingleInstance::~SingleInstance() {
    release();
}

void SingleInstance::release() {
    if (!m_owner)
        return;
    m_owner = false;
    m_bus.unregisterService(serviceName);
    m_bus.unregisterObject(objectPath);
}

bool SingleInstance::claim() {
    if (m_owner || !m_bus.isConnected())
        return true;
    // The object is there before the name, so a launch that sees the name can call it.
    if (!findChild<SingleInstanceAdaptor*>())
        new SingleInstanceAdaptor(this);
    if (!m_bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors))
        return false;
    const auto reply =
        m_bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    m_owner = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (!m_owner)
        m_bus.unregisterObject(objectPath);
    return m_owner;
}

bool SingleInstance::handOver(const QStringList& paths, int timeoutMs) {
    QStringList absolute;
    for (const QString& path : paths)
        absolute.append(QFileInfo(path).absoluteFilePath());
    QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName, objectPath, serviceName,
        absolute.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    if (!absolute.isEmpty())
        call << absolute;
    // Waited for, so the files have arrived before this process exits; events run meanwhile
    // so that a running instance in this same thread (the tests) can answer. A stuck one
    // gets a short while, not the bus's 25 s.
    const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

namespace {

// Whether the process runs and can still act: a zombie (its program ended while the kernel
// holds its files, as a read of a hung share does) never will again.
bool isLiveProcess(qint64 pid) {
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true; // no process file system to ask: the holder is taken at its word
    // "pid (name) state ...": the name may hold any character, the state follows its end.
    const QByteArray line = stat.readLine();
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0 || nameEnd + 2 >= line.size())
        return true;
    const char state = line.at(nameEnd + 2);
    return state != 'Z' && state != 'X';
}

// Whether a holder named by a lock file is on this computer and no longer a live process.
bool isGoneHolder(qint64 pid, const QString& host) {
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false; // a process on another computer cannot be asked
    return !isLiveProcess(pid);
}

// Takes the lock from a holder on this computer that is no longer a live process, though the
// kernel still holds its lock file open. The turn is the one Qt's own removal of a stale lock
// takes, so neither removes a lock the other has just made; and the file removed is the one
// whose holder was read, never one made since.
bool takeOverFromGone(QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    if (!lock.getLockInfo(&pid, &host, nullptr) || !isGoneHolder(pid, host))
        return false;
    bool removed = false;
    {
        QLockFile turn(lock.fileName() + QStringLiteral(".rmlock"));
        if (!turn.tryLock(1000))
            return false;
        const QByteArray name = QFile::encodeName(lock.fileName());
        // Not waited on whatever stands at the path, nor followed through a link.
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat opened = {};
        QByteArray contents(4096, '\0');
        const ssize_t size = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)
                                 ? ::read(fd, contents.data(), size_t(contents.size()))
                                 : -1;
        contents.truncate(qMax<qsizetype>(size, 0));
        // The lines Qt writes: the holder's process id, its name, its computer.
        const QList<QByteArray> lines = contents.split('\n');
        bool isNumber = false;
        pid = lines.value(0).toLongLong(&isNumber);
        struct stat atPath = {};
        // Only the file read goes: one a remover that takes no turn put in its place stays.
        removed = isNumber && pid > 0 && isGoneHolder(pid, QString::fromUtf8(lines.value(2))) &&
                  ::stat(name.constData(), &atPath) == 0 && atPath.st_dev == opened.st_dev &&
                  atPath.st_ino == opened.st_ino && ::unlink(name.constData()) == 0;
        ::close(fd);
    }
    // As Qt does, the lock is made once the turn is given back: an instant's race for it is
    // settled by its exclusive creation.
    return removed && lock.tryLock(0);
}

} // namespace

bool takeInstanceLock(QLockFile& lock, int waitMs) {
    QDir().mkpath(QFileInfo(lock.fileName()).absolutePath());
    // The lock lasts as long as the program runs: never stale by age, only when its holder
    // is gone.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0) || lock.error() != QLockFile::LockFailedError || takeOverFromGone(lock))
        return true;
    if (waitMs <= 0)
        return false;
    return lock.tryLock(waitMs) || lock.error() != QLockFile::LockFailedError ||
           takeOverFromGone(lock);
}

int exitStatus(Launch launch) {
    return launch == Launch::run || launch == Launch::handedOver ? 0 : 1;
}

Launch startLaunch(SingleInstance& instance, QLockFile& lock, const QString& dropFolder,
                   const QStringList& paths, QString* message, int endingWaitMs) {
    if (!instance.claim())
        return instance.handOver(paths) ? Launch::handedOver : Launch::notAnswered;
    // With the name free, the holder is a Vok without a bus or one that is ending: the latter
    // lets go within its few seconds of waiting for local work.
    if (takeInstanceLock(lock, instance.hasBus() ? endingWaitMs : 0))
        return Launch::run;
    // Another Vok runs on these books, started without a bus: this one never runs beside it.
    instance.release();
    QString said = QStringLiteral("Vok is already running on these books, so this launch ends.");
    const std::optional<QString> failure = FileDrop::leave(dropFolder, paths);
    if (failure)
        said += QStringLiteral(" The files could not be passed to it (%1): open them from the "
                               "running Vok.")
                    .arg(*failure);
    else if (!paths.isEmpty())
        said += QStringLiteral(" The running Vok opens the files.");
    if (message)
        *message = said;
    return failure ? Launch::alreadyRunning : Launch::handedOver;
}

} // namespace vok

#include "SingleInstance.moc"
