#pragma once

#include "app/model/ServiceBackends.h"

#include <QDBusConnection>
#include <QString>

namespace vok {

// Idle time asked of a desktop service over D-Bus: a method without arguments that answers a
// number of milliseconds.
class DBusIdleTime final : public IdleTimeSource {
public:
    // GNOME's compositor (Wayland and X11).
    static std::unique_ptr<DBusIdleTime> mutter(QDBusConnection bus);
    // The screen saver service of KDE Plasma and others. Plasma counts in milliseconds, as
    // its idle-time library does, whatever the interface's old description says.
    static std::unique_ptr<DBusIdleTime> screenSaver(QDBusConnection bus);

    DBusIdleTime(QDBusConnection bus, QString service, QString path, QString interface,
                 QString method);

    QCoro::Task<std::optional<double>> idleSeconds() override;

private:
    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    QString m_interface;
    QString m_method;
};

} // namespace vok
