#pragma once

#include "app/desktop/PortalSetting.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace vok {

// The desktop's light or dark preference as the settings portal tells it (the
// org.freedesktop.appearance color-scheme): GNOME's and Xfce's as well as KDE's. Read once,
// without waiting, and followed as it changes; no answer (no portal) means no preference.
class PortalColourScheme : public QObject {
    Q_OBJECT
public:
    enum class Preference { none, dark, light };

    static inline const QString& service = PortalSetting::service;
    static inline const QString& path = PortalSetting::path;
    static inline const QString& interface = PortalSetting::interface;
    static inline const QString appearance = QStringLiteral("org.freedesktop.appearance");
    static inline const QString key = QStringLiteral("color-scheme");

    explicit PortalColourScheme(QDBusConnection bus, QObject* parent = nullptr);

    Preference preference() const { return m_preference; }
    // The portal's number: 1 prefers dark, 2 light, anything else nothing.
    static Preference fromValue(const QVariant& value);

Q_SIGNALS:
    void preferenceChanged();

private:
    PortalSetting* m_setting;
    Preference m_preference = Preference::none;
};

} // namespace vok
