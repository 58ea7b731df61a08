#include "app/desktop/KGlobalAccelHotKey.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariant>

namespace vok {

namespace {

const QString kPath = QStringLiteral("/kglobalaccel");
const QString kInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString kComponentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
constexpr int kTimeoutMs = 2000;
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

bool KGlobalAccelHotKey::grab() {
    const auto call = [this](const QString& method, const QVariantList& arguments,
                             const QString& interface = kInterface) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, kPath, interface, method);
        message.setArguments(arguments);
        // Only a running Plasma's daemon: never start KDE's on another desktop.
        message.setAutoStartService(false);
        return m_bus.call(message, QDBus::Block, kTimeoutMs);
    };
    if (m_held)
        return true;
    if (call(QStringLiteral("doRegister"), {actionId()}).type() != QDBusMessage::ReplyMessage)
        return false;
    const QDBusMessage component = call(QStringLiteral("getComponent"), {actionId().front()});
    if (component.type() != QDBusMessage::ReplyMessage || component.arguments().isEmpty())
        return false;
    m_componentPath = component.arguments().front().value<QDBusObjectPath>().path();
    listen(true);
    const QDBusMessage set =
        call(QStringLiteral("setShortcut"),
             {actionId(), QVariant::fromValue(QList<int>{kKey}), kSetPresent | kNoAutoloading});
    // The answer is the shortcut now assigned: empty when another program holds ours.
    const QList<int> assigned =
        set.type() == QDBusMessage::ReplyMessage && !set.arguments().isEmpty()
            ? qdbus_cast<QList<int>>(set.arguments().front())
            : QList<int>{};
    m_held = assigned.contains(kKey);
    return m_held;
}

void KGlobalAccelHotKey::release() {
    listen(false);
    if (!m_held)
        return;
    m_held = false;
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, kPath, kInterface, QStringLiteral("unRegister"));
    message.setArguments({actionId()});
    m_bus.call(message, QDBus::Block, kTimeoutMs);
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
