#pragma once

#include <QDBusConnection>
#include <QLockFile>
#include <QObject>
#include <QStringList>

namespace vok {

// One running Vok per session: the first launch owns the bus name nl.tamwick.Vok, a later one
// hands its files (or a plain "come forward") to it and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("nl.tamwick.Vok");
    static inline const QString objectPath = QStringLiteral("/nl/tamwick/Vok");

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first; also true without a session bus (it runs alone).
    bool claim();
    // Tells the running one to open the files, made absolute against this process's working
    // folder, or to come forward when there are none. False when it could not be reached or
    // did not answer within `timeoutMs`.
    bool handOver(const QStringList& paths, int timeoutMs = handOverTimeoutMs);
    // Gives the name up, so a launch from now on runs afresh rather than handing over to a
    // process that is ending.
    void release();

    // A running instance answers at once; one that does not within this is stuck.
    static constexpr int handOverTimeoutMs = 3000;

Q_SIGNALS:
    void filesOpened(const QStringList& paths);
    void activateRequested();

private:
    QDBusConnection m_bus;
    bool m_owner = false;
};

// Without a session bus no name can be owned: a lock file in the data folder then keeps a
// second launch from running beside the first on the same books. Makes the lock's folder as
// needed. False only when another running Vok holds the lock; one left by a Vok that ended
// without letting go is taken over, and a folder where no lock can be made stops nothing.
bool takeInstanceLock(QLockFile& lock);

} // namespace vok
