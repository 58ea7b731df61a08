#include "app/desktop/SingleInstance.h"

#include "app/desktop/FileDrop.h"
#include "platform/OwnerOnly.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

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

qint64 SingleInstance::ownerProcess() const {
    const QDBusReply<uint> pid = m_bus.interface()->servicePid(serviceName);
    return pid.isValid() ? qint64(pid.value()) : 0;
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

// A lock file with no holder written in it yet may be a launch between making its lock and
// writing it, which takes an instant; one older than this was left by a launch that died there.
constexpr qint64 freshLockMilliseconds = 5000;

// What stands at the lock's place, looked at without following a link and without waiting on
// it: only a regular file is ever opened, never a named pipe or a device.
struct LockPlace {
    enum Kind { nothing, lockFile, folder, other, unreadable } kind = nothing;
    dev_t device = 0;
    ino_t inode = 0;
    // The holder the lock file names (the lines Qt writes: process id, name, computer), 0 when
    // it names none.
    qint64 holder = 0;
    QString host;
    qint64 ageMs = 0;
};

LockPlace lookAtLockPlace(const QByteArray& name) {
    LockPlace place;
    struct stat seen = {};
    if (::lstat(name.constData(), &seen) != 0)
        return place;
    place.device = seen.st_dev;
    place.inode = seen.st_ino;
    if (!S_ISREG(seen.st_mode)) {
        place.kind = S_ISDIR(seen.st_mode) ? LockPlace::folder : LockPlace::other;
        return place;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened = {};
    if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_dev != seen.st_dev ||
        opened.st_ino != seen.st_ino) {
        // Replaced since it was looked at: looked at again on the next try.
        place.kind = fd < 0 && errno == EACCES ? LockPlace::unreadable : LockPlace::nothing;
        if (fd >= 0)
            ::close(fd);
        return place;
    }
    place.kind = LockPlace::lockFile;
    QByteArray contents(4096, '\0');
    const ssize_t size = ::read(fd, contents.data(), size_t(contents.size()));
    ::close(fd);
    contents.truncate(qMax<qsizetype>(size, 0));
    const QList<QByteArray> lines = contents.split('\n');
    bool isNumber = false;
    const qint64 pid = lines.value(0).toLongLong(&isNumber);
    if (isNumber && pid > 0 && lines.size() >= 3) {
        place.holder = pid;
        place.host = QString::fromUtf8(lines.value(2));
    }
    const qint64 modified =
        qint64(opened.st_mtim.tv_sec) * 1000 + opened.st_mtim.tv_nsec / 1'000'000;
    // A clock set back since counts as old too.
    place.ageMs = qAbs(QDateTime::currentMSecsSinceEpoch() - modified);
    return place;
}

// What one try at the lock came to.
enum class LockTry { taken, held, again, blocked };

// Removes what stands at the lock's place when no live Vok left it: a lock file whose holder
// is gone (also while the kernel still holds that holder's files), one with no holder in it
// that is no longer fresh, a link, a pipe, an empty folder. The turn is the one Qt's own
// removal of a stale lock takes, so neither removes a lock the other has just made; and what
// is removed is what was looked at, never one made since.
LockTry removeLeftLock(const QByteArray& name) {
    QLockFile turn(QFile::decodeName(name) + QStringLiteral(".rmlock"));
    if (!turn.tryLock(1000))
        return LockTry::held;
    const LockPlace place = lookAtLockPlace(name);
    switch (place.kind) {
    case LockPlace::nothing:
        return LockTry::taken; // the next try makes it
    case LockPlace::unreadable:
        return LockTry::blocked;
    case LockPlace::lockFile:
        if (place.holder > 0 ? !isGoneHolder(place.holder, place.host)
                             : place.ageMs <= freshLockMilliseconds)
            return place.holder > 0 ? LockTry::held : LockTry::again;
        break;
    case LockPlace::folder:
    case LockPlace::other:
        break;
    }
    // Only what was looked at goes: one a remover that takes no turn put in its place stays.
    struct stat atPath = {};
    if (::lstat(name.constData(), &atPath) != 0 || atPath.st_dev != place.device ||
        atPath.st_ino != place.inode)
        return LockTry::taken;
    if (place.kind == LockPlace::folder)
        return ::rmdir(name.constData()) == 0 ? LockTry::taken : LockTry::blocked;
    return ::unlink(name.constData()) == 0 ? LockTry::taken : LockTry::blocked;
}

LockTry tryInstanceLock(QLockFile& lock) {
    const QByteArray name = QFile::encodeName(lock.fileName());
    // Qt reads what stands there, blocking: it is given nothing but its own kind of file.
    const LockPlace place = lookAtLockPlace(name);
    const bool forQt =
        place.kind == LockPlace::nothing || (place.kind == LockPlace::lockFile && place.holder);
    if (forQt && (lock.tryLock(0) || lock.error() != QLockFile::LockFailedError))
        return LockTry::taken;
    const LockTry left = removeLeftLock(name);
    if (left != LockTry::taken)
        return left;
    // As Qt does, the lock is made once the turn is given back: an instant's race for it is
    // settled by its exclusive creation, and whatever won it is looked at afresh.
    return lookAtLockPlace(name).kind == LockPlace::nothing && lock.tryLock(0) ? LockTry::taken
                                                                               : LockTry::again;
}

QString blockedSentence(const QString& path) {
    return QStringLiteral("Vok could not start: something it did not make stands where it keeps "
                          "its lock, %1. Move it aside and open Vok again.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace

bool takeInstanceLock(QLockFile& lock, int waitMs, QString* blocked) {
    OwnerOnly::makeFolder(QFileInfo(lock.fileName()).absolutePath());
    // The lock lasts as long as the program runs: never stale by age, only when its holder
    // is gone.
    lock.setStaleLockTime(0);
    const QDeadlineTimer ending(qMax(waitMs, 0));
    while (true) {
        switch (tryInstanceLock(lock)) {
        case LockTry::taken:
            if (lock.isLocked())
                OwnerOnly::tighten(lock.fileName());
            return true;
        case LockTry::blocked:
            if (blocked)
                *blocked = blockedSentence(lock.fileName());
            return false;
        case LockTry::again:
            // A launch is writing it, or died doing so: which, it shows within a few seconds.
            QThread::msleep(20);
            break;
        case LockTry::held:
            if (ending.hasExpired())
                return false;
            QThread::msleep(50);
            break;
        }
    }
}

int exitStatus(Launch launch) {
    return launch == Launch::run || launch == Launch::handedOver ? 0 : 1;
}

namespace {

// The process id of the live Vok that holds the lock, 0 when none does.
qint64 liveLockHolder(const QString& lockPath) {
    const LockPlace place = lookAtLockPlace(QFile::encodeName(lockPath));
    return place.kind == LockPlace::lockFile && place.holder > 0 &&
                   !isGoneHolder(place.holder, place.host)
               ? place.holder
               : 0;
}

// Leaves the files (or a "come forward") in the folder the running Vok takes them in from.
Launch leaveForTheRunningVok(const QString& dropFolder, const QStringList& paths,
                             QString* message) {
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

} // namespace

Launch startLaunch(SingleInstance& instance, QLockFile& lock, const QString& dropFolder,
                   const QStringList& paths, QString* message, int endingWaitMs) {
    if (!instance.claim()) {
        // The name's owner that does not answer may be a launch still deciding whether it runs:
        // it lets the name go within its wait for an ending Vok, and meanwhile the Vok that
        // runs may hold the lock without a bus. Only when no Vok answers is it said.
        const QDeadlineTimer patience(endingWaitMs + SingleInstance::handOverTimeoutMs);
        while (true) {
            if (instance.handOver(paths))
                return Launch::handedOver;
            if (instance.claim())
                break;
            const qint64 holder = liveLockHolder(lock.fileName());
            if (holder > 0 && holder != instance.ownerProcess())
                return leaveForTheRunningVok(dropFolder, paths, message);
            if (patience.hasExpired())
                return Launch::notAnswered;
            QThread::msleep(50);
        }
    }
    // With the name free, the holder is a Vok without a bus or one that is ending: the latter
    // lets go within its few seconds of waiting for local work.
    QString blocked;
    const bool taken = takeInstanceLock(lock, instance.hasBus() ? endingWaitMs : 0, &blocked);
    if (taken)
        return Launch::run;
    instance.release();
    if (!blocked.isEmpty()) {
        if (message)
            *message = blocked;
        return Launch::blocked;
    }
    // Another Vok runs on these books, started without a bus: this one never runs beside it.
    return leaveForTheRunningVok(dropFolder, paths, message);
}

} // namespace vok

#include "SingleInstance.moc"
