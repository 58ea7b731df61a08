#pragma once

#include "app/desktop/PortalSetting.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <optional>

namespace vok {

// Whether the desktop wants animations: GNOME's enable-animations setting as the settings
// portal tells it, and KDE's animation speed (AnimationDurationFactor in kdeglobals, where 0
// turns them off). Read without waiting and followed as they change; a desktop that says
// nothing wants them.
class DesktopAnimations : public QObject {
    Q_OBJECT
public:
    static inline const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString gnomeKey = QStringLiteral("enable-animations");

    // `kdeGlobals` is the path of KDE's kdeglobals file.
    DesktopAnimations(QDBusConnection bus, QString kdeGlobals, QObject* parent = nullptr);

    // ~/.config/kdeglobals, or where XDG_CONFIG_HOME puts it.
    static QString standardKdeGlobals();
    bool allowed() const { return m_allowed; }
    static bool allowedBy(const QVariant& gnome, std::optional<double> kdeFactor);

Q_SIGNALS:
    void allowedChanged();

private:
    void readKde();
    void follow();

    PortalSetting* m_gnome;
    QString m_kdeGlobals;
    QFileSystemWatcher m_watcher;
    std::optional<double> m_kdeFactor;
    bool m_allowed = true;
};

} // namespace vok
