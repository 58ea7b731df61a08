#include "app/desktop/HandOverFailure.h"

#include "app/desktop/FreedesktopNotifications.h"

#include <QCoro/QCoroTask>

#include <cstdio>

namespace vok {

void HandOverFailure::say(QDBusConnection bus) {
    std::fprintf(stderr, "vok: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (!bus.isConnected())
        return;
    FreedesktopNotifications notifications(bus);
    QCoro::waitFor(notifications.post(
        {.requestId = QStringLiteral("hand-over"), .title = title, .body = text, .actions = {}}));
}

} // namespace vok
