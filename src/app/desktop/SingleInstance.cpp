#include "app/desktop/SingleInstance.h"

#include "app/desktop/FileDrop.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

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
    // gets a short while, not the bus's 25 s, on a clock of this launch's own: under load the
    // bus's own time-out was seen never to end the wait, and a launch always ends.
    const QDBusPendingCall pending = m_bus.asyncCall(call, timeoutMs);
    if (!pending.isFinished()) {
        QEventLoop waiting;
        QDBusPendingCallWatcher watcher(pending);
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &waiting, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &waiting, &QEventLoop::quit);
        if (!pending.isFinished())
            waiting.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return pending.isFinished() && pending.reply().type() == QDBusMessage::ReplyMessage;
}

int exitStatus(Launch launch) {
    return launch == Launch::run || launch == Launch::handedOver ? 0 : 1;
}

namespace {

// Leaves the files (or a "come forward") in the folder the running Vok takes them in from.
Launch leaveForTheRunningVok(const QString& dropFolder, const QStringList& paths, QString* message,
                             const QString& otherComputer = QString()) {
    QString said =
        otherComputer.isEmpty()
            ? QStringLiteral("Vok is already running on these books, so this launch ends.")
            : QStringLiteral("Vok is already running on these books on the computer %1, so this "
                             "launch ends.")
                  .arg(otherComputer);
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

Launch startLaunch(SingleInstance& instance, InstanceLock& lock, const QString& dropFolder,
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
            const std::optional<LockHolder> holder = liveLockHolder(lock.fileName());
            if (holder && holder->pid != instance.ownerProcess())
                return leaveForTheRunningVok(dropFolder, paths, message, holder->otherComputer);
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
    const std::optional<LockHolder> holder = liveLockHolder(lock.fileName());
    return leaveForTheRunningVok(dropFolder, paths, message,
                                 holder ? holder->otherComputer : QString());
}

} // namespace vok

#include "SingleInstance.moc"
