#pragma once

#include "app/desktop/InstanceLock.h"
#include "app/desktop/ProcessEnd.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <optional>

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
    bool hasBus() const { return m_bus.isConnected(); }
    // Tells the running one to open the files, made absolute against this process's working
    // folder, or to come forward when there are none. False when it could not be reached or
    // did not answer within `timeoutMs`.
    bool handOver(const QStringList& paths, int timeoutMs = handOverTimeoutMs);
    // The process that owns the name, 0 when none does or the bus does not say.
    qint64 ownerProcess() const;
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

// What a launch does: run, hand its files (or a "come forward") to the Vok already running
// and end, or end because that Vok could not be reached, the files could not be left, or what
// stands at the lock's place is not Vok's to remove or its folder is read-only.
enum class Launch { run, handedOver, notAnswered, alreadyRunning, blocked };

// The process's exit status for a launch that ends: 0 once the running Vok has what it was
// handed, 1 when it has not.
int exitStatus(Launch launch);

// With a bus, a running Vok that holds the name takes the files over the bus as before; an
// owner of the name that does not answer is asked again while it may be a launch that is
// still deciding, and when a live Vok other than that owner holds the lock, the files are left
// for that Vok. Then
// every launch takes the lock; when another Vok holds it (one started without a bus, or one
// that let go of the name as it ends and did not end within a few seconds), this one lets go
// of the name and leaves its files in `dropFolder`: handedOver once they are left,
// alreadyRunning when they could not be; blocked when something else stands at the lock's
// place or its folder is read-only. `message` gets what to say when the launch ends without
// running, with the computer that Vok runs on when it is another one. With a bus it waits up
// to `endingWaitMs` for a holder that let go of the name to end.
Launch startLaunch(SingleInstance& instance, InstanceLock& lock, const QString& dropFolder,
                   const QStringList& paths, QString* message = nullptr,
                   int endingWaitMs = localWorkWaitMilliseconds + 1000);

} // namespace vok
