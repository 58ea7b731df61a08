#include "app/desktop/DesktopBackends.h"

#include "app/desktop/AutostartFile.h"
#include "app/desktop/DBusIdleTime.h"
#include "app/desktop/FreedesktopNotifications.h"
#include "app/desktop/KGlobalAccelHotKey.h"
#include "app/desktop/PortalHotKey.h"
#include "app/desktop/XcbHotKey.h"
#include "app/desktop/XcbIdleTime.h"

#include <QDBusConnection>

namespace vok {

namespace {

// Under Wayland the X server is XWayland, which sees neither the keys nor the input meant for
// other programs: grabs and idle times there would be wrong, not absent.
bool isX11Session() {
    return qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qgetenv("XDG_SESSION_TYPE") != "wayland" && !qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace

ServiceBackends serviceBackendsForThisDesktop() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    ServiceBackends backends;
    if (isX11Session()) {
        backends.hotKeys.push_back(std::make_unique<XcbHotKey>());
        backends.idleSources.push_back(std::make_unique<XcbIdleTime>());
    }
    backends.hotKeys.push_back(std::make_unique<KGlobalAccelHotKey>(bus));
    backends.hotKeys.push_back(std::make_unique<PortalHotKey>(bus));
    backends.idleSources.push_back(DBusIdleTime::mutter(bus));
    backends.idleSources.push_back(DBusIdleTime::screenSaver(bus));
    backends.notifier = std::make_shared<FreedesktopNotifications>(bus);
    backends.autostart = std::make_shared<AutostartFile>();
    return backends;
}

} // namespace vok
