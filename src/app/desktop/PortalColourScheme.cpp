/*
 * Turns the raw portal setting into a preference and signals only when the preference itself
 * changes.
 */
#include "app/desktop/PortalColourScheme.h"

namespace vok {

PortalColourScheme::PortalColourScheme(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_setting(new PortalSetting(std::move(bus), appearance, key, this)) {
    connect(m_setting, &PortalSetting::valueChanged, this, [this] {
        const Preference preference = fromValue(m_setting->value());
        // Different raw values can mean the same preference: a change from 0 to 3 is none both
        // times and stays silent.
        if (preference == m_preference)
            return;
        m_preference = preference;
        Q_EMIT preferenceChanged();
    });
}

PortalColourScheme::Preference PortalColourScheme::fromValue(const QVariant& value) {
    bool ok = false;
    const uint number = value.toUInt(&ok);
    if (!ok)
        return Preference::none;
    return number == 1 ? Preference::dark : number == 2 ? Preference::light : Preference::none;
}

} // namespace vok
