#pragma once

#include "app/model/ServiceBackends.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QStringList>

namespace vok {

// The hot key as a global shortcut of KDE Plasma's kglobalaccel (X11 and Wayland).
class KGlobalAccelHotKey final : public HotKeyBackend {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.kde.kglobalaccel");

    explicit KGlobalAccelHotKey(QDBusConnection bus = QDBusConnection::sessionBus());
    ~KGlobalAccelHotKey() override;

    QCoro::Task<bool> grab() override;
    void release() override;

    // The shortcut's names: component, action, and their texts for people.
    static QStringList actionId();

private Q_SLOTS:
    void onPressed(const QString& component, const QString& action, qlonglong timestamp);

private:
    void listen(bool on);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    QString m_componentPath;
    bool m_held = false;
};

} // namespace vok
