#include "app/desktop/KGlobalAccelHotKey.h"

#include <QCoro/QCoroDBus>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QPointer>
#include <QVariant>

namespace vok {

namespace {

const QString kAccelPath = QStringLiteral("/kglobalaccel");
const QString kAccelInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString kComponentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
constexpr int kAccelTimeoutMs = 2000;
// Qt's key code of Super+Alt+T (Meta is Super to Qt).
constexpr int kKey = 0x10000000 | 0x08000000 | 0x54; // Qt::META | Qt::ALT | Qt::Key_T
// Make this the shortcut in use, not the one loaded from the user's configuration.
constexpr uint kSetPresent = 2;
constexpr uint kNoAutoloading = 4;

} // namespace

KGlobalAccelHotKey::KGlobalAccelHotKey(QDBusConnection bus)
    : m_bus(std::move(bus))
    , m_watcher(service, m_bus, QDBusServiceWatcher::WatchForUnregistration) {
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (!m_held)
            return;
        listen(false);
        m_held = false;
        Q_EMIT lost();
    });
}

KGlobalAccelHotKey::~KGlobalAccelHotKey() {
    listen(false);
}

QStringList KGlobalAccelHotKey::actionId() {
    return {QStringLiteral("nl.tamwick.Vok"), QStringLiteral("toggle"), QStringLiteral("Vok"),
            QStringLiteral("Start or stop the timer")};
}

namespace {

QDBusMessage callTo(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(KGlobalAccelHotKey::service, kAccelPath,
                                                          kAccelInterface, method);
    message.setArguments(arguments);
    // Only a running Plasma's daemon: never start KDE's on another desktop.
    message.setAutoStartService(false);
    return message;
}

bool answered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

QCoro::Task<bool> KGlobalAccelHotKey::grab() {
    if (m_held)
        co_return true;
    // Asked without waiting: a daemon that hangs must not hold up the panel. Each answer may
    // find this back-end gone. The calls are made before their awaits: g++ 12 mishandles
    // temporaries of text literals inside a co_await.
    QPointer<KGlobalAccelHotKey> self(this);
    const QStringList id = actionId();
    const QDBusPendingCall registering =
        m_bus.asyncCall(callTo(QStringLiteral("doRegister"), {id}), kAccelTimeoutMs);
    const QDBusMessage registered = co_await registering;
    if (!self || !answered(registered))
        co_return false;
    const QDBusPendingCall asking =
        m_bus.asyncCall(callTo(QStringLiteral("getComponent"), {id.front()}), kAccelTimeoutMs);
    const QDBusMessage component = co_await asking;
    if (!self || !answered(component) || component.arguments().isEmpty())
        co_return false;
    m_componentPath = component.arguments().front().value<QDBusObjectPath>().path();
    listen(true);
    const QDBusPendingCall setting = m_bus.asyncCall(
        callTo(QStringLiteral("setShortcut"),
               {id, QVariant::fromValue(QList<int>{kKey}), kSetPresent | kNoAutoloading}),
        kAccelTimeoutMs);
    const QDBusMessage set = co_await setting;
    if (!self)
        co_return false;
    // The answer is the shortcut now assigned: empty when another program holds ours.
    const QList<int> assigned = answered(set) && !set.arguments().isEmpty()
                                    ? qdbus_cast<QList<int>>(set.arguments().front())
                                    : QList<int>{};
    m_held = assigned.contains(kKey);
    co_return m_held;
}

void KGlobalAccelHotKey::release() {
    listen(false);
    if (!m_held)
        return;
    m_held = false;
    m_bus.call(callTo(QStringLiteral("unRegister"), {actionId()}), QDBus::NoBlock);
}

void KGlobalAccelHotKey::listen(bool on) {
    if (m_componentPath.isEmpty())
        return;
    if (on)
        m_bus.connect(service, m_componentPath, kComponentInterface,
                      QStringLiteral("globalShortcutPressed"), this,
                      SLOT(onPressed(QString, QString, qlonglong)));
    else
        m_bus.disconnect(service, m_componentPath, kComponentInterface,
                         QStringLiteral("globalShortcutPressed"), this,
                         SLOT(onPressed(QString, QString, qlonglong)));
}

void KGlobalAccelHotKey::onPressed(const QString& component, const QString& action,
                                   qlonglong timestamp) {
    Q_UNUSED(timestamp);
    const QStringList id = actionId();
    if (component == id[0] && action == id[1])
        Q_EMIT pressed();
}

} // namespace vok
