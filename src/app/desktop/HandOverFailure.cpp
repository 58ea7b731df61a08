/*
 * Reports a failed launch on standard error, then as a notification, falling back to a modal
 * message box when the bus is not connected or canNotify() says no.
 */
#include "app/desktop/HandOverFailure.h"

#include "app/desktop/FreedesktopNotifications.h"

#include <QCoro/QCoroTask>
#include <QMessageBox>

#include <cstdio>

namespace vok {

void HandOverFailure::say(const QString& title, const QString& text, QDBusConnection bus) {
    std::fprintf(stderr, "vok: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (bus.isConnected()) {
        FreedesktopNotifications notifications(bus);
        if (QCoro::waitFor(notifications.canNotify())) {
            QCoro::waitFor(notifications.post({.requestId = QStringLiteral("hand-over"),
                                               .title = title,
                                               .body = text,
                                               .actions = {}}));
            // Reached also when the server refused the post, since post() returns no result to
            // tell.
            return;
        }
    }
    QMessageBox::warning(nullptr, title, text);
}

} // namespace vok
