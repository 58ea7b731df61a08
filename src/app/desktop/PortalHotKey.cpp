#include "app/desktop/PortalHotKey.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace vok {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kShortcutId = QStringLiteral("toggle");
constexpr int kTimeoutMs = 2000;

} // namespace

PortalHotKey::PortalHotKey(QDBusConnection bus)
    : m_bus(std::move(bus)) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

PortalHotKey::~PortalHotKey() {
    release();
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                     SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

bool PortalHotKey::grab() {
    if (m_refused)
        return false;
    m_wanted = true;
    if (!m_session.isEmpty() || !m_pendingRequest.isEmpty())
        return true;
    // A portal without GlobalShortcuts answers this with an error.
    QDBusMessage version = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    version << kInterface << QStringLiteral("version");
    if (m_bus.call(version, QDBus::Block, kTimeoutMs).type() != QDBusMessage::ReplyMessage)
        return false;
    const QString token = QStringLiteral("vok%1").arg(++m_tokens);
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), token}};
    return request(QStringLiteral("CreateSession"), {options}, token,
                   SLOT(onSessionCreated(uint, QVariantMap)));
}

void PortalHotKey::release() {
    m_wanted = false;
    if (m_session.isEmpty())
        return;
    m_bus.call(QDBusMessage::createMethodCall(kService, m_session,
                                              QStringLiteral("org.freedesktop.portal.Session"),
                                              QStringLiteral("Close")),
               QDBus::NoBlock);
    m_session.clear();
}

bool PortalHotKey::request(const QString& method, QVariantList arguments, const QString& token,
                           const char* slot) {
    // The request object's path follows from our bus name and the token; listen before
    // asking, or a quick answer is missed.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_pendingRequest = QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token);
    m_bus.connect(kService, m_pendingRequest, kRequestInterface, QStringLiteral("Response"), this,
                  slot);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    if (m_bus.call(call, QDBus::Block, kTimeoutMs).type() == QDBusMessage::ReplyMessage)
        return true;
    m_bus.disconnect(kService, m_pendingRequest, kRequestInterface, QStringLiteral("Response"),
                     this, slot);
    m_pendingRequest.clear();
    return false;
}

void PortalHotKey::onSessionCreated(uint response, const QVariantMap& results) {
    m_bus.disconnect(kService, m_pendingRequest, kRequestInterface, QStringLiteral("Response"),
                     this, SLOT(onSessionCreated(uint, QVariantMap)));
    m_pendingRequest.clear();
    m_session = results.value(QStringLiteral("session_handle")).toString();
    if (response != 0 || m_session.isEmpty()) {
        m_session.clear();
        refuse();
        return;
    }
    if (!m_wanted) {
        release();
        return;
    }
    const QList<PortalShortcut> shortcuts{
        {kShortcutId,
         {{QStringLiteral("description"), QStringLiteral("Start or stop the timer")},
          {QStringLiteral("preferred_trigger"), QStringLiteral("LOGO+ALT+t")}}}};
    const QString token = QStringLiteral("vok%1").arg(++m_tokens);
    if (!request(QStringLiteral("BindShortcuts"),
                 {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts),
                  QString(), QVariantMap{{QStringLiteral("handle_token"), token}}},
                 token, SLOT(onBound(uint, QVariantMap))))
        refuse();
}

void PortalHotKey::onBound(uint response, const QVariantMap& results) {
    Q_UNUSED(results);
    m_bus.disconnect(kService, m_pendingRequest, kRequestInterface, QStringLiteral("Response"),
                     this, SLOT(onBound(uint, QVariantMap)));
    m_pendingRequest.clear();
    if (response != 0)
        refuse();
}

void PortalHotKey::onActivated(const QDBusObjectPath& session, const QString& shortcut,
                               qulonglong timestamp, const QVariantMap& options) {
    Q_UNUSED(timestamp);
    Q_UNUSED(options);
    if (!m_session.isEmpty() && session.path() == m_session && shortcut == kShortcutId)
        Q_EMIT pressed();
}

void PortalHotKey::refuse() {
    release();
    m_refused = true;
    Q_EMIT lost();
}

} // namespace vok
