/*
 * Obtains a global shortcut in two portal requests, each answered twice: by the method's reply and
 * later by a Response signal. grab checks that the interface exists and asks for a session;
 * onSessionCreated stores the session and starts bind; onBound hears whether the shortcut was
 * granted. m_pendingRequest holds the path of the request under way, and m_session is filled from
 * the session's creation until release. A failure after the session request was accepted goes
 * through refuse, which ends the use of this back-end for good.
 */
#include "app/desktop/PortalHotKey.h"

#include <QCoro/QCoroDBus>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPointer>

namespace {

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// The order of the fields is the wire format: the string, then the map, inside one structure. The
// reading operator must keep the same order.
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

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kShortcutId = QStringLiteral("toggle");
constexpr int kPortalTimeoutMs = 2000;

} // namespace

PortalHotKey::PortalHotKey(QDBusConnection bus)
    : m_bus(std::move(bus)) {
    // Both the entry and its list need registering before bind can send the list inside a
    // QVariant.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // This hears activations of any session on the portal, so onActivated has to pick out its own.
    m_bus.connect(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

PortalHotKey::~PortalHotKey() {
    release();
    m_bus.disconnect(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("Activated"),
                     this, SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

// True means that the request was accepted or that one is already under way, not that the key is
// bound. A later failure is told by lost().
QCoro::Task<bool> PortalHotKey::grab() {
    if (m_refused)
        co_return false;
    // Set before the early return, so a grab that follows a release while the session is still
    // being created keeps that session.
    m_wanted = true;
    if (!m_session.isEmpty() || !m_pendingRequest.isEmpty())
        co_return true;
    // A portal without GlobalShortcuts answers this with an error. Nothing here waits: a
    // portal that hangs must not hold up the panel.
    QPointer<PortalHotKey> self(this);
    QDBusMessage version = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    version << kPortalInterface << QStringLiteral("version");
    const QDBusPendingCall asking = m_bus.asyncCall(version, kPortalTimeoutMs);
    const QDBusMessage reply = co_await asking;
    if (!self || reply.type() != QDBusMessage::ReplyMessage)
        co_return false;
    // Counting up gives each request its own path: the first token is vok1, the next vok2.
    const QString token = QStringLiteral("vok%1").arg(++m_tokens);
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), token}};
    const QString method = QStringLiteral("CreateSession");
    // Started before its await: g++ 12 mishandles temporaries of text literals in a co_await.
    QCoro::Task<bool> creating =
        request(method, {options}, token, SLOT(onSessionCreated(uint, QVariantMap)));
    co_return co_await std::move(creating);
}

// With a session request still under way there is no session to close yet; clearing m_wanted makes
// onSessionCreated close it on arrival.
void PortalHotKey::release() {
    m_wanted = false;
    if (m_session.isEmpty())
        return;
    m_bus.call(QDBusMessage::createMethodCall(kPortalService, m_session,
                                              QStringLiteral("org.freedesktop.portal.Session"),
                                              QStringLiteral("Close")),
               QDBus::NoBlock);
    m_session.clear();
}

QCoro::Task<bool> PortalHotKey::request(QString method, QVariantList arguments, QString token,
                                        const char* slot) {
    // The request object's path follows from our bus name and the token; listen before
    // asking, or a quick answer is missed.
    QString sender = m_bus.baseService().mid(1);
    // A bus name of ":1.42" has lost its colon above and becomes "1_42" here, so the path ends in
    // "/request/1_42/vok1".
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token);
    m_pendingRequest = path;
    m_bus.connect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this, slot);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface, method);
    call.setArguments(arguments);
    QPointer<PortalHotKey> self(this);
    const QDBusPendingCall asking = m_bus.asyncCall(call, kPortalTimeoutMs);
    const QDBusMessage reply = co_await asking;
    if (!self)
        co_return false;
    // Only the call was accepted; the result itself goes to the slot.
    if (reply.type() == QDBusMessage::ReplyMessage)
        co_return true;
    m_bus.disconnect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this,
                     slot);
    // The Response may have been handled during the wait and another request begun, whose path
    // must not be wiped.
    if (m_pendingRequest == path)
        m_pendingRequest.clear();
    co_return false;
}

void PortalHotKey::onSessionCreated(uint response, const QVariantMap& results) {
    m_bus.disconnect(kPortalService, m_pendingRequest, kRequestInterface,
                     QStringLiteral("Response"), this, SLOT(onSessionCreated(uint, QVariantMap)));
    // Cleared before bind is started, because its request stores a new path here.
    m_pendingRequest.clear();
    m_session = results.value(QStringLiteral("session_handle")).toString();
    // Any response other than 0 is a failure; a handle sent along with it is dropped, so refuse
    // finds no session to close.
    if (response != 0 || m_session.isEmpty()) {
        m_session.clear();
        refuse();
        return;
    }
    if (!m_wanted) {
        release();
        return;
    }
    // The coroutine goes on after its task object is dropped, and reports failure through refuse.
    QCoro::Task<> binding = bind();
    Q_UNUSED(binding);
}

QCoro::Task<> PortalHotKey::bind() {
    QPointer<PortalHotKey> self(this);
    const QList<PortalShortcut> shortcuts{
        {kShortcutId,
         {{QStringLiteral("description"), QStringLiteral("Start or stop the timer")},
          {QStringLiteral("preferred_trigger"), QStringLiteral("LOGO+ALT+t")}}}};
    const QString token = QStringLiteral("vok%1").arg(++m_tokens);
    const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(m_session)),
                                 QVariant::fromValue(shortcuts), QString(),
                                 QVariantMap{{QStringLiteral("handle_token"), token}}};
    QCoro::Task<bool> binding = request(QStringLiteral("BindShortcuts"), arguments, token,
                                        SLOT(onBound(uint, QVariantMap)));
    const bool asked = co_await std::move(binding);
    // A failed call brings no Response, so the refusal is made here; otherwise onBound decides.
    if (self && !asked)
        self->refuse();
}

void PortalHotKey::onBound(uint response, const QVariantMap& results) {
    Q_UNUSED(results);
    m_bus.disconnect(kPortalService, m_pendingRequest, kRequestInterface,
                     QStringLiteral("Response"), this, SLOT(onBound(uint, QVariantMap)));
    m_pendingRequest.clear();
    // On 0 nothing more is needed: the session stays open and its activations reach onActivated.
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
    // The session is closed and the refusal noted before the signal, so a listener that calls grab
    // from lost() gets false at once.
    release();
    m_refused = true;
    Q_EMIT lost();
}

} // namespace vok
