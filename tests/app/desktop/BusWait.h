#pragma once

// Waiting for what a second connection sends over a private bus.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace vok::testing {

// Runs the event loop until `done` holds, repeating `step` every 200 ms: a listener's interest
// reaches the bus on the bus's own time, so the first signals may go unheard. Repeating any
// faster floods the bus, and on a loaded machine an answer then waits behind thousands of
// earlier signals.
inline bool until(
    const std::function<bool()>& done, const std::function<void()>& step = [] {},
    int timeoutMs = 20'000) {
    QElapsedTimer overall;
    QElapsedTimer sinceStep;
    overall.start();
    while (true) {
        if (!sinceStep.isValid() || sinceStep.elapsed() >= 200) {
            step();
            sinceStep.start();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (done())
            return true;
        if (overall.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
}

// A desktop service that takes every call and never answers, as a hung one: it owns the name
// and every path under `path` on its own connection to the bus.
class SilentService : public QDBusVirtualObject {
public:
    SilentService(const QString& service, const QString& path)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName()))
        , m_path(path) {
        registered = m_bus.registerService(service) &&
                     m_bus.registerVirtualObject(path, this, QDBusConnection::SubPath);
    }
    ~SilentService() override {
        m_bus.unregisterObject(m_path);
        QDBusConnection::disconnectFromBus(connectionName());
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override {
        ++calls;
        return true; // taken, and never answered
    }

    bool registered = false;
    int calls = 0;

private:
    static QString connectionName() { return QStringLiteral("silent"); }
    QDBusConnection m_bus;
    QString m_path;
};

} // namespace vok::testing
