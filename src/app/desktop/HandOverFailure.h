#pragma once

#include <QDBusConnection>
#include <QString>

namespace vok {

// What a launch says when it ends without the running Vok having what it was handed: on
// standard error, and as a notification or, where no notification server answers, a window,
// since a launch from the desktop has no terminal.
struct HandOverFailure {
    static inline const QString title = QStringLiteral("Vok does not answer");
    static inline const QString text =
        QStringLiteral("Vok is running but does not answer. Quit it, or end it in the system "
                       "monitor, and open Vok again.");
    // The titles for a launch that ends because the files could not be passed to the running
    // Vok, and for one that did not start.
    static inline const QString notPassedTitle = QStringLiteral("Vok could not open the files");
    static inline const QString notStartedTitle = QStringLiteral("Vok did not start");

    // Says it; waits for the notification server a few seconds at most, and for the person to
    // close the window.
    static void say(const QString& title = HandOverFailure::title,
                    const QString& text = HandOverFailure::text,
                    QDBusConnection bus = QDBusConnection::sessionBus());
};

} // namespace vok
