/*
 * Asks a desktop service how long the user has been idle and turns the answer into seconds. The
 * two factories differ only in the service, path, interface and method they hand to the
 * constructor, and idleSeconds builds its call from those four. It gives no value when the answer
 * is an error, comes too late or holds no number.
 */
#include "app/desktop/DBusIdleTime.h"

#include <QCoro/QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>

namespace vok {

namespace {
// A desktop that takes longer than this to answer counts as not answering.
constexpr int kIdleTimeoutMs = 2000;
} // namespace

std::unique_ptr<DBusIdleTime> DBusIdleTime::mutter(QDBusConnection bus) {
    return std::make_unique<DBusIdleTime>(bus, QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                          QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                          QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                          QStringLiteral("GetIdletime"));
}

std::unique_ptr<DBusIdleTime> DBusIdleTime::screenSaver(QDBusConnection bus) {
    return std::make_unique<DBusIdleTime>(bus, QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("GetSessionIdleTime"));
}

DBusIdleTime::DBusIdleTime(QDBusConnection bus, QString service, QString path, QString interface,
                           QString method)
    : m_bus(std::move(bus))
    , m_service(std::move(service))
    , m_path(std::move(path))
    , m_interface(std::move(interface))
    , m_method(std::move(method)) {}

QCoro::Task<std::optional<double>> DBusIdleTime::idleSeconds() {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, m_path, m_interface, m_method);
    // The event loop keeps running while this waits. A missing service or a timeout arrives as an
    // error message, which the type check below turns into no value.
    const QDBusMessage reply = co_await m_bus.asyncCall(call, kIdleTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        co_return std::nullopt;
    bool ok = false;
    // The flag tells a true 0 from a failed conversion; 1500 ms comes out as 1.5.
    const qulonglong milliseconds = reply.arguments().front().toULongLong(&ok);
    if (!ok)
        co_return std::nullopt;
    co_return static_cast<double>(milliseconds) / 1000.0;
}

} // namespace vok
