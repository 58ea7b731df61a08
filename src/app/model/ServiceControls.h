#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace vok {

// What the settings show and change of the system services: whether this desktop offers the
// hot key and idle time, and the entry among the programs started at login.
class ServiceControls : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False when the desktop offers no way to grab the hot key.
    virtual bool hotKeyAvailable() const = 0;
    // False when no source of idle time answers on this desktop.
    virtual bool idleAvailable() const = 0;

    virtual bool launchesAtLogin() const = 0;
    // Turns the entry on or off; gives the reason as a sentence when the change failed.
    virtual std::optional<QString> setLaunchesAtLogin(bool enabled) = 0;

Q_SIGNALS:
    // hotKeyAvailable() or idleAvailable() changed.
    void availabilityChanged();
};

} // namespace vok
