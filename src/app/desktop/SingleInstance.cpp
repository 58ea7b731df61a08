#include "app/desktop/SingleInstance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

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

bool takeInstanceLock(QLockFile& lock) {
    QDir().mkpath(QFileInfo(lock.fileName()).absolutePath());
    // The lock lasts as long as the program runs: never stale by age, only when its holder
    // is gone.
    lock.setStaleLockTime(0);
    return lock.tryLock(0) || lock.error() != QLockFile::LockFailedError;
}

} // namespace vok

#include "SingleInstance.moc"
