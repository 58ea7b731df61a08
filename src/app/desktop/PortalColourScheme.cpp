#include "app/desktop/PortalColourScheme.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vok {

namespace {

// The portal wraps its values in variants, Read once more than ReadOne.
QVariant unwrapped(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        QDBusVariant inner;
        qvariant_cast<QDBusArgument>(value) >> inner;
        return unwrapped(inner.variant());
    }
    return value;
}

} // namespace

PortalColourScheme::PortalColourScheme(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus)) {
    if (!m_bus.isConnected())
        return;
    // The slot's argument types must be known before the connection is made.
    qRegisterMetaType<QDBusVariant>();
    // Any sender on the portal's path and interface: the portal's name may change owner.
    m_bus.connect(QString(), path, interface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    call << appearance << key;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 3000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QVariant> reply = *finished;
                if (!reply.isError() && !m_heardChange)
                    set(fromValue(unwrapped(reply.value())));
            });
}

PortalColourScheme::Preference PortalColourScheme::fromValue(const QVariant& value) {
    bool ok = false;
    const uint number = value.toUInt(&ok);
    if (!ok)
        return Preference::none;
    return number == 1 ? Preference::dark : number == 2 ? Preference::light : Preference::none;
}

void PortalColourScheme::settingChanged(const QString& group, const QString& name,
                                        const QDBusVariant& value) {
    if (group != appearance || name != key)
        return;
    m_heardChange = true;
    set(fromValue(unwrapped(value.variant())));
}

void PortalColourScheme::set(Preference preference) {
    if (preference == m_preference)
        return;
    m_preference = preference;
    Q_EMIT preferenceChanged();
}

} // namespace vok
