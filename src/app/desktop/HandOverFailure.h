#pragma once

#include <QDBusConnection>
#include <QString>

namespace vok {

// What a launch says when the Vok already running did not take its files or come forward:
// on standard error and as a notification, since a launch from the desktop has no terminal.
struct HandOverFailure {
    static inline const QString title = QStringLiteral("Vok does not answer");
    static inline const QString text =
        QStringLiteral("Vok is running but does not answer. Quit it, or end it in the system "
                       "monitor, and open Vok again.");

    // Says it; waits for the notification server a few seconds at most.
    static void say(QDBusConnection bus = QDBusConnection::sessionBus());
};

} // namespace vok
