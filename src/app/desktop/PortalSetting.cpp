/*
 * Follows one portal setting from two sources, an initial Read and the SettingChanged signal,
 * which both pass through unwrapped into set. The signal is connected before the Read is sent, so
 * a change in between is not missed. Without a bus connection the value stays invalid and no
 * signal is sent.
 */
#include "app/desktop/PortalSetting.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vok {

namespace {

// The portal wraps its values in variants, Read once more than ReadOne.
QVariant unwrapped(QVariant value) {
    // A number inside two variants takes two rounds to reach.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    // A value still in its wire form is read out as a variant first, then unwrapped again.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        QDBusVariant inner;
        qvariant_cast<QDBusArgument>(value) >> inner;
        return unwrapped(inner.variant());
    }
    return value;
}

} // namespace

PortalSetting::PortalSetting(QDBusConnection bus, QString group, QString key, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_group(std::move(group))
    , m_key(std::move(key)) {
    if (!m_bus.isConnected())
        return;
    // The slot's argument types must be known before the connection is made.
    qRegisterMetaType<QDBusVariant>();
    // Any sender on the portal's path and interface: the portal's name may change owner.
    m_bus.connect(QString(), path, interface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    call << m_group << m_key;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 3000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QVariant> reply = *finished;
                // An answer that comes after a change may hold the older value, so it is dropped.
                if (!reply.isError() && !m_heardChange)
                    set(unwrapped(reply.value()));
            });
}

void PortalSetting::settingChanged(const QString& group, const QString& name,
                                   const QDBusVariant& value) {
    // The signal is sent for all of the portal's settings.
    if (group != m_group || name != m_key)
        return;
    m_heardChange = true;
    set(unwrapped(value.variant()));
}

void PortalSetting::set(const QVariant& value) {
    // The types are compared as well, since QVariant can call numbers of different types equal.
    if (value == m_value && value.typeId() == m_value.typeId())
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

} // namespace vok
