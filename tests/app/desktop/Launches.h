#pragma once

// What the tests of launches share: the launch's buses and the names of how it went.

#include "app/desktop/SingleInstance.h"

#include <QDBusConnection>

namespace vok::testing {

// A second connection to the private bus plays the second launch.
inline QDBusConnection secondLaunch() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
}

inline const char* launchName(Launch launch) {
    switch (launch) {
    case Launch::run:
        return "run";
    case Launch::handedOver:
        return "handed over";
    case Launch::notAnswered:
        return "not answered";
    case Launch::alreadyRunning:
        return "already running";
    case Launch::blocked:
        return "blocked";
    }
    return "?";
}

inline QDBusConnection launchBus(bool withBus, bool first) {
    if (!withBus)
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                             first ? QStringLiteral("nobus-first")
                                                   : QStringLiteral("nobus-second"));
    return first ? QDBusConnection::sessionBus() : secondLaunch();
}

} // namespace vok::testing
