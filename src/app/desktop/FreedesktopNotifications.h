#pragma once

#include "app/model/ServiceBackends.h"

#include <QDBusConnection>
#include <QHash>

namespace vok {

// Notifications through org.freedesktop.Notifications. The server numbers what it shows;
// each number is kept with our request id until the notification closes, so a button press
// names the request it belongs to.
class FreedesktopNotifications final : public Notifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus());
    ~FreedesktopNotifications() override;

    QCoro::Task<bool> canNotify() override;
    QCoro::Task<> post(Notification notification) override;

    // Notifications shown and not yet closed.
    qsizetype openCount() const { return m_requests.size(); }

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QHash<uint, QString> m_requests;
    // Whether the server reads the body as markup; until it said, it is taken to.
    bool m_bodyMarkup = true;
};

} // namespace vok
