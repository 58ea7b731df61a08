#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

namespace vok {

// One of the desktop's settings as the settings portal tells it: read once, without waiting,
// and followed as it changes. No answer (no portal, or no such setting) leaves it invalid.
class PortalSetting : public QObject {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

    PortalSetting(QDBusConnection bus, QString group, QString key, QObject* parent = nullptr);

    const QVariant& value() const { return m_value; }

Q_SIGNALS:
    void valueChanged();

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& name, const QDBusVariant& value);

private:
    void set(const QVariant& value);

    QDBusConnection m_bus;
    QString m_group;
    QString m_key;
    QVariant m_value;
    // A change heard before the first read's answer wins over that answer.
    bool m_heardChange = false;
};

} // namespace vok
