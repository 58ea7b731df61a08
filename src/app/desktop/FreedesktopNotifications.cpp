/*
 * Shows notifications through the desktop's notification server over D-Bus and turns its signals
 * back into actionInvoked(). canNotify() probes the server and learns how it reads bodies, which
 * decides whether post() escapes them; without that probe post() escapes. post() files the
 * server's number in m_requests, where the two slots look it up and clear it.
 */
#include "app/desktop/FreedesktopNotifications.h"

#include <QCoro/QCoroDBus>
#include <QDBusMessage>
#include <QPointer>

namespace vok {

namespace {

const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotificationsInterface = QStringLiteral("org.freedesktop.Notifications");
// Applies to each call by itself, so canNotify() followed by post() can take up to 10 seconds.
constexpr int kNotificationsTimeoutMs = 5000;

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus)
    : m_bus(std::move(bus)) {
    // SLOT() matches by text at run time: the parameter types must fit the signal's D-Bus
    // arguments, or the connection fails without a compile error.
    m_bus.connect(kNotificationsService, kNotificationsPath, kNotificationsInterface,
                  QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kNotificationsService, kNotificationsPath, kNotificationsInterface,
                  QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

FreedesktopNotifications::~FreedesktopNotifications() {
    m_bus.disconnect(kNotificationsService, kNotificationsPath, kNotificationsInterface,
                     QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.disconnect(kNotificationsService, kNotificationsPath, kNotificationsInterface,
                     QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

QCoro::Task<bool> FreedesktopNotifications::canNotify() {
    // Asking for the capabilities also starts a server that the bus can activate.
    const QDBusMessage reply = co_await m_bus.asyncCall(
        QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath,
                                       kNotificationsInterface, QStringLiteral("GetCapabilities")),
        kNotificationsTimeoutMs);
    // A missing server or a timeout also arrives here, as an error message rather than a reply.
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return false;
    // An empty reply leaves m_bodyMarkup as it was.
    if (!reply.arguments().isEmpty())
        m_bodyMarkup =
            reply.arguments().front().toStringList().contains(QStringLiteral("body-markup"));
    co_return true;
}

QCoro::Task<> FreedesktopNotifications::post(Notification notification) {
    QStringList actions;
    // The server takes one flat list of id and title in turn: actions a and b become a, title of
    // a, b, title of b. The id comes back as actionKey.
    for (const Action& action : std::as_const(notification.actions))
        actions << action.id << action.title;
    // Low urgency and no sound: a reminder should not interrupt.
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(0))},
        {QStringLiteral("suppress-sound"), true},
        {QStringLiteral("desktop-entry"), QStringLiteral("nl.tamwick.Vok")},
    };
    QDBusMessage call =
        QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath,
                                       kNotificationsInterface, QStringLiteral("Notify"));
    // Notify is matched by argument types, hence the explicit uint and int: 0 replaces no earlier
    // notification, -1 leaves the expiry to the server.
    call << QStringLiteral("Vok") << uint(0) << QStringLiteral("nl.tamwick.Vok")
         << notification.title
         // A name or note with "&" or "<" is shown as typed, not read as markup.
         << (m_bodyMarkup ? notification.body.toHtmlEscaped() : notification.body) << actions
         << hints << int(-1);
    // This object may be destroyed while the call is awaited, so members are reached only through
    // the guarded pointer afterwards.
    QPointer<FreedesktopNotifications> self(this);
    const QDBusMessage reply = co_await m_bus.asyncCall(call, kNotificationsTimeoutMs);
    // A notification the server refused is lost, as a failed post may be.
    if (!self || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        co_return;
    self->m_requests.insert(reply.arguments().front().toUInt(), notification.requestId);
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString& actionKey) {
    const auto request = m_requests.constFind(id);
    // The signal may concern another program's notification; a number not filed here is ignored.
    if (request != m_requests.cend())
        Q_EMIT actionInvoked(*request, actionKey);
}

void FreedesktopNotifications::onClosed(uint id, uint reason) {
    Q_UNUSED(reason);
    m_requests.remove(id);
}

} // namespace vok
